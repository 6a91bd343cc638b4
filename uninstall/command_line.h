// The uninstaller's command line: the text after the program name.
#pragma once

enum class UninstallMode { Interactive, Silent };

// Silent when the character after the first '/' (or, with no '/' at all, after the first '-') is
// 'S' or 's'. A null or empty text is interactive.
UninstallMode ReadUninstallMode(const char* arguments);

// The uninstaller's exit code, in both modes; a silent run has no other way to say how it ended.
enum UninstallExitCode : int {
    kUninstallRemoved = 0,         // everything removed; the folder goes once the uninstaller has exited
    kUninstallNotRemoved = 1,      // nothing removed: no usable log, or no uninstall entry of this program
    kUninstallNoRights = 2,        // nothing removed: the uninstall entry may not be changed by this user
    kUninstallSaverInUse = 3,      // nothing removed: the saver is running (Cancel, or silent)
    kUninstallLeftoversKept = 4,   // removed, but files added after the install keep the folder
    kUninstallDeclined = 5,        // nothing removed: the question was answered No
};
