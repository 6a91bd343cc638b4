/*
 * Builds the parts of the temporary bitmap file's name: its prefix, chosen by window width, its
 * number for each scene, and a fallback path in the Windows folder that joins both.
 */
#include "temp_bitmap_path.h"

#include <cstdio>
#include <cstring>

const char* TempBitmapPrefix(int clientWidth)
{
    return clientWidth < 320 ? "SSP" : "SSS";
}

unsigned TempUniqueNumber(unsigned ordinal)
{
    // The system takes the low 16 bits of the number, and 0 asks it for a file of its own.
    const unsigned number = (kTempUniqueNumber + ordinal) & 0xFFFFu;
    // For example, ordinal 64302 gives (1234 + 64302) & 0xFFFF = 0, so the fixed 1234 is used
    // instead.
    return number != 0 ? number : kTempUniqueNumber;
}

bool FallbackTempBitmapPath(const char* windowsFolder, int clientWidth, char (&out)[kPathSize],
                            unsigned uniqueNumber)
{
    const size_t length = std::strlen(windowsFolder);
    const bool endsInBackslash = length > 0 && windowsFolder[length - 1] == '\\';
    const int written =
        std::snprintf(out, sizeof out, "%s%s%s%u.TMP", windowsFolder, endsInBackslash ? "" : "\\",
                      TempBitmapPrefix(clientWidth), uniqueNumber);
    if (written < 0 || size_t(written) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}
