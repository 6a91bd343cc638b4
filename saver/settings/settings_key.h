// SettingsKey: the per-saver registry key under HKEY_CURRENT_USER whose value "Sound" (REG_DWORD;
// 0 = no songs, missing = songs) the settings dialog writes and the scene reads when it starts
// the songs.
#pragma once
#include <cstddef>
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

// Whether the songs are wanted, from what reading "Sound" gave: no key or no readable value
// means yes; a value of 0 means no.
bool SoundWanted(bool keyOpened, bool valueRead, unsigned long value);
