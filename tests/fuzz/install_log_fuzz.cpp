// The uninstaller's readers over any install log: lines split at control characters and cut to
// their buffer, the test for an installed name, the log's own path beside a program path, and the
// self-deleting batch for a program path. Lines stay within their buffers, no line outside the
// install folder passes for an installed file, and a batch for any paths of at most 259 characters
// fits its buffer.
#include <cstring>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "install_log.h"
#include "installed_names.h"
#include "self_delete_batch.h"

namespace {

class BytesLog : public LogReader {
public:
    BytesLog(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool ReadByte(unsigned char& byte) override
    {
        if (at_ >= bytes_.size())
            return false;
        byte = bytes_[at_++];
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

bool SameBytes(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void CheckPath(const char* path, CharStepFunction step)
{
    static const char kFolder[] = "C:\\Savers\\Sunset";
    const InstalledNames names = {kFolder, "Sunset", "C:\\Windows\\System32\\Sunset.scr", step, SameBytes};
    if (IsInstalledName(path, names) && !SameBytes(path, names.SaverPath)) {
        FUZZ_CHECK(std::strncmp(path, kFolder, sizeof kFolder - 1) == 0 && path[sizeof kFolder - 1] == '\\');
        FUZZ_CHECK(!std::strchr(path + sizeof kFolder, '\\') && !std::strchr(path + sizeof kFolder, '/'));
    }

    char logPath[kPathSize];
    if (MakeLogPath(path, step, logPath, sizeof logPath)) {
        const size_t length = std::strlen(logPath);
        FUZZ_CHECK(length >= 12 && std::strcmp(logPath + length - 12, "\\INSTALL.LOG") == 0);
    }

    char batch[kSelfDeleteBatchSize];
    const int length = FormatSelfDeleteBatch(path, path, path, step, batch, sizeof batch);
    const bool hasFolder = FindLastChar(path, std::strlen(path), '\\', step) >= 0;
    FUZZ_CHECK((length >= 0) == hasFolder);
    if (length >= 0)
        FUZZ_CHECK(size_t(length) == std::strlen(batch) && size_t(length) < sizeof batch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const CharStepFunction step = input.ConsumeBool() ? StepCodePage932 : nullptr;
    const size_t lineSize = input.ConsumeBool() ? kPathSize : input.ConsumeIntegralInRange<size_t>(0, 300);
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();

    BytesLog log(bytes);
    std::vector<char> line(lineSize + 1, '\x7F');  // one guard byte behind the buffer
    for (size_t lines = 0; lines <= bytes.size(); ++lines) {
        const int result = ReadLogLine(log, line.data(), lineSize);
        FUZZ_CHECK(line[lineSize] == '\x7F');
        if (result == 0)
            break;
        FUZZ_CHECK(lineSize > 0);
        const size_t length = std::strlen(line.data());
        FUZZ_CHECK(length < lineSize);
        FUZZ_CHECK(result == -1 ? length == lineSize - 1 : size_t(result) == length);
        for (size_t i = 0; i < length; ++i)
            FUZZ_CHECK(static_cast<unsigned char>(line[i]) >= 0x20 && line[i] != 0x7F);
        if (lineSize <= kPathSize)
            CheckPath(line.data(), step);
    }
    return 0;
}
