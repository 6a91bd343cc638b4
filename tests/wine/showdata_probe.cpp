// Prints what the show data layer finds for the program it runs as. Test cases copy it under saver
// names and places and read its output:
//   DataDir=<SaverDataDir>
//   SaverName=<SaverName, or empty when none is found>
//   ShowFile=<the show file's path, or empty when there is none>
//   Elevation=<its token's elevation type: 1 default, 2 full, 3 limited (a standard user's)>
#include <cstdio>

#include "data_folder_win.h"

int main()
{
    Win32DataFolderPlatform platform;
    const std::string dataDir = FindSaverDataDir(platform);
    std::string saverName;
    FindSaverName(platform, saverName);
    char showFile[kPathSize];
    FindShowFilePath(nullptr, showFile);
    std::printf("DataDir=%s\nSaverName=%s\nShowFile=%s\n", dataDir.c_str(), saverName.c_str(), showFile);
    HANDLE token = nullptr;
    TOKEN_ELEVATION_TYPE elevation = TokenElevationTypeDefault;
    DWORD size = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        GetTokenInformation(token, TokenElevationType, &elevation, sizeof(elevation), &size);
        CloseHandle(token);
    }
    std::printf("Elevation=%d\n", int(elevation));
    return 0;
}
