// The data folder lookup over Win32.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "data_folder.h"

// The platform as the data folder lookup sees it, for one module: the saver program, whose path
// names the show (SaverName) and whose folder is the last place searched. By default the running
// program; a dialog or window of the saver's module that runs inside another program passes its
// own instance.
class Win32DataFolderPlatform : public DataFolderPlatform {
public:
    explicit Win32DataFolderPlatform(HMODULE module = nullptr) : module_(module) {}
    bool ModulePath(std::string& path) override;
    bool CommonAppDataFolder(std::string& folder) override;
    bool WindowsFolder(std::string& folder) override;
    bool LongFileName(const std::string& path, std::string& name) override;
    bool PathExists(const std::string& path) override;
    bool ReadInstallLocation(const std::string& keyPath, std::string& value) override;
    bool ShortPathName(const std::string& path, std::string& shortPath) override;
    SecurityRead ReadFolderSecurity(const std::string& path, FolderSecurity& security) override;

private:
    HMODULE module_;
};

// The names of the files that match `pattern` (a path whose last part may hold wildcards: the
// songs beside the show file), in the order the platform lists them; none when nothing matches.
std::vector<std::string> MatchingFileNames(const char* pattern);

// FindShowFilePath (data_folder.h) of the module into `path`: the show of the saver program whose
// module holds the caller (a dialog's or window's instance), also when another program runs it.
// False, with `path` empty, when there is none.
bool FindShowFilePath(HMODULE module, char (&path)[kPathSize]);
