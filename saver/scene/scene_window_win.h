// The scene window (class "3DOpenGLWnd"): the OpenGL child of the host window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "scene_window_state_win.h"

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

// The state of a scene window; null before its creation and after its destruction.
SceneWindowState* SceneWindowStateOf(HWND window);
