#include "self_delete_win.h"

#include <windows.h>

#include "function_lookup_win.h"
#include "install_log.h"
#include "self_delete_batch.h"

#if !defined(_WIN64)
static_assert(sizeof(STARTUPINFOA) == 68, "STARTUPINFOA of the 32-bit platform");
#endif

namespace {

// The batch's paths are in the OEM code page, which the command processor reads.
const char* StepOemChar(const char* text) { return CharNextExA(CP_OEMCP, text, 0); }

// The access-list functions, looked up at run time: Windows 9x's advapi32 lacks some of them, and
// the uninstaller must still start there.
typedef BOOL(WINAPI* OpenProcessTokenFn)(HANDLE, DWORD, PHANDLE);
typedef BOOL(WINAPI* GetTokenInformationFn)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
typedef BOOL(WINAPI* ConvertSidToStringSidFn)(PSID, LPSTR*);
typedef BOOL(WINAPI* ConvertSddlFn)(LPCSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);

// "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;<user>)": full access for the system, the administrators
// and this process's user, nothing for anyone else, nothing inherited from the folder. Null when
// the platform cannot make one; the caller frees it with LocalFree.
PSECURITY_DESCRIPTOR PrivateFileSecurity()
{
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi)
        return nullptr;
    const auto openToken = LookUpFunction<OpenProcessTokenFn>(advapi, "OpenProcessToken");
    const auto tokenInformation = LookUpFunction<GetTokenInformationFn>(advapi, "GetTokenInformation");
    const auto sidToText = LookUpFunction<ConvertSidToStringSidFn>(advapi, "ConvertSidToStringSidA");
    const auto textToDescriptor = LookUpFunction<ConvertSddlFn>(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorA");
    HANDLE token = nullptr;
    if (!openToken || !tokenInformation || !sidToText || !textToDescriptor ||
        !openToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    union {
        TOKEN_USER User;
        unsigned char Bytes[256];
    } user;
    DWORD size = 0;
    char* sid = nullptr;
    const bool known = tokenInformation(token, TokenUser, &user, sizeof(user), &size) && sidToText(user.User.User.Sid, &sid);
    CloseHandle(token);
    if (!known)
        return nullptr;
    char text[256];
    const int length = wsprintfA(text, "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;%s)", sid);
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (length <= 0 || !textToDescriptor(text, 1 /* SDDL_REVISION_1 */, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

bool IsNt() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

void* CreateBatchFile(const char* path)
{
    PSECURITY_DESCRIPTOR descriptor = IsNt() ? PrivateFileSecurity() : nullptr;
    if (IsNt() && !descriptor)
        return INVALID_HANDLE_VALUE;  // no batch rather than one that others may rewrite
    SECURITY_ATTRIBUTES attributes;
    ZeroMemory(&attributes, sizeof(attributes));
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = descriptor;
    // Never an existing file: it keeps its own access list when it is overwritten, and it may be the
    // batch of another uninstall that is still running.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, descriptor ? &attributes : nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (descriptor)
        LocalFree(descriptor);
    return file;
}

namespace {

// Copies the platform folder `get` gives (GetWindowsDirectoryA and its kind) into `out` without a
// trailing '\'. False when it fails or does not fit.
bool PlatformFolder(UINT(WINAPI* get)(LPSTR, UINT), char* out, size_t size)
{
    const UINT length = get(out, UINT(size));
    if (length == 0 || length >= size)
        return false;
    if (length > 3 && out[length - 1] == '\\')
        out[length - 1] = '\0';
    return true;
}

UINT WINAPI GetTempFolder(LPSTR out, UINT size) { return UINT(GetTempPathA(size, out)); }

// Creates the batch under a name no other file has, in the temporary folder. `path` receives its
// name. INVALID_HANDLE_VALUE when no name was free or the folder cannot be written.
HANDLE CreateUniqueBatch(char* path, size_t size)
{
    char folder[kPathSize];
    if (!PlatformFolder(GetTempFolder, folder, sizeof(folder)))
        return INVALID_HANDLE_VALUE;
    const unsigned seed = unsigned(GetTickCount()) ^ (unsigned(GetCurrentProcessId()) << 4);
    for (unsigned tries = 0; tries < 64; ++tries) {
        if (!MakeSelfDeleteBatchPath(folder, seed + tries * 0x9E37u, path, size))
            return INVALID_HANDLE_VALUE;
        const HANDLE file = CreateBatchFile(path);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

void LaunchSelfDelete()
{
    char exePath[kPathSize];
    const DWORD exeLength = GetModuleFileNameA(nullptr, exePath, sizeof(exePath));
    if (exeLength == 0 || exeLength >= sizeof(exePath))
        return;
    exePath[exeLength] = '\0';
    // The batch only deletes: a read-only attribute (a copy from a CD) goes here, not through a program.
    const DWORD exeAttributes = GetFileAttributesA(exePath);
    if (exeAttributes != INVALID_FILE_ATTRIBUTES && (exeAttributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(exePath, exeAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));

    // The command processor by its full path: cmd.exe in the system folder, or on Windows 9x
    // COMMAND.COM in the Windows folder, which is also the batch's working folder (never the
    // install folder, which it removes, nor a folder that users may write into).
    char windows[kPathSize], system[kPathSize];
    if (!PlatformFolder(GetWindowsDirectoryA, windows, sizeof(windows)) ||
        !PlatformFolder(GetSystemDirectoryA, system, sizeof(system)))
        return;
    char processor[kPathSize + 16];
    if (IsNt())
        wsprintfA(processor, "%s\\cmd.exe", system);
    else
        wsprintfA(processor, "%s\\COMMAND.COM", windows);

    char batchPath[kPathSize];
    const HANDLE batch = CreateUniqueBatch(batchPath, sizeof(batchPath));
    if (batch == INVALID_HANDLE_VALUE)
        return;

    // The command processor reads batch files in the OEM code page; /d leaves out its AutoRun commands.
    char oemExe[kPathSize], oemBatch[kPathSize], pause[kPathSize + 32];
    CharToOemA(exePath, oemExe);
    CharToOemA(batchPath, oemBatch);
    wsprintfA(pause, IsNt() ? "\"%s\" /d /c rem" : "\"%s\" /c rem", processor);
    CharToOemA(pause, pause);
    char text[kSelfDeleteBatchSize];
    const int length = FormatSelfDeleteBatch(oemExe, oemBatch, pause, StepOemChar, text, sizeof(text));
    DWORD written = 0;
    const bool wrote = length >= 0 && WriteFile(batch, text, DWORD(length), &written, nullptr) && written == DWORD(length);
    CloseHandle(batch);
    if (!wrote) {  // an empty or cut batch must not be left behind
        DeleteFileA(batchPath);
        return;
    }

    // cmd takes the text after /c whole once its outer quotes are stripped: ""<batch>"" keeps a
    // path with blanks together. COMMAND.COM gets the short name, which has none.
    char commandLine[2 * kPathSize + 64];
    if (IsNt()) {
        wsprintfA(commandLine, "\"%s\" /d /c \"\"%s\"\"", processor, batchPath);
    } else {
        char shortBatch[kPathSize];
        const DWORD shortLength = GetShortPathNameA(batchPath, shortBatch, sizeof(shortBatch));
        wsprintfA(commandLine, "\"%s\" /c %s", processor,
                  shortLength > 0 && shortLength < sizeof(shortBatch) ? shortBatch : batchPath);
    }
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!CreateProcessA(processor, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS,
                        nullptr, windows, &startup, &process)) {
        DeleteFileA(batchPath);
        return;
    }

    // The batch's thread first runs after this process has been raised above it.
    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}
