// Decoded pictures in global memory: the bitmap loader over Win32.
#pragma once
#include <windows.h>

#include <cstdint>

// A decoded picture: one fixed global-memory block holding a packed device-independent bitmap.
typedef void* ScenePicture;

// The bitmap file at `path` loaded into a ScenePicture in global memory (LoadBitmapFile of
// bitmap_file.h with global memory); null when there is none. FreeGlobalPicture releases it.
ScenePicture GlobalPictureFromFile(const char* path);
// The same picture as the stretch into a square texture image of `side` reads it
// (LoadBitmapFileSampled): at most side x side pixels of a large 24-bit picture, which stretch to
// the same texels as the whole picture; loaded whole for `side` 0.
ScenePicture GlobalPictureFromFileSampled(const char* path, int32_t side);

struct PictureDecoding;
// The picture at `jpegOffset` of the show file decoded straight into a ScenePicture in global
// memory (DecodeShowPicture of jpeg_to_bitmap.h), without the temporary bitmap file, so that
// decodes on several threads need not take turns with it; null when it cannot be decoded.
// FreeGlobalPicture releases it.
ScenePicture GlobalPictureFromShow(const char* showPath, int32_t jpegOffset, PictureDecoding& decoding);

// Releases a picture made by either of the above; null is ignored.
void FreeGlobalPicture(ScenePicture picture);
