// The words of captions: a caption file's lines (UTF-8 and nothing else), the date taken as people
// write it, a file's name without its extension.
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "caption_text.h"

namespace {

// Copies the test text into the byte vector ReadCaptionLines takes, byte for byte, so embedded
// zero bytes survive.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A final line end adds no line, but each empty line before, between or after others is kept as an
// empty caption. CRLF ends, a leading byte-order mark and tabs are normalised, and an empty file
// gives no lines at all.
TEST(CaptionFile, LinesAreTakenAsPeopleWriteThem)
{
    const struct {
        const char* What;
        std::string Text;
        std::vector<std::string> Lines;
    } cases[] = {
        {"one line per photograph", "Lake\nHills\n", {"Lake", "Hills"}},
        {"no end to the last line", "Lake\nHills", {"Lake", "Hills"}},
        {"empty lines are photographs without a caption", "\nHills\n\n", {"", "Hills", ""}},
        {"Windows line ends", "Lake\r\nHills\r\n", {"Lake", "Hills"}},
        {"a byte-order mark", "\xEF\xBB\xBFLake\n", {"Lake"}},
        {"a tab is a space", "Lake\tdawn\n", {"Lake dawn"}},
        {"any script", "Nature Tour \xC2\xB7 \xE8\x87\xAA\xE7\x84\xB6\xE3\x81\xAE\xE6\x97\x85\n"
                       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 Peace\n\xF0\x9F\x8C\x84\n",
         {"Nature Tour \xC2\xB7 \xE8\x87\xAA\xE7\x84\xB6\xE3\x81\xAE\xE6\x97\x85",
          "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 Peace", "\xF0\x9F\x8C\x84"}},
        {"an empty file", "", {}},
    };
    // Each case starts with fresh outputs, so no lines or error text carry over between cases.
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        std::string error;
        EXPECT_TRUE(ReadCaptionLines(Bytes(c.Text), &lines, &error)) << c.What << ": " << error;
        EXPECT_EQ(lines, c.Lines) << c.What;
    }
}

// Lines are counted from 1. The error names, in hex, the first byte that breaks UTF-8; for valid
// UTF-8 it names the control character by its code point instead. A carriage return is allowed
// only as part of CRLF.
TEST(CaptionFile, BytesThatAreNotUtf8TextAreRefusedNamingTheLine)
{
    const struct {
        const char* What;
        std::string Text;
        const char* Error;
    } cases[] = {
        {"Latin-1", "Lake\nCaf\xE9\n", "line 2 is not UTF-8 text (byte 0xE9)"},
        {"a stray continuation byte", "\x80", "line 1 is not UTF-8 text (byte 0x80)"},
        {"an overlong form of '/'", "a\nb\n\xC0\xAF", "line 3 is not UTF-8 text (byte 0xC0)"},
        {"a surrogate", "\xED\xA0\x80", "line 1 is not UTF-8 text (byte 0xED)"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "line 1 is not UTF-8 text (byte 0xF4)"},
        {"cut short at the end", "ok\n\xE6\x97", "line 2 is not UTF-8 text (byte 0xE6)"},
        {"UTF-16", std::string("\xFF\xFEL\0a\0", 6), "line 1 is not UTF-8 text (byte 0xFF)"},
        {"a NUL", std::string("a\0b", 3), "line 1 holds the control character U+0000"},
        {"a lone carriage return", "a\rb\n", "line 1 holds the control character U+000D"},
        {"a C1 control", "x\n\xC2\x85", "line 2 holds the control character U+0085"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        std::string error;
        EXPECT_FALSE(ReadCaptionLines(Bytes(c.Text), &lines, &error)) << c.What;
        EXPECT_EQ(error, c.Error) << c.What;
    }
}

// Exif dates are YYYY:MM:DD, optionally followed by a time. They come back as the day without a
// leading zero, the month's name and the year. Leap days follow the Gregorian rule: 2000 has one,
// 1900 and 2023 do not. Unset, blank, impossible, space-padded or dash-separated dates give an
// empty caption.
TEST(DateCaption, TheDateTakenReadsAsPeopleWriteIt)
{
    const struct {
        const char* Exif;
        const char* Caption;
    } cases[] = {
        {"2024:07:14 10:31:07", "14 July 2024"},
        {"2001:01:01 00:00:00", "1 January 2001"},
        {"2024:02:29 23:59:59", "29 February 2024"},
        {"2000:02:29 12:00:00", "29 February 2000"},
        {"1999:12:31", "31 December 1999"},
        // No date: a camera without its clock set, a blank field, impossible days.
        {"0000:00:00 00:00:00", ""},
        {"    :  :     :  :  ", ""},
        {"2023:02:29 12:00:00", ""},
        {"1900:02:29 12:00:00", ""},
        {"2024:13:01 12:00:00", ""},
        {"2024:04:31 12:00:00", ""},
        {"2024: 7:14 10:31:07", ""},
        {"2024-07-14 10:31:07", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateCaption(c.Exif), c.Caption) << c.Exif;
}

// Only the text after the last dot is dropped, and a name that is nothing but an extension is kept
// whole. The g_utf8_validate check holds every result to valid UTF-8, including results built from
// bytes that are not UTF-8.
TEST(NameCaption, TheNameWithoutItsExtensionAndAlwaysText)
{
    const struct {
        std::string Name, Caption;
    } cases[] = {
        {"IMG_0412.HEIC", "IMG_0412"},
        {"Photo (2).jpg", "Photo (2)"},
        {"Lake.at.dawn.jpeg", "Lake.at.dawn"},
        {"no extension", "no extension"},
        {".jpg", ".jpg"},
        {"\xE8\x87\xAA\xE7\x84\xB6.webp", "\xE8\x87\xAA\xE7\x84\xB6"},
        // A name is any bytes: what is not UTF-8 shows as U+FFFD, a control character as a space.
        {"Caf\xE9.jpg", "Caf\xEF\xBF\xBD"},
        {"two\nlines.jpg", "two lines"},
    };
    for (const auto& c : cases) {
        const std::string caption = NameCaption(c.Name);
        EXPECT_EQ(caption, c.Caption) << c.Name;
        EXPECT_TRUE(g_utf8_validate(caption.data(), gssize(caption.size()), nullptr)) << c.Name;
    }
}

}  // namespace
