// The pixel format the scene window's rendering context is made for, and its palette.
#pragma once
#include <windows.h>

// Sets the scene's double-buffered RGBA pixel format with a 16-bit depth buffer on the device
// context (the system's closest match; neither result is checked).
void SetScenePixelFormat(HDC dc);
// The logical palette for the pixel format set on the device context; null when it needs none.
HPALETTE CreateScenePalette(HDC dc);
// A palette of its own with the same entries, for a thread that must not select the window's
// (which the window thread realises); null for null or when it cannot be made.
HPALETTE CopyScenePalette(HPALETTE palette);
