#include <cstring>

#include "data_folder_win.h"

static_assert(kPathSize == MAX_PATH, "path buffers have the platform's size");

bool Win32DataFolderPlatform::ModulePath(std::string& path)
{
    char buffer[kPathSize];
    const DWORD n = GetModuleFileNameA(module_, buffer, kPathSize);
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
    auto call = reinterpret_cast<GetFolderPath>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SHGetFolderPathA")));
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
    HKEY key;
    DWORD disposition = 0;
    char className[] = "";
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, className, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    char buffer[kPathSize + 1] = {};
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
    std::memcpy(path, found.c_str(), found.size() + 1);   // it fits: FindShowFilePath sees to that
    return !found.empty();
}
