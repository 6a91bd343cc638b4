// Texture images: a decoded picture stretched into a square 32-bit DIB section.
#pragma once
#include <windows.h>

#include <cstdint>

#include "bitmap_loader_win.h"

// Turns the slot's picture into a square 32-bit bottom-up DIB section of the given side (a power
// of two: TextureSide of the picture's full size, which may be larger than the picture when it was
// decoded small) and consumes the picture. Needs no rendering context, and runs on any thread.
// Returns true when the slot held a picture, false when it held none (nothing changed). When the
// DIB section cannot be made the slot ends with no bitmap and no texel pointer. `window` only gives
// the device context the image is made compatible with; null stands for the screen.
//
// The picture, the bitmap and the texel pointer are the picture slot's, passed by address: the
// slot belongs to the scene, which this layer does not know, and they are replaced in place (an
// earlier bitmap is deleted, the picture freed), so that the slot never holds a freed picture or a
// deleted bitmap. The scene calls it through MakeSlotTextureImage alone.
bool StretchPictureToTexture(HWND window, ScenePicture* picture, int32_t side, HBITMAP* bitmap,
                             void** texels, HPALETTE scenePalette);
