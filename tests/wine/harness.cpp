/*
 * Runs registered test cases group by group and gives them helpers for files, child processes, the
 * registry, windows and screen capture. Each case registers itself under the base name of its
 * source file, and main either lists the groups or runs one of them, optionally only some named
 * cases. RunGroup prepares each case in a fixed order: it ends leftover programs, resets state
 * shared by all groups and makes a fresh case folder. It then runs the body while a watcher thread
 * enforces a time limit. Failures go through ReportFailure into a per-case counter that decides
 * the OK or FAIL line and whether the case folder is kept.
 */
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <sddl.h>  // after <windows.h>
#include <tlhelp32.h>

namespace kvtest {

// ---- registration --------------------------------------------------------------------------

struct Case {
    // Matched against the case names given on the command line and printed in every status line.
    std::string Name;
    // Takes no arguments; it reports failures through ReportFailure and may end early by throwing
    // CaseAbort.
    void (*Body)();
};

// A function-local static, so registrations made by static constructors in other files find the
// map already built whatever order those files initialize in; std::map keeps the groups sorted by
// name for --list.
static std::map<std::string, std::vector<Case>>& Groups()
{
    static std::map<std::string, std::vector<Case>> groups;
    return groups;
}

// Keeps what follows the last slash of either kind and drops everything from the last dot, so
// "tests\\wine\\saver.cpp" gives "saver"; a name with no dot is kept whole.
static std::string GroupOfFile(const char* file)
{
    std::string path = file;
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Runs during static initialization; within a group, cases keep the order in which they register,
// which is their order in the file.
CaseRegistration::CaseRegistration(const char* file, const char* name, void (*body)())
{
    Groups()[GroupOfFile(file)].push_back({name, body});
}

// Set by RunGroup before each case; CaseDir and the watcher's hang message read these two.
static std::string g_group;
static std::string g_case;
// Reset to zero by RunGroup before each case, so CaseFailed and the OK/FAIL decision cover only
// the current case.
static int g_failures = 0;
// The stack of context texts pushed by live InfoScope objects.
static std::vector<std::string> g_info;

// Prints only the base name of the file, then one "while:" line per active InfoScope, outermost
// first.
void ReportFailure(const char* file, int line, const std::string& what)
{
    ++g_failures;
    std::string where = file;
    const size_t slash = where.find_last_of("/\\");
    if (slash != std::string::npos)
        where = where.substr(slash + 1);
    std::printf("  %s:%d: failed: %s\n", where.c_str(), line, what.c_str());
    for (const std::string& info : g_info)
        std::printf("    while: %s\n", info.c_str());
    std::fflush(stdout);
}

bool CaseFailed() { return g_failures > 0; }

// The push and pop pair only stays balanced because scopes end in reverse order of creation, which
// automatic storage guarantees.
InfoScope::InfoScope(std::string text) { g_info.push_back(std::move(text)); }
InfoScope::~InfoScope() { g_info.pop_back(); }

// ---- places ---------------------------------------------------------------------------------

std::string BuildDir()
{
    char path[MAX_PATH];
    // The driver's own executable path, cut back to its folder with the trailing backslash; a path
    // with no backslash gives an empty string, because npos + 1 is 0.
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string ProgramPath(const std::string& name) { return BuildDir() + name; }

// Only meaningful while a case runs, since the group and case names are set by RunGroup.
std::string CaseDir() { return "C:\\kvtest\\" + g_group + "\\" + g_case + "\\"; }

std::string ShortPath(const std::string& path)
{
    char out[MAX_PATH];
    // A return of zero means failure and one of MAX_PATH or more is the size needed, so in both
    // cases the path is returned unchanged.
    const DWORD n = GetShortPathNameA(path.c_str(), out, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(out, n) : path;
}

// ---- files ----------------------------------------------------------------------------------

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Share mode 0 opens the file exclusively, and CREATE_ALWAYS truncates an existing file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty data skips WriteFile and leaves written at 0, which equals the size; a single short
    // write makes the result false.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// On an open failure the result is empty and *ok is false, which tells a missing file from an
// empty one; a read error midway returns what was read so far with *ok still true.
std::vector<uint8_t> ReadFileBytes(const std::string& path, bool* ok)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ok)
        *ok = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t buffer[65536];
    DWORD got = 0;
    // Reads 64 KB chunks until a read returns zero bytes.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    return bytes;
}

std::string ReadFileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // A missing or unreadable file gives an empty string.
    return std::string(bytes.begin(), bytes.end());
}

bool CopyFileTo(const std::string& from, const std::string& to)
{
    // FALSE lets the copy overwrite an existing target.
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

// Creates each prefix that ends at a backslash, and then the whole path, ignoring errors such as
// "already exists"; the final attribute check alone decides the result. For "C:\kvtest\g\c\" it
// creates "C:\kvtest\", then "C:\kvtest\g\", then "C:\kvtest\g\c\".
bool MakeDirs(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        partial += path[i];
        // The size check skips a drive root such as "C:\", which cannot be created.
        if ((path[i] == '\\' || i + 1 == path.size()) && partial.size() > 3)
            CreateDirectoryA(partial.c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::string& path)
{
    std::string folder = path;
    // Trailing backslashes are dropped so the "\*" pattern and RemoveDirectoryA get a plain folder
    // name.
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string child = folder + "\\" + name;
            // Depth first: each subfolder is emptied and removed before its parent.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // Read-only files cannot be deleted, so their attributes are reset first; failures
                // are ignored, and a missing path does nothing.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

bool WaitUntilGone(const std::string& path, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (FileExists(path)) {
        // Unsigned subtraction of tick counts stays right across a GetTickCount wrap. A path that
        // is already gone returns true without sleeping.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

// ---- processes ------------------------------------------------------------------------------

std::string Quote(const std::string& path) { return "\"" + path + "\""; }

// Finds the first "name=" anywhere in the output, not only at a line start, and takes the value up
// to the next CR or LF or to the end. For "scene=1\r\nfirst_song=a.mp3\n", "scene" gives "1"; a
// name that is absent gives missing.
std::string OutputField(const std::string& output, const std::string& name, const std::string& missing)
{
    const std::string tag = name + "=";
    const size_t at = output.find(tag);
    if (at == std::string::npos)
        return missing;
    const size_t end = output.find_first_of("\r\n", at);
    return output.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

// Appends what is waiting in the pipe, without blocking.
static void DrainPipe(HANDLE pipe, std::string& output)
{
    DWORD available = 0;
    // Reads only while PeekNamedPipe reports bytes waiting, so ReadFile never blocks; a failed
    // peek, for example once the writer has gone, also ends the loop.
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) || got == 0)
            break;
        output.append(buffer, got);
    }
}

// CreateProcess, tried three times: under load Wine has now and then failed to start a program
// that starts at the next attempt. Every failure is printed with its error code. Returns 0 once
// started, else the last error.
// With a token, the program runs as that token's user (CreateProcessAsUserA).
static DWORD StartProcess(const std::string& commandLine, const std::string& directory,
                          bool inheritHandles, STARTUPINFOA& startup, PROCESS_INFORMATION& info,
                          HANDLE token = nullptr)
{
    DWORD error = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // A fresh writable copy for every attempt, because CreateProcess may modify the command
        // line buffer it is given.
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        // An empty directory lets the child start in the driver's current directory.
        const char* folder = directory.empty() ? nullptr : directory.c_str();
        if (token ? CreateProcessAsUserA(token, nullptr, line.data(), nullptr, nullptr, inheritHandles, 0,
                                         nullptr, folder, &startup, &info)
                  : CreateProcessA(nullptr, line.data(), nullptr, nullptr, inheritHandles, 0, nullptr,
                                   folder, &startup, &info))
            return 0;
        error = GetLastError();
        std::fprintf(stderr, "  attempt %d: could not start %s: error %lu\n", attempt,
                     commandLine.c_str(), static_cast<unsigned long>(error));
        // The 500 ms pause also follows the last attempt.
        Sleep(500);
    }
    // A failure that left no error code still returns a nonzero code, so callers can keep treating
    // 0 as "started".
    return error ? error : ERROR_GEN_FAILURE;
}

// Sends the child's stdout and stderr into one pipe when CaptureOutput is set, waits up to
// TimeoutMs, and ends the child with exit code 0xDEAD once that limit is passed.
RunResult Run(const std::string& commandLine, const RunOptions& options)
{
    RunResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    // A failed pipe returns the result untouched, without starting anything.
    if (options.CaptureOutput && !CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    // Only the write end is handed to the child; the read end stays with the driver alone.
    if (readEnd)
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    if (writeEnd) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES needs all three handles, so stdin passes on the driver's own.
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
    }
    PROCESS_INFORMATION info{};
    const HANDLE token = options.AsStandardUser ? StandardUserToken() : nullptr;
    // When no limited token can be had, nothing is started and the error is ERROR_NO_TOKEN.
    result.StartError = options.AsStandardUser && !token
                            ? ERROR_NO_TOKEN
                            : StartProcess(commandLine, options.Directory, writeEnd != nullptr, startup, info, token);
    if (token)
        CloseHandle(token);
    result.Started = result.StartError == 0;
    // The driver closes its copy of the write end once the child has started, so the child holds
    // the only one.
    if (writeEnd)
        CloseHandle(writeEnd);
    if (!result.Started) {
        if (readEnd)
            CloseHandle(readEnd);
        return result;
    }
    const DWORD start = GetTickCount();
    // The pipe is drained every 20 ms while waiting, so a child that writes a lot is not held up
    // by a full pipe.
    for (;;) {
        if (readEnd)
            DrainPipe(readEnd, result.Output);
        if (WaitForSingleObject(info.hProcess, 20) == WAIT_OBJECT_0)
            break;
        // The limit counts from the start of the process; after TerminateProcess the driver waits
        // up to 5 s for the process to end.
        if (GetTickCount() - start > options.TimeoutMs) {
            result.TimedOut = true;
            TerminateProcess(info.hProcess, 0xDEAD);
            WaitForSingleObject(info.hProcess, 5000);
            break;
        }
    }
    if (readEnd) {
        // A last drain picks up whatever the child wrote just before it exited.
        DrainPipe(readEnd, result.Output);
        CloseHandle(readEnd);
    }
    // A process that outlived the 5 s wait reports STILL_ACTIVE here.
    GetExitCodeProcess(info.hProcess, &result.ExitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

bool Process::Start(const std::string& commandLine, const std::string& directory)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // Starts without inheritance or redirection; info_ keeps the handles for Wait, Running, Kill
    // and the destructor.
    return StartProcess(commandLine, directory, false, startup, info_) == 0;
}

bool Process::StartAsStandardUser(const std::string& commandLine, const std::string& directory)
{
    const HANDLE token = StandardUserToken();
    if (!token)
        return false;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    const bool started = StartProcess(commandLine, directory, false, startup, info_, token) == 0;
    CloseHandle(token);
    return started;
}

// Returns false for a process never started or not ended within the timeout; the exit code is
// written only on success.
bool Process::Wait(DWORD timeoutMs, DWORD* exitCode)
{
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        GetExitCodeProcess(info_.hProcess, exitCode);
    return true;
}

bool Process::Running() const
{
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

void Process::Kill()
{
    // Only a process still running is terminated, with 0xDEAD as its exit code.
    if (Running()) {
        TerminateProcess(info_.hProcess, 0xDEAD);
        WaitForSingleObject(info_.hProcess, 5000);
    }
}

// A still-running program is ended before its handles are closed, so a Process going out of scope
// does not leave the program behind.
Process::~Process()
{
    Kill();
    if (info_.hThread)
        CloseHandle(info_.hThread);
    if (info_.hProcess)
        CloseHandle(info_.hProcess);
}

// Takes the token linked to the driver's own token and, only when that linked token is the limited
// one, duplicates it as a primary token fit for CreateProcessAsUserA. Otherwise it returns
// nullptr. The caller owns the returned handle and closes it.
HANDLE StandardUserToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own))
        return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    const BOOL got = GetTokenInformation(own, TokenLinkedToken, &linked, sizeof(linked), &size);
    CloseHandle(own);
    if (!got || !linked.LinkedToken)
        return nullptr;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    HANDLE primary = nullptr;
    // When the driver itself runs limited, the linked token is the full one and no token is
    // returned.
    if (GetTokenInformation(linked.LinkedToken, TokenElevationType, &type, sizeof(type), &size) &&
        type == TokenElevationTypeLimited)
        DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary);
    CloseHandle(linked.LinkedToken);
    return primary;
}

// ---- registry -------------------------------------------------------------------------------

static bool SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                     const void* data, DWORD size)
{
    HKEY handle;
    // RegCreateKeyExA also creates missing parent keys.
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExA(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

bool RegSetString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    // The size counts the terminating null.
    return SetValue(root, key, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

bool RegSetDword(HKEY root, const std::string& key, const std::string& name, DWORD value)
{
    return SetValue(root, key, name, REG_DWORD, &value, sizeof(value));
}

// Asks for the size first and then reads into a zero-filled buffer one byte larger, so a string
// stored without a terminator still ends in a null. With data null, it only checks that the value
// exists.
static bool GetValue(HKEY root, const std::string& key, const std::string& name, DWORD* type,
                     std::vector<BYTE>* data)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG rc = RegQueryValueExA(handle, name.c_str(), nullptr, type, nullptr, &size);
    if (rc == ERROR_SUCCESS && data) {
        data->assign(size + 1, 0);
        rc = RegQueryValueExA(handle, name.c_str(), nullptr, type, data->data(), &size);
    }
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

bool RegGetString(HKEY root, const std::string& key, const std::string& name, std::string* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!GetValue(root, key, name, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    *value = reinterpret_cast<const char*>(data.data());
    return true;
}

bool RegGetDword(HKEY root, const std::string& key, const std::string& name, DWORD* value)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    // Both the REG_DWORD type and the buffer size are checked before four bytes are copied.
    if (!GetValue(root, key, name, &type, &data) || type != REG_DWORD || data.size() < sizeof(DWORD))
        return false;
    std::memcpy(value, data.data(), sizeof(DWORD));
    return true;
}

bool RegKeyExists(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool RegValueExists(HKEY root, const std::string& key, const std::string& name)
{
    DWORD type = 0;
    return GetValue(root, key, name, &type, nullptr);
}

// Always enumerates index 0, because each child is deleted before the next enumeration. A missing
// key makes every call fail quietly.
void RegDeleteKeyTree(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS) {
        char child[256];
        for (;;) {
            DWORD size = sizeof(child);
            if (RegEnumKeyExA(handle, 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            RegDeleteKeyTree(handle, child);
        }
        RegCloseKey(handle);
    }
    RegDeleteKeyA(root, key.c_str());
}

// Deleting on construction and again on destruction gives the case an absent key to start from and
// leaves none behind; any earlier content is lost.
RegistryKeyGuard::RegistryKeyGuard(HKEY root, std::string key) : root_(root), key_(std::move(key))
{
    RegDeleteKeyTree(root_, key_);
}

RegistryKeyGuard::~RegistryKeyGuard() { RegDeleteKeyTree(root_, key_); }

const char kDesktopKey[] = "Control Panel\\Desktop";

// Records, for each value named in values_, its text and whether it existed at all.
DesktopSettingsGuard::DesktopSettingsGuard()
{
    for (Saved& value : values_)
        value.Present = RegGetString(HKEY_CURRENT_USER, kDesktopKey, value.Name, &value.Text);
}

DesktopSettingsGuard::~DesktopSettingsGuard()
{
    // Values that existed are written back as REG_SZ; values that were absent are deleted again.
    for (const Saved& value : values_) {
        if (value.Present) {
            RegSetString(HKEY_CURRENT_USER, kDesktopKey, value.Name, value.Text);
        } else {
            HKEY key;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, value.Name);
                RegCloseKey(key);
            }
        }
    }
}

const char kReadOnlyKeySddl[] = "D:P(A;;KR;;;BU)(A;;KR;;;WD)(A;;KR;;;SY)";

// The two-argument form applies the default descriptor described beside it.
WriteDeniedKey::WriteDeniedKey(HKEY root, std::string path)
    : WriteDeniedKey(root, std::move(path), "D:(D;;0x10006;;;WD)(A;;KA;;;WD)")  // KEY_SET_VALUE, KEY_CREATE_SUB_KEY, DELETE
{
}

WriteDeniedKey::WriteDeniedKey(HKEY root, std::string path, const char* sddl) : root_(root), path_(std::move(path))
{
    // A descriptor that cannot be applied fails the case through REQUIRE.
    REQUIRE(SetAccess(sddl));
}

// Writes a fixed descriptor rather than the one the key had before; its result is ignored.
WriteDeniedKey::~WriteDeniedKey() { SetAccess("D:(A;;KA;;;WD)"); }

// Parses the SDDL, opens the key with WRITE_DAC only, and replaces only the DACL. The parsed
// descriptor is freed on both paths. Returns false when parsing, opening or setting fails.
bool WriteDeniedKey::SetAccess(const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root_, path_.c_str(), 0, WRITE_DAC, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return rc == ERROR_SUCCESS;
}

// ---- windows --------------------------------------------------------------------------------

struct WindowSearch {
    // A null class or title matches any window, and a ProcessId of 0 matches any owner; Found
    // holds the first match.
    const char* ClassName;
    const char* Title;
    DWORD ProcessId;
    HWND Found;
};

// Returning FALSE stops EnumWindows at the first match. The owner and class are tested before the
// text, which needs a message with a timeout.
static BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (search->ProcessId) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->ProcessId)
            return TRUE;
    }
    if (search->ClassName && WindowClass(window) != search->ClassName)
        return TRUE;
    if (search->Title && WindowText(window) != search->Title)
        return TRUE;
    search->Found = window;
    return FALSE;
}

