// The data folder lookup over Win32.
#pragma once
#include <windows.h>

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

private:
    HMODULE module_;
};

// Fills `out` (at least kPathSize bytes) with SaverDataDir of the module (the running program by
// default), ending in a backslash, or the empty string; returns `out`.
char* FindSaverDataDir(char* out, HMODULE module = nullptr);
