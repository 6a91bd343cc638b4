// SettingsKey: the per-saver registry key under HKEY_CURRENT_USER whose values "Sound" (REG_DWORD;
// 0 = no songs, missing = songs) and "EveryMonitor" (0 = the primary monitor alone, missing = every
// monitor) the settings dialog writes and the saver reads as it starts; and their one reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "limits_and_keys.h"

// The title as ShowTitle holds it: cut to 259 characters and at its first zero byte.
std::string ShowTitleOf(const std::string& title);

// Registry key names hold 255 characters, the path from the root key included; a longer path
// passed to the registry's 8-bit calls is refused. So the settings key keeps its path within that
// length: titles of up to 217 characters (the prefix takes 38) are used whole, longer ones cut.
constexpr size_t kMostSettingsKeyPath = 255;

// The key path for a show title: the prefix followed by ShowTitleOf(title), cut to
// kMostSettingsKeyPath characters. The settings dialog and the scene both use it, so a title too
// long for a key of its own still reaches the same key from both.
std::string SettingsKeyPath(const std::string& title);

// What reading a setting needs of the platform (the registry; a double in the unit tests).
class SettingsRegistry {
public:
    virtual ~SettingsRegistry() = default;
    // Opens `keyPath` under HKEY_CURRENT_USER for query and reads the value `name`, whatever its
    // type, into four zeroed bytes taken as a little-endian number. False when the key does not
    // open or the value cannot be read into four bytes (it is missing or longer).
    virtual bool ReadValue(const std::string& keyPath, const char* name, uint32_t& value) = 0;
};

// A setting under the show's SettingsKey that is on unless it says 0 ("Sound", "EveryMonitor"), as
// the settings dialog's box shows it and the saver reads it: the stored value, or 1 when the key
// or the value is missing or cannot be read.
uint32_t ReadSwitchSetting(SettingsRegistry& registry, const std::string& showTitle,
                           const char* valueName);

// The "Sound" setting: the songs play unless it is 0.
uint32_t ReadSoundSetting(SettingsRegistry& registry, const std::string& showTitle);
// The "EveryMonitor" setting: the show plays on every monitor unless it is 0 (then on the primary
// alone, the others black).
uint32_t ReadEveryMonitorSetting(SettingsRegistry& registry, const std::string& showTitle);