// Looks at top-level windows only, polling about every 50 ms and pumping this thread's messages in
// between.
HWND WaitForWindow(const char* className, const char* title, DWORD processId, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        WindowSearch search{className, title, processId, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.Found)
            return search.Found;
        if (GetTickCount() - start > timeoutMs)
            return nullptr;
        PumpMessages(50);
    }
}

std::string WindowText(HWND window)
{
    // With a time limit: the window may belong to a saver that hangs, and a case that asks it must
    // fail, not wait for ever.
    char text[4096];
    DWORD_PTR n = 0;
    // A timeout or a hung window gives "", which cannot be told apart from an empty title; n is
    // clamped to the buffer.
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &n))
        return "";
    return std::string(text, std::min<size_t>(n, sizeof(text)));
}

std::string WindowClass(HWND window)
{
    char name[256];
    const int n = GetClassNameA(window, name, sizeof(name));
    // GetClassNameA returns 0 on failure, which gives an empty name.
    return std::string(name, size_t(n > 0 ? n : 0));
}

HWND CreateDriverWindow(const char* className, WNDPROC procedure, DWORD exStyle, DWORD style,
                        const char* title, const RECT& frame)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure ? procedure : DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    // Since a class registered earlier under the same name is kept, a different procedure passed
    // to a later call is not used.
    RegisterClassA(&windowClass);   // a repeat registration fails harmlessly
    return CreateWindowExA(exStyle, className, title, style, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

// Makes at least one pass even for 0 ms and dispatches messages for every window of this thread,
// sleeping 5 ms between passes.
void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

// ---- screen ---------------------------------------------------------------------------------

uint32_t Screenshot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return 0xFFFFFFFF;
    return Pixels[size_t(y) * size_t(Width) + size_t(x)];
}

