// Drawing the scene with OpenGL.
#pragma once
#include "scene_window_state_win.h"

// Projection, viewport and render state for a client area of width x height.
void SetSceneProjection(int width, int height);
// WM_PAINT: draws one frame and shows it.
void PaintScene(SceneWindowState& state);
