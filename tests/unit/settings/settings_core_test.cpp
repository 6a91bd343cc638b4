#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "settings_key.h"
#include "stored_caption.h"

namespace {

TEST(StoredCaption, UnscramblesToTheDialogsCaption)
{
    char caption[kCaptionBufferSize];
    ReadStoredCaption(caption);
    EXPECT_STREQ(caption, "Your own pictures, turning and spinning on the screen");
    // The rest of the buffer stays zero.
    for (size_t i = std::strlen(caption); i < sizeof caption; ++i)
        ASSERT_EQ(caption[i], 0) << i;
}

TEST(StoredCaption, EachByteGains31AndSwapsCaseThenTheStringIsReversed)
{
    struct Case {
        std::string Scrambled;
        std::string Text;
    };
    const Case cases[] = {
        {"\x22", "a"},                 // 0x22 + 31 = 'A', swapped to 'a'
        {"\x42", "A"},                 // 'a' swapped to 'A'
        {"\x01", " "},                 // not a letter: unchanged
        {"\x12\x13\x14", "321"},       // digits stay; the order reverses
        {"\xE1", ""},                  // 0xE1 + 31 wraps to 0: the string ends there
        {"\x41\xE1\x42", "`"},         // ... and what follows is no longer part of it
        {"\xFF", "\x1E"},              // wraps modulo 256
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::memcpy(buffer, c.Scrambled.data(), c.Scrambled.size());
        UnscrambleCaption(buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.Text) << "scrambled " << c.Scrambled.size() << " bytes";
    }
}

TEST(StoredCaption, AStringWithoutTerminatorStaysWithinItsBuffer)
{
    char buffer[4] = {'\x22', '\x42', '\x01', '\x13'};
    UnscrambleCaption(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("2 Aa"));
}

TEST(SettingsKey, IsTheProductKeyFollowedByTheShowTitle)
{
    EXPECT_EQ(SettingsKeyPath("Sunset Show"), "Software\\Quorlane\\Made with Vistrelle\\Sunset Show");
    // A title of length 0 names the product key itself.
    EXPECT_EQ(SettingsKeyPath(""), "Software\\Quorlane\\Made with Vistrelle\\");
    // ShowTitle holds at most 259 characters and ends at a zero byte.
    const std::string longTitle(400, 't');
    EXPECT_EQ(ShowTitleOf(longTitle), std::string(259, 't'));
    EXPECT_EQ(ShowTitleOf(std::string("ab\0cd", 5)), "ab");
}

// The registry refuses key paths of more than 255 characters: a long title's key is cut to them,
// the same for the dialog that writes "Sound" and the scene that reads it.
TEST(SettingsKey, PathNeverExceedsWhatTheRegistryAccepts)
{
    const size_t prefix = std::string(kSettingsKeyPrefix).size();
    ASSERT_EQ(prefix, 38u);
    for (size_t length : {0, 1, 216, 217, 218, 255, 256, 257, 259, 260, 400}) {
        const std::string title = std::string(length / 2, 'a') + std::string(length - length / 2, 'b');
        const std::string path = SettingsKeyPath(title);
        const size_t kept = std::min<size_t>(length, 255 - prefix);
        EXPECT_EQ(path, kSettingsKeyPrefix + title.substr(0, kept)) << length;
        EXPECT_LE(path.size(), 255u);
    }
}

// A registry of one value that may or may not be there.
struct OneValueRegistry : SettingsRegistry {
    bool KeyOpens = true;
    bool HasValue = true;
    uint32_t Value = 0;
    std::string KeyRead, NameRead;
    bool ReadValue(const std::string& keyPath, const char* name, uint32_t& value) override
    {
        KeyRead = keyPath;
        NameRead = name;
        if (!KeyOpens || !HasValue)
            return false;
        value = Value;
        return true;
    }
};

TEST(SettingsKey, SongsAndEveryMonitorAreOnUnlessStoredAsZero)
{
    struct Case {
        const char* What;
        bool KeyOpens, HasValue;
        uint32_t Stored, Setting;
    };
    const Case cases[] = {
        {"no key", false, false, 0, 1},
        {"no value", true, false, 0, 1},
        {"1", true, true, 1, 1},
        {"2", true, true, 2, 2},
        {"0", true, true, 0, 0},
    };
    typedef uint32_t (*Reader)(SettingsRegistry&, const std::string&);
    const struct {
        Reader Read;
        const char* Name;
    } settings[] = {{ReadSoundSetting, "Sound"}, {ReadEveryMonitorSetting, "EveryMonitor"}};
    for (const auto& setting : settings) {
        for (const Case& c : cases) {
            OneValueRegistry registry;
            registry.KeyOpens = c.KeyOpens;
            registry.HasValue = c.HasValue;
            registry.Value = c.Stored;
            EXPECT_EQ(setting.Read(registry, "Sunset Show"), c.Setting) << setting.Name << c.What;
            EXPECT_EQ(registry.KeyRead, SettingsKeyPath("Sunset Show")) << c.What;
            EXPECT_EQ(registry.NameRead, setting.Name) << c.What;
        }
    }
}

}  // namespace