bool Screenshot::SavePpm(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    // A binary P6 image whose pixels are written as R, G, B bytes from 0x00RRGGBB; 0x00336699
    // gives 0x33, 0x66, 0x99.
    const std::string head = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    bytes.assign(head.begin(), head.end());
    for (uint32_t pixel : Pixels) {
        bytes.push_back(uint8_t(pixel >> 16));
        bytes.push_back(uint8_t(pixel >> 8));
        bytes.push_back(uint8_t(pixel));
    }
    return WriteFileBytes(path, bytes);
}

Screenshot CaptureScreen()
{
    Screenshot shot;
    HDC screen = GetDC(nullptr);
    // Covers the primary screen only.
    shot.Width = GetSystemMetrics(SM_CXSCREEN);
    shot.Height = GetSystemMetrics(SM_CYSCREEN);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.Width;
    info.bmiHeader.biHeight = -shot.Height;   // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // If the DIB section cannot be made, the width and height are still set but Pixels stays
    // empty.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, shot.Width, shot.Height, screen, 0, 0, SRCCOPY);
        // GDI may batch drawing, so the blit is flushed before the bits are read.
        GdiFlush();
        const auto* source = static_cast<const uint32_t*>(bits);
        shot.Pixels.assign(source, source + size_t(shot.Width) * size_t(shot.Height));
        for (uint32_t& pixel : shot.Pixels)
            pixel &= 0x00FFFFFF;
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

// ---- the X screen ------------------------------------------------------------------------------

// Wine's own kernel32 export: the Unix path of a DOS path, in memory of the process heap.
static std::string UnixPathOf(const std::string& dosPath)
{
    using Convert = char*(CDECL*)(const WCHAR*);
    // Looked up at run time, so the driver still runs where the export is absent; an empty path is
    // returned then.
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return "";
    // One UTF-16 unit per ANSI byte plus the null is enough room for the conversion.
    std::wstring wide(dosPath.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, dosPath.c_str(), -1, &wide[0], int(wide.size()));
    if (n <= 0)
        return "";
    char* unixPath = convert(wide.c_str());
    if (!unixPath)
        return "";
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

static uint32_t BigEndian32(const uint8_t* p)
{
    // For bytes 00 00 01 90 the result is 400.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The 8 bits of a colour channel under its mask (a mask of 8 contiguous bits, as on a 24-bit
// TrueColor screen).
static uint32_t Channel(uint32_t value, uint32_t mask)
{
    // The shift is the index of the mask's lowest set bit. Mask 0x00FF0000 gives a shift of 16, so
    // 0x00336699 yields 0x33. A zero mask returns 0 before the loop, which would never end on it.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    return ((value & mask) >> shift) & 0xFF;
}

// An X window dump of a ZPixmap image of 24 or 32 bits per pixel: 32 when the screen is read in
// one piece, 24 when xwd composes it from windows of several visuals (a GL window among them).
// Anything else gives an empty shot.
static Screenshot ParseXwd(const std::vector<uint8_t>& bytes)
{
    Screenshot shot;
    // The XWD header begins with 25 big-endian 32-bit fields; the ones read here are the header
    // size, pixmap format, width, height, byte order, bits per pixel, bytes per line, the three
    // colour masks and the colour map count.
    const size_t kHeaderFields = 25;
    if (bytes.size() < kHeaderFields * 4)
        return shot;
    uint32_t field[kHeaderFields];
    for (size_t i = 0; i < kHeaderFields; ++i)
        field[i] = BigEndian32(&bytes[i * 4]);
    const uint32_t headerSize = field[0], format = field[2], width = field[4], height = field[5];
    const uint32_t msbFirst = field[7], bitsPerPixel = field[11], bytesPerLine = field[12];
    const uint32_t redMask = field[14], greenMask = field[15], blueMask = field[16];
    const uint32_t colours = field[19];
    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    // Pixel data follows the header and a colour map of 12 bytes per entry; a header of 100 bytes
    // with 256 colours puts it at 3172.
    const uint64_t start = uint64_t(headerSize) + uint64_t(colours) * 12;
    // Format 2 is ZPixmap. The size test runs in 64 bits, so large dimensions cannot wrap and pass
    // a short file.
    if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
        width > 16384 || height > 16384 || bytesPerLine < width * bytesPerPixel ||
        start + uint64_t(bytesPerLine) * height > bytes.size())
        return shot;
    shot.Width = int(width);
    shot.Height = int(height);
    shot.Pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = &bytes[size_t(start) + size_t(y) * bytesPerLine];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + size_t(x) * bytesPerPixel;
            uint32_t value = 0;
            for (uint32_t i = 0; i < bytesPerPixel; ++i)
                value |= uint32_t(p[msbFirst ? i : bytesPerPixel - 1 - i]) << (8 * (bytesPerPixel - 1 - i));
            shot.Pixels[size_t(y) * width + x] = (Channel(value, redMask) << 16) |
                                                 (Channel(value, greenMask) << 8) |
                                                 Channel(value, blueMask);
        }
    }
    return shot;
}

