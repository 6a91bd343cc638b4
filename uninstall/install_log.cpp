/*
 * Splits a LogReader's bytes into lines, with every run of control characters counting as one
 * separator, and builds the log path from the executable's path.
 */
#include "install_log.h"

#include <cstring>

namespace {

bool IsControlChar(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

int ReadLogLine(LogReader& log, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    std::memset(buffer, 0, size);

    unsigned char current = 0;  // starts as a control character, so the skip loop reads first
    while (IsControlChar(current)) {
        if (!log.ReadByte(current))
            return 0;
    }

    size_t i = 0;
    // An end of file in mid-line becomes 0, a control character, so it ends the line like a
    // separator.
    do {
        if (i < size)
            buffer[i++] = char(current);
        if (!log.ReadByte(current))
            current = 0;
    } while (!IsControlChar(current));

    // A line of size or more characters fills i up to size: with size 4, "abcdef" keeps "abc" and
    // returns -1.
    if (i == size) {
        buffer[size - 1] = '\0';
        return -1;
    }
    return int(i);
}

bool MakeLogPath(const char* exePath, CharStepFunction step, char* logPath, size_t size)
{
    static const char kLogName[] = "\\INSTALL.LOG";
    if (!exePath || !logPath || size == 0)
        return false;
    const long slash = FindLastChar(exePath, std::strlen(exePath), '\\', step);
    if (slash < 0 || size_t(slash) + sizeof(kLogName) > size)
        return false;
    std::memcpy(logPath, exePath, size_t(slash));
    std::memcpy(logPath + slash, kLogName, sizeof(kLogName));
    return true;
}
