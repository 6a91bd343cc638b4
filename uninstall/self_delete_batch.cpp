#include "self_delete_batch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "install_log.h"

namespace {

// A path as a batch file must spell it: the command processor takes "%" as the start of a
// variable, and "%%" as one "%". The second byte of a double-byte character is stepped over.
std::string BatchSpelling(const char* path, CharStepFunction step)
{
    std::string spelled;
    for (const char* p = path; *p != '\0';) {
        const char* const next = NextChar(p, step);
        if (next == p + 1 && *p == '%')
            spelled += '%';
        spelled.append(p, next);
        p = next;
    }
    return spelled;
}

}  // namespace

bool MakeSelfDeleteBatchPath(const char* folder, unsigned number, char* path, size_t size)
{
    if (!folder || folder[0] == '\0' || !path || size == 0)
        return false;
    const size_t length = std::strlen(folder);
    const char* const separator = folder[length - 1] == '\\' ? "" : "\\";
    const int written = std::snprintf(path, size, "%s%skvu%05x.bat", folder, separator, number & 0xFFFFFu);
    if (written < 0 || size_t(written) >= size) {
        path[0] = '\0';
        return false;
    }
    return true;
}

// Both command processors run the batch: the Windows 9x one has no arithmetic, so the tries are
// counted as two variables that grow by one "x" each (ones and tens), compared with ten and with
// five of them. Both are cleared first, in case the environment brought them along.
int FormatSelfDeleteBatch(const char* exePath, const char* batchPath, const char* pauseCommand,
                          CharStepFunction step, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return -1;
    out[0] = '\0';
    char folder[kPathSize];
    if (!exePath || !batchPath || !pauseCommand || !CopyFolderOfPath(exePath, step, folder, sizeof(folder)))
        return -1;
    static_assert(kSelfDeleteTries == 5 * 10, "the batch counts five times ten tries");
    const std::string exe = BatchSpelling(exePath, step);
    const std::string dir = BatchSpelling(folder, step);
    const std::string pause = BatchSpelling(pauseCommand, step);
    const std::string batch = BatchSpelling(batchPath, step);
    const int length = std::snprintf(out, outSize,
                                     "set KVONES=\r\n"
                                     "set KVTENS=\r\n"
                                     ":Repeat\r\n"
                                     "del \"%s\"\r\n"
                                     "if not exist \"%s\" goto Removed\r\n"
                                     "%s\r\n"
                                     "set KVONES=%%KVONES%%x\r\n"
                                     "if not \"%%KVONES%%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                                     "set KVONES=\r\n"
                                     "set KVTENS=%%KVTENS%%x\r\n"
                                     "if not \"%%KVTENS%%\"==\"xxxxx\" goto Repeat\r\n"
                                     ":Removed\r\n"
                                     "rmdir \"%s\"\r\n"
                                     "del \"%s\"\r\n",
                                     exe.c_str(), exe.c_str(), pause.c_str(), dir.c_str(), batch.c_str());
    if (length < 0 || size_t(length) >= outSize) {
        out[0] = '\0';
        return -1;
    }
    return length;
}
