// "\DelUS.bat": the batch file that deletes the uninstaller's executable once it has exited,
// removes the executable's folder and then deletes itself. It clears a read-only attribute before
// each try and gives up after a bounded number of tries, so that an executable that can never be
// deleted does not keep the batch looping at idle priority for ever.
#pragma once
#include <cstddef>

#include "path_text.h"

constexpr char kSelfDeleteBatchPath[] = "\\DelUS.bat";
// The batch text is built in a buffer of this size; with paths of at most 259 characters, every
// one of them a '%' (written twice), it needs at most about 2400 bytes.
constexpr size_t kSelfDeleteBatchSize = 4096;
// Tries to delete the executable before the batch goes on: ten times ten. Each try starts the
// external "attrib", which takes a few milliseconds at least, so the tries span a second or more
// even on a fast machine, enough for the uninstaller to have exited.
constexpr int kSelfDeleteTries = 100;

// Writes the batch for `exePath` (already in the command processor's OEM code page) into `out`
// with a terminator. Returns the text's length without the terminator, or -1 when the path has no
// '\' or the text does not fit into `outSize` bytes. `step` walks the OEM code page's characters.
int FormatSelfDeleteBatch(const char* exePath, CharStepFunction step, char* out, size_t outSize);
