// The settings key through the registry.
#pragma once
#include "settings_key.h"

class Win32SettingsRegistry final : public SettingsRegistry {
public:
    bool ReadValue(const std::string& keyPath, const char* name, uint32_t& value) override;
};
