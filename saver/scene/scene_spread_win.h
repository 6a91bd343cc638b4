// The book's next spread, prepared off the window thread while the pause runs.
#pragma once
#include <cstdint>

#include "scene_window_win.h"

// The next spread's worker: given a spread at the end of a turn, it decodes each picture asked for
// and makes it a texture image with opaque texels, and posts kPreparedPictureMessage for each.
// State.Worker holds its thread, made with the first spread, until EndSpreadWorker.
bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots]);
bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture);
// Cancels what is left of the spread, waits until the worker is idle and releases what it made and
// nobody took. Does nothing when no spread was given.
void StopSpreadWorker(SceneWindowState& state);
// StopSpreadWorker, then ends the thread and frees the worker; before the window goes.
void EndSpreadWorker(SceneWindowState& state);
