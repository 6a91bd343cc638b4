// The temporary bitmap file every picture passes through: "SSP" in the preview pane (a window
// less than 320 pixels wide), "SSS" otherwise, with the fixed unique number 1234.
#pragma once

#include "scene_state.h"

constexpr unsigned kTempUniqueNumber = 1234;

const char* TempBitmapPrefix(int clientWidth);

// The number of the temporary bitmap file of the scene whose ordinal among the run's scenes is
// `ordinal`: 1234 for the first (the only one in the preview and on one monitor), then 1235, ...
// Scenes on several monitors decode at the same time and must not share the file.
unsigned TempUniqueNumber(unsigned ordinal);

// The name in the Windows folder, used when the temporary folder gives no name: the folder, a
// backslash unless it ends in one, then "SSP1234.TMP" or "SSS1234.TMP" (with `uniqueNumber` in
// place of 1234). Returns false, with `out` empty, when the path would not fit in 259 characters.
bool FallbackTempBitmapPath(const char* windowsFolder, int clientWidth, char (&out)[kPathSize],
                            unsigned uniqueNumber = kTempUniqueNumber);
