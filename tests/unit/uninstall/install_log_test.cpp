// Reading the install log line by line, and the log's path beside the executable.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "install_log.h"

namespace {

// Serves the bytes of a string one at a time; Position stays public so a test can check how many
// bytes ReadLogLine consumed.
struct MemoryLogReader : LogReader {
    explicit MemoryLogReader(std::string bytes) : Bytes(std::move(bytes)) {}
    bool ReadByte(unsigned char& byte) override
    {
        // Running out of bytes returns false, which ReadLogLine meets as the end of the log.
        if (Position >= Bytes.size())
            return false;
        byte = static_cast<unsigned char>(Bytes[Position++]);
        return true;
    }
    std::string Bytes;
    size_t Position = 0;
};

using Line = std::pair<int, std::string>;

// Every result up to and including the first 0, read with an exactly sized heap buffer so that a
// write past its end is caught.
std::vector<Line> ReadAllLines(const std::string& bytes, size_t size = kPathSize)
{
    MemoryLogReader log(bytes);
    std::vector<Line> lines;
    // Prefilled with 'x' so any byte after the line that ReadLogLine leaves uncleared is caught by
    // the loop below.
    std::vector<char> buffer(size, 'x');
    // Ends a run that never returns 0 after 100 results instead of looping forever.
    for (int guard = 0; guard < 100; ++guard) {
        const int result = ReadLogLine(log, buffer.data(), buffer.size());
        lines.emplace_back(result, std::string(buffer.data()));
        // Every byte after the line's end must be '\0': ReadLogLine zero-fills the whole rest of
        // the buffer.
        for (size_t i = lines.back().second.size(); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '\0') << "buffer not zero-filled at " << i;
        if (result == 0)
            break;
    }
    return lines;
}

struct LogCase {
    const char* name;
    std::string bytes;
    std::vector<Line> expected;  // ends with the 0 result
};

// Long259 fills the default buffer but for its terminator; Long260 is one more, and its final 'c'
// would turn up as a line of its own if the rest of a cut line were not consumed.
const std::string Long259(259, 'a');
const std::string Long260 = std::string(259, 'b') + "c";

TEST(ReadLogLine, SplitsLinesAtControlCharacters)
{
    using namespace std::string_literals;
    // A result is the length of the line read, -1 when it was cut to fit, and 0 at the end; bytes
    // below 0x20 and 0x7F end a line, and runs of them yield no empty lines.
    const LogCase cases[] = {
        {"CR LF", "C:\\A\\one.scr\r\nC:\\A\\two.dat\r\n",
         {{12, "C:\\A\\one.scr"}, {12, "C:\\A\\two.dat"}, {0, ""}}},
        {"LF alone", "C:\\A\\one.scr\nC:\\A\\two.dat\n",
         {{12, "C:\\A\\one.scr"}, {12, "C:\\A\\two.dat"}, {0, ""}}},
        {"blank lines, leading and trailing", "\r\n\r\nC:\\A\\one.scr\r\n\r\n\n\nC:\\A\\two.dat\r\n\r\n",
         {{12, "C:\\A\\one.scr"}, {12, "C:\\A\\two.dat"}, {0, ""}}},
        {"tab splits a line", "C:\\A\\one.scr\tC:\\A\\two.dat",
         {{12, "C:\\A\\one.scr"}, {12, "C:\\A\\two.dat"}, {0, ""}}},
        {"NUL bytes separate", "\0\0C:\\A\\one\0.scr\0"s, {{8, "C:\\A\\one"}, {4, ".scr"}, {0, ""}}},
        {"0x7F separates", "ab\x7F" "cd", {{2, "ab"}, {2, "cd"}, {0, ""}}},
        {"spaces and bytes above 0x7F kept", "C:\\Caf\xE9 \x80\xFF\\s s.scr\r\n",
         {{18, "C:\\Caf\xE9 \x80\xFF\\s s.scr"}, {0, ""}}},
        {"end of file mid-line", "C:\\A\\one.scr\r\nC:\\A\\tw", {{12, "C:\\A\\one.scr"}, {7, "C:\\A\\tw"}, {0, ""}}},
        {"259 characters fit", Long259 + "\r\nnext", {{259, Long259}, {4, "next"}, {0, ""}}},
        {"260 characters are cut and the rest consumed", Long260 + "\r\nnext",
         {{-1, std::string(259, 'b')}, {4, "next"}, {0, ""}}},
        {"far too long a line at the end", std::string(1000, 'z'), {{-1, std::string(259, 'z')}, {0, ""}}},
        {"empty file", "", {{0, ""}}},
        {"only control characters", "\r\n\t\x01\x1F\x7F\0"s, {{0, ""}}},
    };
    for (const LogCase& c : cases)
        EXPECT_EQ(ReadAllLines(c.bytes), c.expected) << c.name;
}

TEST(ReadLogLine, SmallBufferHoldsSizeMinusOneCharacters)
{
    // A buffer of 4 holds 3 characters: "abcd" is cut to "abc" with -1 and its 'd' dropped, "abc"
    // fits with 3, and "abcdef" is cut again.
    EXPECT_EQ(ReadAllLines("abcd\nabc\nabcdef", 4),
              (std::vector<Line>{{-1, "abc"}, {3, "abc"}, {-1, "abc"}, {0, ""}}));
}

TEST(ReadLogLine, ZeroSizeReadsNothing)
{
    MemoryLogReader log("C:\\A\\one.scr");
    char buffer[1] = {'x'};
    // Size 0 returns 0 without writing buffer[0] or consuming a byte.
    EXPECT_EQ(ReadLogLine(log, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(log.Position, 0u);
}

TEST(MakeLogPath, ReplacesTheFileNameBesideTheExecutable)
{
    char path[kPathSize];
    // INSTALL.LOG replaces the executable's file name, keeping its folder.
    ASSERT_TRUE(MakeLogPath("C:\\Program Files\\Sunset\\uninstall.exe", nullptr, path, sizeof(path)));
    EXPECT_STREQ(path, "C:\\Program Files\\Sunset\\INSTALL.LOG");
    // A bare file name has no folder, so no log path is made.
    EXPECT_FALSE(MakeLogPath("uninstall.exe", nullptr, path, sizeof(path)));

    // The log's name may be longer than the executable's: the result must still fit.
    const std::string fits = "C:\\" + std::string(244, 'f') + "\\u.exe";    // folder of 247 characters
    // One folder character more: 248 + 12 = 260 characters, where 259 plus the terminator was the
    // most that fit.
    const std::string tooLong = "C:\\" + std::string(245, 'f') + "\\u.exe";
    ASSERT_TRUE(MakeLogPath(fits.c_str(), nullptr, path, sizeof(path)));
    EXPECT_EQ(std::string(path), fits.substr(0, 247) + "\\INSTALL.LOG");
    EXPECT_FALSE(MakeLogPath(tooLong.c_str(), nullptr, path, sizeof(path)));
}

}  // namespace
