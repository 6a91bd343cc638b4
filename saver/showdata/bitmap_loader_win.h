// Decoded pictures in global memory: the bitmap loader over Win32.
#pragma once
#include <windows.h>

// A decoded picture: one fixed global-memory block holding a packed device-independent bitmap.
typedef void* ScenePicture;

// The bitmap file at `path` as a ScenePicture in global memory (LoadBitmapFile of bitmap_file.h);
// null when there is none.
ScenePicture LoadBitmapFile(const char* path);
void FreeScenePicture(ScenePicture picture);
