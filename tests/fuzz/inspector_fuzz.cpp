// The inspector over any show file, decoding its pictures: the input is the file from the banner
// on (the 3584 bytes before it stand as zeros). It answers every file with its lines or one error
// line, and leaves no temporary bitmap file behind.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "fuzz_support.h"
#include "show_inspection.h"

namespace {

// The temporary folder of the inspector's bitmap files: one of this process.
const std::string& TemporaryFolder()
{
    static const std::string folder = [] {
        std::string path = ScratchPath("tmp");
        FUZZ_CHECK(mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
        return path;
    }();
    return folder;
}

size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    DIR* listing = opendir(folder.c_str());
    FUZZ_CHECK(listing != nullptr);
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(listing);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchPath("inspected.dat");
    setenv("TMPDIR", TemporaryFolder().c_str(), 1);
    const std::vector<uint8_t> show = ShowFileFrom(data, size, kBannerTextOffset);
    WriteScratchFile(path, show.data(), show.size());

    static std::FILE* const out = std::fopen("/dev/null", "w");
    FUZZ_CHECK(out != nullptr);
    const int result = InspectShowFile(path, true, out, out);
    FUZZ_CHECK(result == 0 || result == kDamagedExit);
    FUZZ_CHECK(show.size() < kShowTitleOffset ? result == kDamagedExit : result == 0);
    FUZZ_CHECK(FilesIn(TemporaryFolder()) == 0);
    return 0;
}