Screenshot CaptureXScreen()
{
    // The counter gives every capture in this run its own file name in the case folder.
    static int count = 0;
    const std::string dump = CaseDir() + "xscreen" + std::to_string(++count) + ".xwd";
    const std::string unixDump = UnixPathOf(dump);
    // The path is put inside single quotes in the shell command, so a path containing a quote is
    // refused.
    if (unixDump.empty() || unixDump.find('\'') != std::string::npos)
        return {};
    // An older dump is removed first, so it cannot be taken for the new one.
    DeleteFileA(dump.c_str());
    // Wine starts a Unix program from CreateProcess but hands back no process to wait for: the
    // dump is written under another name and renamed when it is complete.
    std::string command = "/bin/sh -c \"/usr/bin/xwd -root -silent > '" + unixDump +
                          ".part' && /bin/mv '" + unixDump + ".part' '" + unixDump + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return {};
    // The handles are closed at once; the finished file, not the process, tells that xwd has
    // ended.
    if (info.hThread)
        CloseHandle(info.hThread);
    if (info.hProcess)
        CloseHandle(info.hProcess);
    const DWORD begin = GetTickCount();
    // Waits up to 10 s for the rename; if the file never appears, the read gives no bytes and the
    // shot is empty.
    while (!FileExists(dump) && GetTickCount() - begin < 10000)
        Sleep(20);
    const Screenshot shot = ParseXwd(ReadFileBytes(dump));
    DeleteFileA(dump.c_str());
    return shot;
}

