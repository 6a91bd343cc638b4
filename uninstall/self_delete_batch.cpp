#include "self_delete_batch.h"

#include <cstdio>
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

// Both command processors run the batch: the Windows 9x one has no arithmetic, so the tries are
// counted as two variables that grow by one "x" each (ones and tens) and are compared with ten of
// them. Both are cleared first, in case the environment brought them along.
int FormatSelfDeleteBatch(const char* exePath, CharStepFunction step, char* out, size_t outSize)
{
    if (!exePath || !out || outSize == 0)
        return -1;
    char folder[kPathSize];
    if (!CopyFolderOfPath(exePath, step, folder, sizeof(folder))) {
        out[0] = '\0';
        return -1;
    }
    static_assert(kSelfDeleteTries == 10 * 10, "the batch counts ten times ten tries");
    const std::string exe = BatchSpelling(exePath, step);
    const std::string dir = BatchSpelling(folder, step);
    const int length = std::snprintf(out, outSize,
                                     "set KVONES=\r\n"
                                     "set KVTENS=\r\n"
                                     ":Repeat\r\n"
                                     "attrib -r \"%s\"\r\n"
                                     "del \"%s\"\r\n"
                                     "if not exist \"%s\" goto Removed\r\n"
                                     "set KVONES=%%KVONES%%x\r\n"
                                     "if not \"%%KVONES%%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                                     "set KVONES=\r\n"
                                     "set KVTENS=%%KVTENS%%x\r\n"
                                     "if not \"%%KVTENS%%\"==\"xxxxxxxxxx\" goto Repeat\r\n"
                                     ":Removed\r\n"
                                     "rmdir \"%s\"\r\n"
                                     "del \"%s\"\r\n",
                                     exe.c_str(), exe.c_str(), exe.c_str(), dir.c_str(),
                                     kSelfDeleteBatchPath);
    if (length < 0 || size_t(length) >= outSize) {
        out[0] = '\0';
        return -1;
    }
    return length;
}
