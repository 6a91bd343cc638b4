// Which files an uninstall may delete, and which uninstall entry is its own. The install log lies
// in the install folder, which standard users may be able to change, while the uninstaller runs
// with administrator rights: a line of the log is deleted only when it names a file that the setup
// itself installs, and the product's name comes from the machine-wide uninstall entry, never from
// the log.
#pragma once
#include <cstddef>

#include "path_text.h"

// True when two paths name the same file as the file system compares names (case folded in the
// code page of the paths). The Win32 side folds with the platform; tests supply their own.
using SamePathFunction = bool (*)(const char* a, const char* b);

// The install as the uninstall entry describes it.
struct InstalledNames {
    const char* Folder;     // the uninstaller's own folder, without a trailing '\'
    const char* Name;       // the product's name: the uninstall entry's key name
    const char* SaverPath;  // the saver program, as the entry's "DisplayIcon" names it
    CharStepFunction Step;  // walks the code page of all three and of the lines
    SamePathFunction Same;
};

// True when `line` names one of the files the setup installs and the uninstaller removes:
// SaverPath, <Folder>\<Name>.dat, or a song <Folder>\juk#####.wav, .mp3 or .mid (five digits).
// The uninstaller itself and the log are not among them: the batch and the uninstaller remove those.
bool IsInstalledName(const char* line, const InstalledNames& names);

// True when `name` can stand as a file name inside a folder: not empty, no character that a file
// name cannot hold (control characters, '\', '/', ':', '*', '?', '"', '<', '>', '|'), not "." or "..".
bool IsPlainFileName(const char* name, CharStepFunction step);

// True when `path` is <folder>\<name>.scr for one of the `count` folders (each without a trailing
// '\'): where the setup puts the saver program, the system folder (or the 32-bit one on a 64-bit
// system).
bool IsSaverInFolders(const char* path, const char* name, const char* const* folders, size_t count,
                      CharStepFunction step, SamePathFunction same);

// The program an uninstall entry's "UninstallString" starts: the text between its quotes when it
// begins with '"' (nothing but blanks may follow the closing quote), else the whole text. False
// when the value is empty, a quote is not closed, or the result does not fit into `size` bytes.
bool ReadUninstallProgram(const char* value, char* program, size_t size);
