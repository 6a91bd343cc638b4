// kvtag: a copy of a JPEG carrying an EXIF orientation tag (and a date taken), as a camera writes
// it; for test photographs and the preparation benchmark.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "photo_tagging.h"

int main(int argc, char** argv)
{
    const char* tool = "kvtag";
    int64_t orientation = 0;
    if (argc < 4 || argc > 5 || !ParseInteger(argv[1], 1, 8, &orientation))
        return ReportError(tool, "usage: kvtag ORIENTATION(1-8) IN.jpg OUT.jpg [\"YYYY:MM:DD HH:MM:SS\"]",
                           kUsageExit);
    std::vector<uint8_t> jpeg;
    std::string error;
    if (!ReadWholeFile(argv[2], uint64_t(1) << 30, &jpeg, &error))
        return ReportError(tool, error, kUsageExit);
    const std::vector<uint8_t> tagged = WithExif(jpeg, int(orientation), argc == 5 ? argv[4] : "");
    if (tagged.empty())
        return ReportError(tool, std::string(argv[2]) + ": not a JPEG", kUsageExit);
    std::FILE* out = std::fopen(argv[3], "wb");
    const bool ok = out && std::fwrite(tagged.data(), 1, tagged.size(), out) == tagged.size();
    if (out && std::fclose(out) != 0)
        return ReportError(tool, std::string(argv[3]) + ": cannot be written", 1);
    return ok ? 0 : ReportError(tool, std::string(argv[3]) + ": cannot be written", 1);
}
