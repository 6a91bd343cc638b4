#include "self_delete_win.h"

#include <windows.h>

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

template <typename Function>
Function Lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;<user>)": full access for the system, the administrators
// and this process's user, nothing for anyone else, nothing inherited from the folder. Null when
// the platform cannot make one; the caller frees it with LocalFree.
PSECURITY_DESCRIPTOR PrivateFileSecurity()
{
    const HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi)
        return nullptr;
    const auto openToken = Lookup<OpenProcessTokenFn>(advapi, "OpenProcessToken");
    const auto tokenInformation = Lookup<GetTokenInformationFn>(advapi, "GetTokenInformation");
    const auto sidToText = Lookup<ConvertSidToStringSidFn>(advapi, "ConvertSidToStringSidA");
    const auto textToDescriptor = Lookup<ConvertSddlFn>(advapi, "ConvertStringSecurityDescriptorToSecurityDescriptorA");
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
    // A file that is already there keeps its own access list when it is overwritten: it goes, and a
    // file that appears meanwhile makes CREATE_NEW fail.
    DeleteFileA(path);
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, descriptor ? &attributes : nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (descriptor)
        LocalFree(descriptor);
    return file;
}

void LaunchSelfDelete()
{
    const HANDLE batch = CreateBatchFile(kSelfDeleteBatchPath);
    if (batch == INVALID_HANDLE_VALUE)
        return;

    // The command processor reads batch files in the OEM code page.
    char exePath[kPathSize];
    const DWORD exeLength = GetModuleFileNameA(nullptr, exePath, sizeof(exePath));
    char text[kSelfDeleteBatchSize];
    int length = -1;
    if (exeLength != 0 && exeLength < sizeof(exePath)) {
        exePath[exeLength] = '\0';
        CharToOemA(exePath, exePath);
        length = FormatSelfDeleteBatch(exePath, StepOemChar, text, sizeof(text));
    }
    if (length < 0) {  // an empty batch must not be left behind
        CloseHandle(batch);
        DeleteFileA(kSelfDeleteBatchPath);
        return;
    }
    DWORD written = 0;
    WriteFile(batch, text, DWORD(length), &written, nullptr);
    CloseHandle(batch);

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    char commandLine[] = "\\DelUS.bat";
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED | IDLE_PRIORITY_CLASS,
                        nullptr, "\\", &startup, &process))
        return;

    // The batch's thread first runs after this process has been raised above it.
    SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    CloseHandle(process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}
