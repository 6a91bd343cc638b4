// The book's next spread, prepared off the window thread while the pause runs.
#pragma once
#include <cstdint>

#include "scene_window_win.h"

// The next spread's worker thread: started at the end of a turn, it decodes
// each picture asked for and makes it a texture image with opaque texels, and posts
// kPreparedPictureMessage for each. State.Worker holds it until StopSpreadWorker.
bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots]);
bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture);
// Cancels what is left, waits for the thread to end and releases what it made and nobody took.
void StopSpreadWorker(SceneWindowState& state);
