/*
 * Reads one setting from HKEY_CURRENT_USER through the registry for the settings key reader.
 */
#include <windows.h>

#include "settings_key_win.h"

static_assert(sizeof(DWORD) == sizeof(uint32_t), "a setting is read into four bytes");

bool Win32SettingsRegistry::ReadValue(const std::string& keyPath, const char* name, uint32_t& value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD read = 0;
    DWORD size = sizeof read;
    const bool found = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read),
                                        &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    // The caller's value is left unchanged when the read fails, so a failed read never overwrites
    // it.
    if (found)
        value = read;
    return found;
}
