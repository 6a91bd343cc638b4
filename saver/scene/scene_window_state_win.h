// What one scene window holds: the scene's state record and what the window's platform code,
// its drawing and the next spread's worker need beside it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "byte_source.h"
#include "scene_state.h"

struct SpreadWorker;

// A texture object whose slot was released, kept with its image's side to take the next image of
// that side in place (see Win32ScenePlatform::DeleteTexture).
struct SpareTexture {
    uint32_t Name = 0;
    int32_t Side = 0;
};
constexpr int kSpareTextureCount = kSpreadSlots;

// Kept in the window's GWLP_USERDATA from creation to WM_NCDESTROY.
struct SceneWindowState {
    SceneState Scene;                 // the scene: settings, order, slots, angles
    HWND Window = nullptr;            // the scene window itself
    HDC Dc = nullptr;                 // the window's device context while the context is current
    HGLRC RenderingContext = nullptr; // none until created
    HPALETTE Palette = nullptr;       // none when the pixel format needs no palette
    ByteSource* ShowFile = nullptr;   // open from creation until the first pictures are loaded
    uint64_t PictureTableOffset = 0;  // where the show file's picture table starts
    SpreadWorker* Worker = nullptr;   // the book's next spread's worker, from the first spread on
    SpareTexture Spares[kSpareTextureCount];  // released texture objects, Spares[0..SpareCount)
    int SpareCount = 0;
};
