// The book's next spread, prepared off the window thread while the pause runs.
#pragma once
#include <windows.h>

#include <cstdint>

#include "scene_window_state_win.h"

// Posted to the scene window when a picture of the next spread is ready (wParam: its spread slot).
constexpr UINT kPreparedPictureMessage = WM_APP + 1;

// The next spread's worker: given a spread at the end of a turn, it puts each picture asked for
// into a slot of its own as an opaque texture image (PutPictureIntoSlot), and posts
// kPreparedPictureMessage for each. State.Worker holds its thread, made with the first spread,
// until EndSpreadWorker.
bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots]);
bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture);
// Cancels what is left of the spread, waits until the worker is idle and releases what it made and
// nobody took. Does nothing when no spread was given.
void StopSpreadWorker(SceneWindowState& state);
// StopSpreadWorker, then ends the thread and frees the worker; before the window goes.
void EndSpreadWorker(SceneWindowState& state);
