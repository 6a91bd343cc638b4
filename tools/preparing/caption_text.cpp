/*
 * Turns bytes and EXIF text into caption strings. ReadCaptionLines splits a caption file into
 * checked UTF-8 lines, DateCaption writes an EXIF timestamp as a date, NameCaption cleans a file's
 * stem, and Utf8Prefix shortens text without splitting a character. All of them share
 * Utf8CharacterAt: the reader fails on a sequence it rejects, while the name cleaner puts U+FFFD
 * in its place.
 */
#include "caption_text.h"

#include <cstdio>

namespace {

// The length of the UTF-8 character at `at` (1 to 4) and its code point, or 0 when the bytes there
// are not one UTF-8 allows.
size_t Utf8CharacterAt(const uint8_t* text, size_t size, size_t at, uint32_t* codePoint)
{
    // The lead byte sets the length and the least code point that length may carry, so an overlong
    // form fails the check below: C0 80 decodes to 0, which is under 0x80.
    const uint8_t lead = text[at];
    size_t length;
    uint32_t value, least;
    if (lead < 0x80)
        length = 1, value = lead, least = 0;
    else if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07, least = 0x10000;
    else
        return 0;
    // Callers keep at < size; a sequence cut short by the end of the text returns 0 here.
    if (size - at < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((text[at + k] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (text[at + k] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

// C0 and C1 controls and DEL: nothing a caption shows.
bool IsControl(uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool ReadCaptionLines(const std::vector<uint8_t>& bytes, std::vector<std::string>* lines,
                      std::string* error)
{
    lines->clear();
    const uint8_t* text = bytes.data();
    const size_t size = bytes.size();
    // A leading byte-order mark is skipped and never reaches a caption.
    size_t at = size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF ? 3 : 0;
    std::string line;
    while (at < size) {
        // A lone carriage return is not a line end: it falls through and is refused as a control
        // character.
        if (text[at] == '\n' || (text[at] == '\r' && at + 1 < size && text[at + 1] == '\n')) {
            at += text[at] == '\r' ? 2 : 1;
            lines->push_back(line);
            line.clear();
            continue;
        }
        uint32_t c = 0;
        const size_t length = Utf8CharacterAt(text, size, at, &c);
        char where[96];
        if (length == 0) {
            // lines->size() + 1 is the 1-based number of the current line, since every finished
            // line has already been pushed.
            std::snprintf(where, sizeof where, "line %zu is not UTF-8 text (byte 0x%02X)",
                          lines->size() + 1, unsigned(text[at]));
            *error = where;
            return false;
        }
        if (IsControl(c) && c != '\t') {
            std::snprintf(where, sizeof where, "line %zu holds the control character U+%04X",
                          lines->size() + 1, unsigned(c));
            *error = where;
            return false;
        }
        if (c == '\t')
            line += ' ';
        else
            line.append(reinterpret_cast<const char*>(text + at), length);
        at += length;
    }
    // A final line end adds no empty caption: "a\n" gives one line, while "a\n\n" gives "a" and
    // then an empty one.
    if (!line.empty())
        lines->push_back(line);
    return true;
}

std::string DateCaption(const std::string& exifTakenAt)
{
    static const char* const kMonths[] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
    // "YYYY:MM:DD", digits where digits belong.
    if (exifTakenAt.size() < 10 || exifTakenAt[4] != ':' || exifTakenAt[7] != ':')
        return "";
    // Reads `count` digits from `from`; "0000:00:00" passes here and is refused below, because
    // month 0 is out of range.
    auto number = [&](size_t from, size_t count, int* value) {
        *value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (exifTakenAt[i] < '0' || exifTakenAt[i] > '9')
                return false;
            *value = *value * 10 + (exifTakenAt[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!number(0, 4, &year) || !number(5, 2, &month) || !number(8, 2, &day))
        return "";
    // The Gregorian rule makes 1900 a common year and 2000 a leap year, so "1900:02:29" gives an
    // empty caption.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return "";
    return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

std::string NameCaption(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    // A dot at index 0 keeps a name such as ".hidden" whole rather than leaving an empty stem.
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(stem.data());
    std::string caption;
    for (size_t at = 0; at < stem.size();) {
        uint32_t c = 0;
        const size_t length = Utf8CharacterAt(text, stem.size(), at, &c);
        if (length == 0)
            caption += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
        else if (IsControl(c))
            caption += ' ';
        else
            caption.append(stem, at, length);
        // A bad byte moves on by one, so each such byte becomes one U+FFFD.
        at += length == 0 ? 1 : length;
    }
    return caption;
}

std::string Utf8Prefix(const std::string& text, size_t most)
{
    if (text.size() <= most)
        return text;
    size_t n = most;
    // This steps back over continuation bytes so the cut lands on a lead byte: "é" (C3 A9) with
    // most 1 gives an empty text. text[n] exists because size > most.
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}
