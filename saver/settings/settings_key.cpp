#include "settings_key.h"

std::string ShowTitleOf(const std::string& title)
{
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

bool SoundWanted(bool keyOpened, bool valueRead, unsigned long value)
{
    return !keyOpened || !valueRead || value != 0;
}
