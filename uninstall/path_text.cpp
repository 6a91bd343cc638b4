/*
 * Walks possibly double-byte paths a whole character at a time with NextChar, to find a character
 * or to cut a path down to its folder.
 */
#include "path_text.h"

#include <cstring>

long FindLastChar(const char* text, size_t length, char wanted, CharStepFunction step)
{
    long last = -1;
    const char* const end = text + length;
    // The walk ends at length or at the first '\0', and each later match overwrites an earlier
    // one.
    for (const char* p = text; p < end && *p != '\0';) {
        const char* const next = NextChar(p, step);
        // A double-byte character never matches a single-byte one.
        if (next == p + 1 && *p == wanted)
            last = long(p - text);
        p = next;
    }
    return last;
}

bool CopyFolderOfPath(const char* path, CharStepFunction step, char* out, size_t outSize)
{
    if (!path || !out || outSize == 0)
        return false;
    const long cut = FindLastChar(path, std::strlen(path), '\\', step);
    // The folder takes cut bytes plus a terminator, so cut must be below outSize.
    if (cut < 0 || size_t(cut) >= outSize)
        return false;
    std::memcpy(out, path, size_t(cut));
    out[cut] = '\0';
    return true;
}
