// The scene window (class "3DOpenGLWnd"): the OpenGL child of the host window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "byte_source.h"
#include "scene_state.h"

constexpr char kSceneWindowClass[] = "3DOpenGLWnd";

// What the host tells a scene window it makes, as the window's creation parameter. A scene made
// without one starts at its show's start, plays the songs (in a full-screen run) and decodes
// through the first temporary bitmap file, as the only scene of a run does.
struct SceneStart {
    uint32_t ShowShare = 0;   // where in the show it starts, in 65536ths (StartShowAt)
    bool PlaysSongs = true;   // the host has one scene of the run play the show's songs
    unsigned Ordinal = 0;     // its number among the run's scenes: its temporary file's number
};

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The scene window's class for `instance`: SceneWindowProc, the arrow cursor, a black background.
// A test host may give it a procedure of its own that passes the messages on.
WNDCLASSA SceneWindowClass(HINSTANCE instance);
// Registers that class; a repeat registration fails harmlessly.
void RegisterSceneWindowClass(HINSTANCE instance);

// Posted to the scene window when a picture of the next spread is ready (wParam: its spread slot).
constexpr UINT kPreparedPictureMessage = WM_APP + 1;

struct SpreadWorker;

// A texture object whose slot was released, kept with its image's side to take the next image of
// that side in place (see Win32ScenePlatform::DeleteTexture).
struct SpareTexture {
    uint32_t Name = 0;
    int32_t Side = 0;
};
constexpr int kSpareTextureCount = kSpreadSlots;

// Everything one scene window holds: the scene's state record and what the window needs while it
// works on it. Kept in the window's GWLP_USERDATA from creation to WM_NCDESTROY.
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

// The state of a scene window; null before its creation and after its destruction.
SceneWindowState* SceneWindowStateOf(HWND window);
