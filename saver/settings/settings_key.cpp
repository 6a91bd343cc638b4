/*
 * Derives the registry key path for a show title and reads on/off settings under it, falling back
 * to on whenever a read fails.
 */
#include "settings_key.h"

std::string ShowTitleOf(const std::string& title)
{
    // For example, a title "Sea\0junk" yields "Sea", and a title of 300 characters keeps its first
    // 259.
    std::string held = title.substr(0, title.find('\0'));
    if (held.size() >= kPathSize)
        held.resize(kPathSize - 1);
    return held;
}

std::string SettingsKeyPath(const std::string& title)
{
    std::string path = kSettingsKeyPrefix + ShowTitleOf(title);
    if (path.size() > kMostSettingsKeyPath)
        path.resize(kMostSettingsKeyPath);
    return path;
}

uint32_t ReadSwitchSetting(SettingsRegistry& registry, const std::string& showTitle,
                           const char* valueName)
{
    uint32_t value = 0;
    // A missing key or value reads as 1, so a setting that was never saved is on.
    if (!registry.ReadValue(SettingsKeyPath(showTitle), valueName, value))
        return 1;
    return value;
}

uint32_t ReadSoundSetting(SettingsRegistry& registry, const std::string& showTitle)
{
    return ReadSwitchSetting(registry, showTitle, kSoundValueName);
}

uint32_t ReadEveryMonitorSetting(SettingsRegistry& registry, const std::string& showTitle)
{
    return ReadSwitchSetting(registry, showTitle, kEveryMonitorValueName);
}
