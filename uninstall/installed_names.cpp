/*
 * Judges from the text alone which log lines, saver paths and uninstall commands belong to this
 * install. Each check splits a path at its last single-byte '\' with SplitPath, then compares the
 * folder and file parts through the caller's SamePathFunction. Only song names are matched against
 * a fixed pattern, with ASCII case folding.
 */
#include "installed_names.h"

#include <cstring>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only `text` is folded, so `lower` must be given in lower case: "JuK" matches "juk".
bool SameAscii(const char* text, const char* lower, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(text[i]) != lower[i])
            return false;
    }
    return true;
}

// "juk", five digits, ".wav", ".mp3" or ".mid"; the letters in either case.
bool IsSongFileName(const char* file)
{
    // Exactly 12 bytes: 3 letters, 5 digits and a 4-byte extension, as in "JUK00042.Mp3".
    if (std::strlen(file) != 12 || !SameAscii(file, "juk", 3))
        return false;
    for (int i = 3; i < 8; ++i) {
        if (!IsDigit(file[i]))
            return false;
    }
    return SameAscii(file + 8, ".wav", 4) || SameAscii(file + 8, ".mp3", 4) || SameAscii(file + 8, ".mid", 4);
}

// Splits `path` at its last '\' into the folder and the file name. False without a '\'.
bool SplitPath(const char* path, CharStepFunction step, std::string& folder, const char*& file)
{
    const long cut = FindLastChar(path, std::strlen(path), '\\', step);
    if (cut < 0)
        return false;
    folder.assign(path, size_t(cut));
    file = path + cut + 1;
    return true;
}

}  // namespace

bool IsInstalledName(const char* line, const InstalledNames& names)
{
    if (!line || line[0] == '\0')
        return false;
    // The saver is matched as a whole path, so it may lie outside Folder.
    if (names.Same(line, names.SaverPath))
        return true;
    std::string folder;
    const char* file = nullptr;
    if (!SplitPath(line, names.Step, folder, file) || !names.Same(folder.c_str(), names.Folder))
        return false;
    // <Name>.dat is compared as a whole file name through Same, so its case follows the file
    // system's folding.
    return IsSongFileName(file) || names.Same(file, (std::string(names.Name) + ".dat").c_str());
}

bool IsPlainFileName(const char* name, CharStepFunction step)
{
    if (!name || name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p != '\0';) {
        const char* const next = NextChar(p, step);
        const unsigned char c = static_cast<unsigned char>(*p);
        // The second byte of a double-byte character is no character of its own.
        if (next == p + 1 && (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)))
            return false;
        p = next;
    }
    return true;
}

bool IsSaverInFolders(const char* path, const char* name, const char* const* folders, size_t count,
                      CharStepFunction step, SamePathFunction same)
{
    std::string folder;
    const char* file = nullptr;
    if (!path || !name || !SplitPath(path, step, folder, file) || !same(file, (std::string(name) + ".scr").c_str()))
        return false;
    for (size_t i = 0; i < count; ++i) {
        // Null or empty entries are skipped, so a folder that could not be found matches nothing.
        if (folders[i] && folders[i][0] != '\0' && same(folder.c_str(), folders[i]))
            return true;
    }
    return false;
}

bool ReadUninstallProgram(const char* value, char* program, size_t size)
{
    if (!value || !program || size == 0)
        return false;
    const char* begin = value;
    const char* end = value + std::strlen(value);
    if (*value == '"') {
        begin = value + 1;
        const char* close = std::strchr(begin, '"');
        if (!close)
            return false;
        for (const char* rest = close + 1; *rest != '\0'; ++rest) {
            if (*rest != ' ' && *rest != '\t')
                return false;
        }
        end = close;
    }
    const size_t length = size_t(end - begin);
    // An unquoted value keeps all of its text, arguments included, and the copy needs length + 1
    // bytes.
    if (length == 0 || length >= size)
        return false;
    std::memcpy(program, begin, length);
    program[length] = '\0';
    return true;
}