Colour ColourOf(uint32_t pixel)
{
    // Splits 0x00RRGGBB into its three channels.
    return {int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)};
}

// Each channel is compared on its own. Against (100,100,100) with tolerance 4, pixel 0x00686060,
// which is (104,96,96), matches.
bool Near(uint32_t pixel, Colour expected, int tolerance)
{
    const Colour c = ColourOf(pixel);
    return std::abs(c.R - expected.R) <= tolerance && std::abs(c.G - expected.G) <= tolerance &&
           std::abs(c.B - expected.B) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, Colour c)
{
    // Prints, for example, "rgb(1,2,3)".
    return out << "rgb(" << c.R << "," << c.G << "," << c.B << ")";
}

// ---- the driver -----------------------------------------------------------------------------

// What the saver keeps outside a case's folder, in the prefix that every group shares, put back
// as the freshly booted prefix has it: a case that fails before its own clean-up cannot hand the
// temporary bitmap files, the screen saver's active setting or a show in the common application
// data to the cases after it.
static void ResetSharedState()
{
    char tempDir[MAX_PATH] = {};
    // Files are looked for in the temporary folder of the driver's own user.
    GetTempPathA(MAX_PATH, tempDir);
    // One file per scene: 1234 for the first, 1235 for a second monitor's, ... (at most 16).
    for (const char* prefix : {"SSS", "SSP"}) {
        for (UINT number = 1234; number < 1234 + 16; ++number) {
            char name[MAX_PATH] = {};
            // With a nonzero number, GetTempFileNameA only builds the name and creates no file;
            // deleting a name that does not exist is harmless.
            GetTempFileNameA(tempDir, prefix, number, name);
            DeleteFileA(name);
        }
    }
    HKEY desktop = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &desktop) == ERROR_SUCCESS) {
        // The value is removed rather than set, as the comment above describes.
        RegDeleteValueA(desktop, "ScreenSaveActive");
        RegCloseKey(desktop);
    }
    RemoveTree(kCommonData);
}

