// The Win32 side of the show data layer.
#pragma once
#include <windows.h>

#include <cstdint>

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

// Fills `out` (at least MAX_PATH bytes) with SaverDataDir of the module (the running program by
// default), ending in a backslash, or the empty string; returns `out`.
char* FindSaverDataDir(char* out, HMODULE module = nullptr);

// A decoded picture: one fixed global-memory block holding a packed device-independent bitmap.
typedef void* ScenePicture;

ScenePicture LoadBitmapFile(const char* path);
void FreeScenePicture(ScenePicture picture);

// Turns the slot's picture into a square 32-bit bottom-up DIB section of the given side (a power
// of two: TextureSide of the picture's full size, which may be larger than the picture when it was
// decoded small) and consumes the picture. Needs no rendering context, and runs on any thread.
// Returns 1 when the slot held a picture, 0 when it held none (nothing changed). When the DIB
// section cannot be made the slot ends with no bitmap and no texel pointer. `window` only gives the
// device context the image is made compatible with; null stands for the screen.
int PrepareTextureImage(HWND window, ScenePicture* picture, int32_t side, HBITMAP* bitmap,
                        void** texels, HPALETTE scenePalette);
