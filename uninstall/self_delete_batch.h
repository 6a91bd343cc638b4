// The batch file that deletes the uninstaller's executable once it has exited, removes the
// executable's folder and then deletes itself. It lives under a name of its own in the temporary
// folder, so that two uninstalls never share one, and it starts no program by a bare name (which
// the current folder or the search path could supply): the only program it runs is the command
// processor, by its full path, as a pause between tries. The uninstaller clears its own read-only
// attribute before it hands over. After a bounded number of tries the batch goes on, so that an
// executable that can never be deleted does not keep it looping at idle priority for ever.
#pragma once
#include <cstddef>

#include "path_text.h"

// The batch text is built in a buffer of this size; with paths of at most 259 characters, every
// one of them a '%' (written twice), it needs at most about 3000 bytes.
constexpr size_t kSelfDeleteBatchSize = 4096;
// Tries to delete the executable before the batch goes on: five times ten. Between two tries the
// command processor is started once more, which takes a few milliseconds at least, so the tries
// span a second or more even on a fast machine, enough for the uninstaller to have exited.
constexpr int kSelfDeleteTries = 50;

// The batch's path for a try `number` (only its low 20 bits count): "<folder>\kvu#####.bat" with
// five hexadecimal digits; `folder` may end in '\'. False when the folder is empty or the path does
// not fit into `size` bytes.
bool MakeSelfDeleteBatchPath(const char* folder, unsigned number, char* path, size_t size);

// Writes the batch into `out` with a terminator: `exePath` the uninstaller, `batchPath` the batch
// itself, `pauseCommand` the command line run between two tries (the command processor by its full
// path). All three are already in the command processor's OEM code page, which `step` walks.
// Returns the text's length without the terminator, or -1 when an argument is missing, the
// executable's path has no '\' or the text does not fit into `outSize` bytes.
int FormatSelfDeleteBatch(const char* exePath, const char* batchPath, const char* pauseCommand,
                          CharStepFunction step, char* out, size_t outSize);