// ---- what a case leaves running --------------------------------------------------------------

static bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    // Compares only the first start.size() characters, case-insensitively under the system locale.
    return text.size() >= start.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text.c_str(),
                                                         int(start.size()), start.c_str(), int(start.size())) == CSTR_EQUAL;
}

// The programs a case may start: any saver, anything from the build tree (the hosts, the other
// build's driver and programs, the setup programs) and anything in a case's folder (an installed
// uninstaller). Wine's own processes are none of these.
static bool StartedByACase(const std::string& image)
{
    // The folder that holds both Windows builds: the parent of this driver's own.
    std::string buildTree = BuildDir();
    // A BuildDir of "C:\b\win32\" becomes "C:\b\win32" and then "C:\b\".
    buildTree.pop_back();
    buildTree.erase(buildTree.find_last_of('\\') + 1);
    // Matches a ".scr" ending in any letter case.
    const bool saver = image.size() > 4 && StartsWithNoCase(image.substr(image.size() - 4), ".scr");
    return saver || StartsWithNoCase(image, buildTree) || StartsWithNoCase(image, "C:\\kvtest\\");
}

struct RunningProgram {
    DWORD Id;
    std::string Image;
};

// The programs of ours that run in the session, this driver aside.
static std::vector<RunningProgram> ProgramsOfOurs()
{
    std::vector<RunningProgram> programs;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return programs;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId())
            continue;
        // Processes that cannot be opened for a query are skipped silently.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        char image[MAX_PATH * 2] = {};
        // The size is given in characters and is updated to the length of the name.
        DWORD size = sizeof(image);
        if (QueryFullProcessImageNameA(process, 0, image, &size) && StartedByACase(image))
            programs.push_back({entry.th32ProcessID, image});
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return programs;
}

