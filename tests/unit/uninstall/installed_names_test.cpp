// Which lines of an install log name files the setup installed, where the saver may lie, and which
// program an uninstall entry starts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "installed_names.h"

namespace {

// The file system's comparison in miniature: ASCII letters in either case.
bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

// A double-byte code page in miniature: 0x81..0x9F lead a two-byte character whose second byte may
// be any byte, even '\'.
const char* StepDoubleByte(const char* text)
{
    const unsigned char lead = static_cast<unsigned char>(*text);
    if (lead >= 0x81 && lead <= 0x9F && text[1] != '\0')
        return text + 2;
    return *text != '\0' ? text + 1 : text;
}

const InstalledNames kSunset = {"C:\\Savers\\Sunset", "Sunset Beach", "C:\\Windows\\System32\\Sunset Beach.scr",
                                nullptr, SameIgnoringCase};

// What a log may say: the setup's own lines, and what an edited log could add.
TEST(IsInstalledName, OnlyTheNamesTheSetupInstallsInTheirPlaces)
{
    struct Line {
        const char* text;
        bool installed;
    };
    const Line lines[] = {
        {"C:\\Windows\\System32\\Sunset Beach.scr", true},
        {"c:\\windows\\system32\\SUNSET BEACH.SCR", true},  // names compare without case
        {"C:\\Savers\\Sunset\\Sunset Beach.dat", true},
        {"C:\\Savers\\Sunset\\juk00001.wav", true},
        {"C:\\Savers\\Sunset\\JUK99999.MP3", true},
        {"C:\\Savers\\Sunset\\juk12345.mid", true},
        // Not the setup's: the uninstaller and the log go their own ways, the rest is another's.
        {"C:\\Savers\\Sunset\\uninstall.exe", false},
        {"C:\\Savers\\Sunset\\INSTALL.LOG", false},
        {"C:\\Windows\\System32\\Other Saver.scr", false},
        {"C:\\Windows\\System32\\kernel32.dll", false},
        {"C:\\Savers\\Sunset\\Other.dat", false},
        {"C:\\Savers\\Other\\Sunset Beach.dat", false},
        {"C:\\Savers\\Other\\juk00001.wav", false},
        {"C:\\Savers\\Sunset\\..\\Other\\juk00001.wav", false},
        {"C:\\Savers\\Sunset\\sub\\juk00001.wav", false},
        {"C:\\Savers\\Sunset\\juk00001.wav\\x", false},
        {"C:\\Savers\\Sunset\\juk0001.wav", false},
        {"C:\\Savers\\Sunset\\juk000001.wav", false},
        {"C:\\Savers\\Sunset\\juk0000a.wav", false},
        {"C:\\Savers\\Sunset\\juk00001.exe", false},
        {"C:\\Savers\\Sunset\\juk00001.wav.lnk", false},
        {"C:\\Savers\\Sunset\\jux00001.wav", false},
        {"C:\\Savers\\Sunset\\juk00001.wav/../../x.wav", false},
        {"C:\\Savers\\Sunset", false},
        {"juk00001.wav", false},
        {"", false},
    };
    for (const Line& line : lines)
        EXPECT_EQ(IsInstalledName(line.text, kSunset), line.installed) << line.text;
}

TEST(IsInstalledName, StepsOverDoubleByteCharacters)
{
    // In a double-byte code page "\x83\x5C" is one character, not a lead byte and a '\': the line
    // names the file "\x83\x5Cjuk00001.wav" in C:\D, no song in the folder "C:\D\\x83".
    InstalledNames names = kSunset;
    names.Folder = "C:\\D\\\x83";
    const char line[] = "C:\\D\\\x83\x5Cjuk00001.wav";
    EXPECT_TRUE(IsInstalledName(line, names));  // read byte by byte
    names.Step = StepDoubleByte;
    EXPECT_FALSE(IsInstalledName(line, names));
}

TEST(IsPlainFileName, RefusesWhatCouldLeaveTheFolder)
{
    EXPECT_TRUE(IsPlainFileName("Sunset Beach", nullptr));
    EXPECT_TRUE(IsPlainFileName("Caf\xE9 ..x", nullptr));
    for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "a*", "a?", "a\"b", "a<b", "a>b", "a|b", "a\tb", "a\x7F"})
        EXPECT_FALSE(IsPlainFileName(name, nullptr)) << name;
    // A second byte with the value of '\' is part of its character.
    EXPECT_TRUE(IsPlainFileName("\x83\x5C", StepDoubleByte));
    EXPECT_FALSE(IsPlainFileName("\x83\x5C", nullptr));
}

TEST(IsSaverInFolders, TheProductsNameInOneOfTheFolders)
{
    const char* const folders[] = {"C:\\Windows\\system32", "C:\\Windows\\SysWOW64", ""};
    struct Path {
        const char* path;
        bool ok;
    };
    const Path paths[] = {
        {"C:\\Windows\\system32\\Sunset Beach.scr", true},
        {"C:\\WINDOWS\\SysWOW64\\sunset beach.SCR", true},
        {"C:\\Windows\\system32\\Other.scr", false},
        {"C:\\Windows\\system32\\Sunset Beach.exe", false},
        {"C:\\Windows\\system32\\drivers\\Sunset Beach.scr", false},
        {"C:\\Savers\\Sunset\\Sunset Beach.scr", false},  // where an older layout put it: not the setup's
        {"\\Sunset Beach.scr", false},                    // the empty folder matches nothing
        {"Sunset Beach.scr", false},
        {"", false},
    };
    for (const Path& p : paths)
        EXPECT_EQ(IsSaverInFolders(p.path, "Sunset Beach", folders, 3, nullptr, SameIgnoringCase), p.ok) << p.path;
}

TEST(ReadUninstallProgram, QuotedOrWhole)
{
    struct Value {
        const char* value;
        const char* program;  // null: refused
    };
    const Value values[] = {
        {"\"C:\\Savers\\Sunset\\uninstall.exe\"", "C:\\Savers\\Sunset\\uninstall.exe"},
        {"\"C:\\Savers\\Sunset\\uninstall.exe\"  ", "C:\\Savers\\Sunset\\uninstall.exe"},
        {"C:\\Savers\\Sunset\\uninstall.exe", "C:\\Savers\\Sunset\\uninstall.exe"},
        {"\"C:\\Savers\\Sunset\\uninstall.exe\" /s", nullptr},  // more than a program
        {"\"C:\\Savers\\Sunset\\uninstall.exe", nullptr},
        {"\"\"", nullptr},
        {"", nullptr},
    };
    for (const Value& v : values) {
        char program[260] = "untouched";
        const bool read = ReadUninstallProgram(v.value, program, sizeof(program));
        EXPECT_EQ(read, v.program != nullptr) << v.value;
        if (read && v.program) {
            EXPECT_STREQ(program, v.program) << v.value;
        }
    }
    char small[9];
    EXPECT_TRUE(ReadUninstallProgram("\"C:\\a.exe\"", small, sizeof(small)));
    EXPECT_FALSE(ReadUninstallProgram("\"C:\\ab.exe\"", small, sizeof(small)));
}

}  // namespace
