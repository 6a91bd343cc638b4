/*
 * Implements the data-folder lookup's platform interface over Win32 ANSI calls. Each path method
 * copies out of a fixed kPathSize buffer and returns false when the call fails or its result would
 * fill the buffer, so a cut-off path is never passed on. SHGetFolderPathA and
 * GetNamedSecurityInfoA are looked up at run time, because older systems may lack them. The
 * module-bound FindShowFilePath runs the portable search for callers that hold a fixed path
 * buffer.
 */
#include <cstring>

#include "data_folder_win.h"

#include "function_lookup_win.h"

static_assert(kPathSize == MAX_PATH, "path buffers have the platform's size");

bool Win32DataFolderPlatform::ModulePath(std::string& path)
{
    char buffer[kPathSize];
    const DWORD n = GetModuleFileNameA(module_, buffer, kPathSize);
    // When the name is cut off, the call returns the buffer size, so n equal to kPathSize means
    // the path did not fit.
    if (n == 0 || n >= kPathSize)
        return false;
    path.assign(buffer, n);
    return true;
}

bool Win32DataFolderPlatform::CommonAppDataFolder(std::string& folder)
{
    typedef HRESULT(WINAPI * GetFolderPath)(HWND, int, HANDLE, DWORD, LPSTR);
    HMODULE library = LoadLibraryA("SHFOLDER.DLL");
    if (!library)
        return false;
    char buffer[kPathSize] = {};
    bool found = false;
    auto call = LookUpFunction<GetFolderPath>(library, "SHGetFolderPathA");
    // The function pointer is used only while the library is loaded, because FreeLibrary follows
    // before the method returns.
    if (call && call(nullptr, 0x0023 /* CSIDL_COMMON_APPDATA */, nullptr, 0, buffer) == S_OK) {
        buffer[sizeof buffer - 1] = '\0';
        folder = buffer;
        found = !folder.empty();
    }
    FreeLibrary(library);
    return found;
}

bool Win32DataFolderPlatform::WindowsFolder(std::string& folder)
{
    char buffer[kPathSize];
    const UINT n = GetWindowsDirectoryA(buffer, kPathSize);
    // When the buffer is too small, the call returns the size it needs, which is at least
    // kPathSize.
    if (n == 0 || n >= kPathSize)
        return false;
    folder.assign(buffer, n);
    return true;
}

bool Win32DataFolderPlatform::LongFileName(const std::string& path, std::string& name)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    found.cFileName[sizeof found.cFileName - 1] = '\0';
    name = found.cFileName;
    return true;
}

bool Win32DataFolderPlatform::PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32DataFolderPlatform::ReadInstallLocation(const std::string& keyPath, std::string& value)
{
    // Reading needs query rights only: a standard user (or an administrator's limited token) may
    // read the machine-wide entry but not change it, and a missing entry stays missing.
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buffer[kPathSize + 1] = {};
    // size is one byte less than the buffer, so a zero byte always follows the longest value the
    // call can write. A longer value fails the call and the method returns false.
    DWORD size = kPathSize;
    const LONG rc = RegQueryValueExA(key, "InstallLocation", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    // The value may be of any type and need not end in a zero byte.
    value.assign(buffer, strnlen(buffer, size));
    return true;
}

bool Win32DataFolderPlatform::ShortPathName(const std::string& path, std::string& shortPath)
{
    char buffer[kPathSize];
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, kPathSize);
    if (n == 0 || n >= kPathSize)
        return false;
    shortPath.assign(buffer, n);
    return true;
}

DataFolderPlatform::SecurityRead Win32DataFolderPlatform::ReadFolderSecurity(const std::string& path,
                                                                           FolderSecurity& security)
{
    // Looked up at run time: Windows 9x keeps no access lists, and its system may lack the call.
    typedef DWORD(WINAPI * GetSecurity)(LPCSTR, int, DWORD, PSID*, PSID*, PACL*, PACL*,
                                        PSECURITY_DESCRIPTOR*);
    const auto getSecurity =
        LookUpFunction<GetSecurity>(GetModuleHandleA("ADVAPI32.DLL"), "GetNamedSecurityInfoA");
    if (!getSecurity)
        return SecurityRead::NoAccessControl;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD rc = getSecurity(path.c_str(), 1 /* SE_FILE_OBJECT */,
                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                 nullptr, &list, nullptr, &descriptor);
    // A system that has the export but keeps no security answers ERROR_CALL_NOT_IMPLEMENTED, and
    // that is treated like a missing export.
    if (rc == ERROR_CALL_NOT_IMPLEMENTED)
        return SecurityRead::NoAccessControl;
    if (rc != ERROR_SUCCESS)
        return SecurityRead::Failed;
    // A SID is 8 bytes and 4 per sub-authority (at most 15); a list's size is in its header.
    if (owner && static_cast<const BYTE*>(owner)[1] <= 15) {
        const BYTE* sid = static_cast<const BYTE*>(owner);
        // Only 8 bytes plus 4 per sub-authority are copied. For example, S-1-5-32-544 has two
        // sub-authorities and takes 16 bytes. An owner whose count is above 15 leaves Owner empty,
        // and an empty owner is not trusted.
        security.Owner.assign(sid, sid + 8 + 4 * sid[1]);
    }
    security.HasList = list != nullptr;
    if (list) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(list);
        // The list's own AclSize bounds the copy. The descriptor is freed just after this, so the
        // vectors must hold their own bytes.
        security.List.assign(bytes, bytes + list->AclSize);
    }
    LocalFree(descriptor);
    return SecurityRead::Read;
}

std::vector<std::string> MatchingFileNames(const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        found.cFileName[sizeof found.cFileName - 1] = '\0';
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool FindShowFilePath(HMODULE module, char (&path)[kPathSize])
{
    Win32DataFolderPlatform platform(module);
    const std::string found = FindShowFilePath(platform);
    // An empty result copies only its terminating zero, so path always ends up as a string.
    std::memcpy(path, found.c_str(), found.size() + 1);   // it fits: FindShowFilePath sees to that
    return !found.empty();
}