// Ends every program of ours still running in the session, and says which. The groups run one
// after another in one prefix: a saver left running by a case that hung (or by a driver that the
// test command ended for its time) would otherwise answer every later full-screen start as a second
// instance. Wine starts a process detached from its parent, so ending a driver does not end what it
// started.
static void EndLeftoverPrograms(const char* why)
{
    // The list is taken once, so a program started after it is not ended; one that exited
    // meanwhile fails to open and is skipped.
    for (const RunningProgram& program : ProgramsOfOurs()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.Id);
        if (!process)
            continue;
        std::printf("  kvdriver: ended %s (process %lu), %s\n", program.Image.c_str(), (unsigned long)program.Id, why);
        std::fflush(stdout);
        TerminateProcess(process, 0xDEAD);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

// Where each thread of our running programs stands, from Wine's debugger: the first thing to read
// when a case hangs. Only the debugger's blocks for our programs are printed.
static void PrintWhereOurProgramsStand()
{
    const std::vector<RunningProgram> programs = ProgramsOfOurs();
    if (programs.empty())
        return;
    RunOptions options;
    options.TimeoutMs = 60000;
    // Asks winedbg for the backtraces of all threads, allowing up to 60 s and capturing its output
    // through Run.
    const RunResult run = Run("winedbg --command \"bt all\"", options);
    std::istringstream lines(run.Output);
    std::string line;
    bool ours = false;
    while (std::getline(lines, line)) {
        if (line.compare(0, 22, "Backtracing for thread") == 0) {
            ours = false;
            for (const RunningProgram& program : programs)
                ours = ours || line.find(program.Image) != std::string::npos;
        }
        if (ours && line.compare(0, 5, "fixme") != 0)
            std::printf("    %s\n", line.c_str());
    }
    std::fflush(stdout);
}

// A case that runs past this is taken as hung: whatever it started is ended (which also frees a
// case waiting on a message to a hung program), the case fails, and if it is still stuck after the
// grace time the driver ends, so that the groups after it still run. The longest case takes about
// 25 s here.
static const DWORD kCaseLimitMs = 120000;
static const DWORD kHungGraceMs = 30000;
// A manual-reset event made for each case and set once its body returns.
static HANDLE g_caseEnded = nullptr;
// Written by the watcher thread and read by RunGroup only after it has joined that thread.
static volatile LONG g_caseHung = 0;

// Waits the case limit for the end of the case. If the case is still running, it marks the case
// hung, prints backtraces, ends our programs and waits the grace time. If the case is still stuck
// after that, it prints a FAIL line and ends the whole driver with exit code 3, so no summary line
// follows.
static DWORD WINAPI WatchCase(void*)
{
    if (WaitForSingleObject(g_caseEnded, kCaseLimitMs) == WAIT_OBJECT_0)
        return 0;
    InterlockedExchange(&g_caseHung, 1);
    std::printf("  kvdriver: the case still runs after %lu s: taken as hung\n", (unsigned long)(kCaseLimitMs / 1000));
    std::fflush(stdout);
    PrintWhereOurProgramsStand();
    EndLeftoverPrograms("still running in the hung case");
    if (WaitForSingleObject(g_caseEnded, kHungGraceMs) == WAIT_OBJECT_0)
        return 0;
    std::printf("[ FAIL ] %s.%s: hung; the driver ends here\n", g_group.c_str(), g_case.c_str());
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return 0;
}

// An unknown group returns 2. Cases run in registration order, and when only is not empty just the
// cases named in it run.
static int RunGroup(const std::string& group, const std::vector<std::string>& only)
{
    auto found = Groups().find(group);
    if (found == Groups().end()) {
        std::printf("kvdriver: no group '%s' (see --list)\n", group.c_str());
        return 2;
    }
    int passed = 0, failed = 0;
    for (const Case& c : found->second) {
        if (!only.empty() && std::find(only.begin(), only.end(), c.Name) == only.end())
            continue;
        g_group = group;
        g_case = c.Name;
        g_failures = 0;
        std::printf("[ RUN  ] %s.%s\n", group.c_str(), c.Name.c_str());
        std::fflush(stdout);
        // Leftover programs are ended first, so the files they hold open can be deleted by the
        // reset that follows.
        EndLeftoverPrograms("left running from before this case");
        ResetSharedState();
        // Each case gets an empty folder, whatever an earlier run left there.
        RemoveTree(CaseDir());
        MakeDirs(CaseDir());
        const DWORD start = GetTickCount();
        g_caseEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        InterlockedExchange(&g_caseHung, 0);
        // If the thread cannot be created, the case runs without a time limit.
        HANDLE watch = CreateThread(nullptr, 0, WatchCase, nullptr, 0, nullptr);
        // CaseAbort ends the body without a further report, and any other std::exception counts as
        // one failure; only these two kinds are caught.
        try {
            c.Body();
        } catch (const CaseAbort&) {
        } catch (const std::exception& e) {
            ReportFailure(__FILE__, __LINE__, std::string("exception: ") + e.what());
        }
        // The event is set before the join, so the watcher returns at once instead of waiting out
        // its limit.
        SetEvent(g_caseEnded);
        if (watch) {
            WaitForSingleObject(watch, INFINITE);
            CloseHandle(watch);
        }
        // The event is closed only after the join, so the watcher never waits on a closed handle.
        CloseHandle(g_caseEnded);
        if (g_caseHung)
            ReportFailure(__FILE__, __LINE__, "the case ran past its time limit");
        const DWORD ms = GetTickCount() - start;
        if (g_failures == 0) {
            ++passed;
            // A passing case's folder is removed, while a failing case's folder is kept for
            // inspection.
            RemoveTree(CaseDir());
            std::printf("[   OK ] %s.%s (%lu ms)\n", group.c_str(), c.Name.c_str(), (unsigned long)ms);
        } else {
            ++failed;
            std::printf("[ FAIL ] %s.%s (%lu ms), files kept in %s\n", group.c_str(), c.Name.c_str(),
                        (unsigned long)ms, CaseDir().c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // The group succeeds only when nothing failed and at least one case ran, so a filter that
    // matches no case gives 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace kvtest

// With "--list", prints every group in name order with its cases; otherwise the first argument
// names a group and any further arguments name the cases to run in it. No arguments print the
// usage and return 2.
int main(int argc, char** argv)
{
    using namespace kvtest;
    if (argc < 2) {
        std::printf("usage: kvdriver --list | GROUP [CASE...]\n");
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--list") {
        for (const auto& group : Groups()) {
            std::printf("%s\n", group.first.c_str());
            for (const Case& c : group.second)
                std::printf("  %s\n", c.Name.c_str());
        }
        return 0;
    }
    std::vector<std::string> only(argv + 2, argv + argc);
    return RunGroup(first, only);
}
