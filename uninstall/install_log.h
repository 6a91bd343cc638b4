// The install log "INSTALL.LOG": one full path per line, lines separated by control characters;
// the first line is the saver program. It is read, never trusted: installed_names.h decides which
// of its lines may be deleted.
#pragma once
#include <cstddef>

#include "limits_and_keys.h"
#include "path_text.h"

// Where ReadLogLine gets its bytes from: one at a time, false at the end of the file or on a
// failed read.
struct LogReader {
    virtual ~LogReader() = default;
    virtual bool ReadByte(unsigned char& byte) = 0;
};

// Reads the next line into `buffer` (`size` bytes, zero-filled first). Returns 0 at the end of the
// file before any line text, the length of the line otherwise, or -1 when the line did not fit:
// the buffer then holds its first size - 1 characters and the rest of the line has been consumed.
// A zero `size` reads nothing and returns 0.
int ReadLogLine(LogReader& log, char* buffer, size_t size);

// The log's path beside the executable: `exePath` with everything from its last '\' on replaced by
// "\INSTALL.LOG". False when the path has no '\' or the result does not fit.
bool MakeLogPath(const char* exePath, CharStepFunction step, char* logPath, size_t size);
