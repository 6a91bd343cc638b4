/*
 * Builds the song search pattern from the show file's folder, swaps each found name into that
 * pattern to make a song path, and picks shuffled play from the first name; both builders refuse
 * results that would not fit in kPathSize with the terminator.
 */
#include "song_search.h"

#include <cstring>

namespace {

const char kSongPattern[] = "\\juk?????.*";

}  // namespace

bool SongSearchPattern(const char* showFilePath, char (&pattern)[kPathSize])
{
    pattern[0] = '\0';
    const char* slash = std::strrchr(showFilePath, '\\');
    if (!slash)
        return false;
    const size_t folder = static_cast<size_t>(slash - showFilePath);
    // The `>=` leaves room for the terminator, which the next copy brings along with the pattern.
    if (folder + std::strlen(kSongPattern) >= kPathSize)
        return false;
    std::memcpy(pattern, showFilePath, folder);
    std::memcpy(pattern + folder, kSongPattern, sizeof kSongPattern);
    return true;
}

bool ReplaceFileName(char (&path)[kPathSize], const char* name)
{
    char* slash = std::strrchr(path, '\\');
    if (!slash)
        return false;
    const size_t folder = static_cast<size_t>(slash - path);
    const size_t length = std::strlen(name);
    if (folder + 1 + length >= kPathSize)
        return false;
    // The backslash stays; the name and its terminator overwrite what followed it.
    std::memcpy(slash + 1, name, length + 1);
    return true;
}

bool ShuffleFromFirstName(const char* firstName)
{
    return std::strlen(firstName) >= 4 && firstName[3] == '_';
}
