// Limits and registry paths that the saver, the uninstaller and the tools share. Portable: no
// <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>

// Paths, and the texts kept with them (ShowTitle, the lines of the install log), are held in
// buffers of this size: at most 259 characters and a terminator. It is the platform's MAX_PATH.
constexpr size_t kPathSize = 260;

// The most pictures a show plays: the entries of the scene's picture order. A longer table would
// lose pictures.
constexpr int32_t kMaxPictureCount = 1024;

// The machine's list of installed programs, under HKEY_LOCAL_MACHINE. An installed saver's entry
// is the key named by its SaverName below it; the entry's "InstallLocation" is the saver's data
// folder, and the uninstaller removes the entry.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// SettingsKey: under HKEY_CURRENT_USER, this prefix followed by the show's title. Its value
// "Sound" says whether the songs play, "EveryMonitor" whether the show plays on every monitor or
// on the primary alone (both REG_DWORD; 0 = no, missing = yes).
constexpr char kSettingsKeyPrefix[] = "Software\\Quorlane\\Made with Vistrelle\\";
constexpr char kSoundValueName[] = "Sound";
constexpr char kEveryMonitorValueName[] = "EveryMonitor";

// The settings key that the uninstaller removes: this key followed by a backslash and the program's
// name. It is not the saver's SettingsKey, and is not meant to be: SettingsKey is named by the
// show's title, which the uninstaller cannot know (its log lists files only), so a removal leaves
// the saver's "Sound" setting in place.
constexpr char kUninstallerSettingsKey[] = "Software\\Tavrenic\\Made with Brisolde";
