#include "setup_inputs.h"

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <sys/stat.h>

#include <jpeglib.h>

#include "bitmap_file.h"
#include "byte_source.h"
#include "little_endian.h"
#include "show_file.h"
#include "texture_side.h"

namespace {

// Lets a check fail in one statement. Callers may build the message from *error itself, because
// the string is complete before it is assigned.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Windows-1252 bytes 0x80..0x9F and the characters they stand for; 0 where the byte is undefined.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 byte of a character; false when the code page has none.
bool Windows1252Byte(uint32_t character, unsigned char* byte)
{
    // Characters below 0x80 and from 0xA0 to 0xFF have the same value as their byte, so only
    // 0x80..0x9F need a reverse search of the table. For example, U+00E9 gives byte 0xE9, while
    // U+0100 matches nothing and fails.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        *byte = static_cast<unsigned char>(character);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == character) {
            *byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Decodes one UTF-8 character at text[at]; advances `at`. False for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
bool NextUtf8(const std::string& text, size_t* at, uint32_t* character)
{
    // The caller must ensure *at < text.size(). The lead byte gives the length and its payload
    // bits, and each continuation byte (10xxxxxx) adds six more bits; *at moves only on success.
    // For example, C3 A9 gives value 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    const unsigned char first = static_cast<unsigned char>(text[*at]);
    int length;
    uint32_t value;
    if (first < 0x80) {
        *character = first;
        ++*at;
        return true;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        return false;
    }
    // A sequence cut short by the end of the text fails instead of reading past it.
    if (*at + size_t(length) > text.size())
        return false;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[*at + size_t(i)]);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    // kSmallest[length] is the least value that needs that many bytes. A smaller value is an
    // overlong form: C0 80 decodes to 0 and is refused.
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *character = value;
    *at += size_t(length);
    return true;
}

// Copies the original bytes of one character so that an error message can quote it as given.
std::string Utf8Of(const std::string& text, size_t from, size_t to)
{
    return text.substr(from, to - from);
}

// Bytes 0x80..0x9F are not counted, because after conversion they are Windows-1252 characters.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Takes its argument by copy because it cuts and upper-cases it. For example, "com1.txt" becomes
// COM1 and "Con .log" becomes CON. Only ASCII letters are folded, so the superscript bytes survive
// for the digit test.
bool IsDeviceName(std::string base)
{
    // The device is named by what stands before the first dot, trailing spaces ignored.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0))
        return false;
    // Windows reserves COM0 to COM9 and LPT0 to LPT9, and also the superscript digits 1, 2 and 3 of
    // Windows-1252 (0xB9, 0xB2, 0xB3) in that place.
    const unsigned char digit = static_cast<unsigned char>(base[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// The songs are found as juk?????.* among the long and the 8.3 short names of the data folder, so
// <name>.dat must not begin with "juk" in either. A short name is the long one in capitals without
// its spaces and dots (but the extension's), so "Ju.K Box" becomes JUKBOX~1.DAT.
bool StartsLikeASong(const std::string& name)
{
    // Dropping spaces and dots and lower-casing lets one test cover both names in any case. "Ju.K
    // Box" yields j, u, k and matches, while "Ju" yields only "ju".
    std::string letters;
    for (char c : name) {
        if (c == ' ' || c == '.')
            continue;
        letters += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (letters.size() == 3)
            break;
    }
    return letters == "juk";
}

std::string FileError(const std::string& path, int errorNumber)
{
    return path + ": " + std::strerror(errorNumber);
}

// ---- JPEG headers --------------------------------------------------------------------------

struct HeaderErrorManager {
    // Standard must stay the first member. decoder->err points at it, and HeaderErrorExit casts
    // that pointer back to the whole struct to reach RecoveryPoint.
    jpeg_error_mgr Standard;
    jmp_buf RecoveryPoint;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// ReadJpegSize.
void HeaderErrorExit(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<HeaderErrorManager*>(decoder->err)->RecoveryPoint, 1);
}

void QuietMessage(j_common_ptr, int) {}

// Reads the JPEG header of the stream at `offset`; false when the decoder cannot.
bool ReadJpegSize(std::FILE* file, int32_t offset, uint32_t* width, uint32_t* height)
{
    // Seeks first because libjpeg's stdio source reads ahead from wherever the FILE stands, so
    // calls for different offsets may come in any order.
    if (std::fseek(file, long(offset), SEEK_SET) != 0)
        return false;
    jpeg_decompress_struct decoder;
    HeaderErrorManager errors;
    decoder.err = jpeg_std_error(&errors.Standard);
    errors.Standard.error_exit = HeaderErrorExit;
    errors.Standard.emit_message = QuietMessage;
    jpeg_create_decompress(&decoder);
    if (setjmp(errors.RecoveryPoint)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    jpeg_stdio_src(&decoder, file);
    // Only the header is parsed, which is enough for the size; TRUE makes a stream without an
    // image an error.
    jpeg_read_header(&decoder, TRUE);
    *width = decoder.image_width;
    *height = decoder.image_height;
    jpeg_destroy_decompress(&decoder);
    return true;
}

// The saver decodes a picture only as large as its texture needs: for a screen up to this size
// (3840 x 2160, a texture side of at most 4096), and refuses one whose decoded bitmap would still
// be larger than its bitmap loader takes.
constexpr int32_t kLargestScreenWidth = 3840;
constexpr int32_t kLargestScreenHeight = 2160;

// Picks the texture side for the largest screen, then the scale in eighths at which the picture is
// decoded. It then asks RgbPictureFits about the bitmap at that scaled size.
bool SaverDecodes(uint32_t width, uint32_t height)
{
    const int32_t side = TextureSide(int32_t(width), int32_t(height),
                                     WindowTextureLimit(kLargestScreenWidth, kLargestScreenHeight));
    const int eighths = PictureScaleEighths(int32_t(width), int32_t(height), side);
    return RgbPictureFits(uint64_t(ScaledDimension(width, eighths)),
                          uint64_t(ScaledDimension(height, eighths)));
}

// Offset 0 marks an empty entry, and each distinct offset is decoded only once. For a table [0,
// 100, 100], entry 0 is skipped, entry 1 is read, and entry 2 only counts as a picture. At least
// one non-empty entry is required.
bool CheckPictures(std::FILE* file, const std::string& path, uint64_t size, ByteSource& source,
                   uint64_t tableOffset, int32_t count, std::string* error)
{
    std::map<int32_t, bool> checked;
    bool anyPicture = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t offset = ReadJpegOffset(source, tableOffset, uint32_t(i));
        if (offset == 0)
            continue;
        const std::string entry = path + ": picture entry " + std::to_string(i);
        // offset < 0 is tested first, so the cast to uint64_t never sees a negative value.
        if (offset < 0 || uint64_t(offset) >= size)
            return Fail(error, entry + " points outside the file (offset " + std::to_string(offset) + ")");
        anyPicture = true;
        if (checked.count(offset))
            continue;
        uint32_t width = 0, height = 0;
        if (!ReadJpegSize(file, offset, &width, &height))
            return Fail(error, entry + " is not a JPEG picture (offset " + std::to_string(offset) + ")");
        if (!SaverDecodes(width, height))
            return Fail(error, entry + " is " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels, more than the saver decodes (256 MiB as a bitmap at the"
                                   " size a 3840 x 2160 screen needs)");
        checked[offset] = true;
    }
    if (!anyPicture)
        return Fail(error, path + ": the show has no pictures");
    return true;
}

// The size check keeps memcmp inside short buffers, such as a song file with fewer than four
// bytes.
bool StartsWith(const std::vector<unsigned char>& bytes, const char* text)
{
    const size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

}  // namespace

// The error text begins with a verb ("is not", "holds"), so callers put the subject in front of
// it.
bool Utf8ToWindows1252(const std::string& utf8, std::string* ansi, std::string* error)
{
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t start = at;
        uint32_t character = 0;
        if (!NextUtf8(utf8, &at, &character))
            return Fail(error, "is not UTF-8 text");
        unsigned char byte = 0;
        if (!Windows1252Byte(character, &byte))
            return Fail(error, "holds '" + Utf8Of(utf8, start, at) +
                                   "', which the Western code page (Windows-1252) of the saver's paths cannot hold");
        out += char(byte);
    }
    *ansi = out;
    return true;
}

// Bytes 0x80..0x9F with no character become U+FFFD. Every result fits in 16 bits, so two or three
// UTF-8 bytes suffice: 0xE9 gives C3 A9.
std::string Windows1252ToUtf8(const std::string& ansi)
{
    std::string out;
    for (unsigned char byte : ansi) {
        uint32_t character = byte;
        if (byte >= 0x80 && byte < 0xA0)
            character = kWindows1252High[byte - 0x80] ? kWindows1252High[byte - 0x80] : 0xFFFD;
        if (character < 0x80) {
            out += char(character);
        } else if (character < 0x800) {
            out += char(0xC0 | (character >> 6));
            out += char(0x80 | (character & 0x3F));
        } else {
            out += char(0xE0 | (character >> 12));
            out += char(0x80 | ((character >> 6) & 0x3F));
            out += char(0x80 | (character & 0x3F));
        }
    }
    return out;
}

// Each UTF-8 character becomes one byte. A non-empty name therefore stays non-empty, so front()
// and back() are valid, and the length limit counts characters.
bool CheckSaverName(const std::string& utf8, std::string* ansi, std::string* error)
{
    std::string name;
    if (utf8.empty())
        return Fail(error, "the name is empty");
    if (!Utf8ToWindows1252(utf8, &name, error))
        return Fail(error, "the name '" + utf8 + "' " + *error);
    const std::string quoted = "the name '" + utf8 + "'";
    for (unsigned char c : name) {
        if (IsControl(c))
            return Fail(error, quoted + " holds a control character");
        // strchr also matches the terminating zero, but a zero byte was already refused as a
        // control character.
        if (std::strchr("\\/:*?\"<>|", c))
            return Fail(error, quoted + " holds '" + std::string(1, char(c)) + "', which a file name cannot hold");
        if (c == '%')
            return Fail(error, quoted + " holds '%', which the uninstaller's batch file would take for a variable");
    }
    if (name.front() == ' ')
        return Fail(error, quoted + " begins with a space");
    if (name.back() == ' ' || name.back() == '.')
        return Fail(error, quoted + " ends in a space or a dot, which Windows drops from file names");
    if (IsDeviceName(name))
        return Fail(error, quoted + " is a Windows device name");
    if (StartsLikeASong(name))
        return Fail(error, quoted + " begins with 'juk' (also in its 8.3 short name), so the saver would take " +
                               "its show file for a song (juk?????.*)");
    if (name.size() > kLongestSaverName)
        return Fail(error, quoted + " is longer than " + std::to_string(kLongestSaverName) + " characters");
    *ansi = name;
    return true;
}

// Applies the same conversion and control test as CheckSaverName, without the file-name rules.
// Empty text is accepted, and longest counts Windows-1252 bytes.
bool CheckPlainText(const std::string& what, const std::string& utf8, size_t longest,
                    std::string* ansi, std::string* error)
{
    std::string text;
    if (!Utf8ToWindows1252(utf8, &text, error))
        return Fail(error, "the " + what + " '" + utf8 + "' " + *error);
    for (unsigned char c : text)
        if (IsControl(c))
            return Fail(error, "the " + what + " holds a control character");
    if (text.size() > longest)
        return Fail(error, "the " + what + " is longer than " + std::to_string(longest) + " characters");
    *ansi = text;
    return true;
}

bool CheckPackageId(const std::string& id, std::string* error)
{
    if (id.empty() || id.size() > 64)
        return Fail(error, "the package identity must have 1 to 64 characters");
    // Each byte is passed as unsigned char, so std::isalnum gets a valid argument for bytes above
    // 0x7F.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_')
            return Fail(error, "the package identity may hold only ASCII letters, digits, '.', '-' and '_'");
    return true;
}

// The newline keeps publisher "ab" with name "c" apart from "a" with "bc". The result is always 16
// lowercase hex digits, which passes CheckPackageId.
std::string DefaultPackageId(const std::string& publisher, const std::string& name)
{
    // FNV-1a, 64 bits, over "<publisher>\n<name>" (neither holds a control character).
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : publisher + "\n" + name) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool CheckShowFile(const std::string& path, std::string* title, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return Fail(error, FileError(path, errno));
    if (!S_ISREG(info.st_mode))
        return Fail(error, path + ": not a regular file");
    const uint64_t size = uint64_t(info.st_size);
    const uint64_t smallest = kShowTitleOffset + 4;  // header and both text lengths
    if (size < smallest)
        return Fail(error, path + ": too short for a show file (" + std::to_string(size) + " bytes)");

    // The file is opened twice: FileSource feeds ReadShowContents and ReadJpegOffset, while
    // libjpeg needs the FILE. errno is saved before fclose can change it.
    FileSource source(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!source.IsOpen() || !file) {
        const int errorNumber = errno;
        if (file)
            std::fclose(file);
        return Fail(error, FileError(path, errorNumber));
    }
    const ShowContents contents = ReadShowContents(source);
    const ShowHeader& header = contents.Header;
    // One chain keeps the FILE closed on every path. Each test assumes the earlier ones passed:
    // for example, the table bound is computed only once PictureCount is known to lie between 1
    // and kMostShowPictures.
    bool ok = false;
    // A table offset past the end means the text lengths stored in the file reach beyond it.
    if (contents.PictureTableOffset > size)
        Fail(error, path + ": the title or the description runs past the end of the file");
    else if (header.FaceCount != 0 && header.FaceCount != 2 && header.FaceCount != 5 && header.FaceCount != 6)
        Fail(error, path + ": FaceCount " + std::to_string(header.FaceCount) +
                        " is not a book (0), card (2), pyramid (5) or cube (6)");
    else if (header.DistanceIndex < 0 || header.DistanceIndex > 3)
        Fail(error, path + ": DistanceIndex " + std::to_string(header.DistanceIndex) + " is not 0 to 3");
    else if (header.PictureCount < 1)
        Fail(error, path + ": the picture table is empty (PictureCount " + std::to_string(header.PictureCount) + ")");
    else if (header.PictureCount > kMostShowPictures)
        Fail(error, path + ": " + std::to_string(header.PictureCount) + " pictures; the saver shows at most " +
                        std::to_string(kMostShowPictures));
    else if (contents.PictureTableOffset + uint64_t(header.PictureCount) * kPictureEntrySize > size)
        Fail(error, path + ": the picture table runs past the end of the file");
    else
        ok = CheckPictures(file, path, size, source, contents.PictureTableOffset, header.PictureCount, error);
    std::fclose(file);
    if (ok)
        *title = contents.Title;
    return ok;
}

bool CheckSong(const std::string& path, std::string* extension, std::string* error)
{
    // The extension is taken from the last path component only. In "music.d/song" the dot comes
    // before the slash, so there is no extension and the file is refused.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? std::string()
                          : path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    SongKind kind;
    if (ext == "wav")
        kind = SongKind::Wave;
    else if (ext == "mp3")
        kind = SongKind::Mpeg;
    else if (ext == "mid")
        kind = SongKind::Midi;
    else
        return Fail(error, path + ": not a song (.wav, .mp3 or .mid)");

    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return Fail(error, FileError(path, errno));
    if (!S_ISREG(info.st_mode))
        return Fail(error, path + ": not a regular file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, FileError(path, errno));
    // Up to 12 bytes are enough for the WAVE tag at bytes 8..11. The vector shrinks to what was
    // read, so shorter files compare correctly.
    std::vector<unsigned char> head(12);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);

    bool recognised = false;
    switch (kind) {
    case SongKind::Wave:
        recognised = StartsWith(head, "RIFF") && head.size() >= 12 && std::memcmp(&head[8], "WAVE", 4) == 0;
        break;
    case SongKind::Mpeg:
        // An MP3 begins with an ID3 tag or with a frame sync: 0xFF followed by a byte whose top
        // three bits are set.
        recognised = StartsWith(head, "ID3") || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
        break;
    case SongKind::Midi:
        recognised = StartsWith(head, "MThd");
        break;
    }
    if (!recognised)
        return Fail(error, path + ": not a ." + ext + " file (its first bytes are not those of one)");
    *extension = ext;
    return true;
}

// Counts from 1 with at least five digits, so index 0 with "mp3" gives juk00001.mp3.
std::string InstalledSongName(size_t index, const std::string& extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "juk%05u.", unsigned(index + 1));
    return name + extension;
}

// Checks the MZ mark and follows the offset at byte 60 to the PE signature. The two bytes after
// that signature are returned as the machine type.
bool ReadProgramMachine(const std::string& path, uint16_t* machine, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, FileError(path, errno));
    uint8_t dos[64] = {};
    uint8_t pe[6] = {};
    bool ok = std::fread(dos, 1, sizeof dos, file) == sizeof dos && dos[0] == 'M' && dos[1] == 'Z';
    if (ok) {
        const uint32_t peOffset = GetU32(dos + 60);
        ok = std::fseek(file, long(peOffset), SEEK_SET) == 0 && std::fread(pe, 1, sizeof pe, file) == sizeof pe &&
             std::memcmp(pe, "PE\0\0", 4) == 0;
    }
    std::fclose(file);
    if (!ok)
        return Fail(error, path + ": not a Windows program");
    *machine = GetU16(pe + 4);
    return true;
}
