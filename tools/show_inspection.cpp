/*
 * Prints a show file's size, banner, header fields, title, description and picture table as "Name:
 * value" lines. When asked, it also decodes each referenced picture the way the saver does.
 * InspectShowFile first requires a regular file at least as long as the header. It then prints in
 * file order and walks the table only as far as both PictureCount and the file's length allow.
 * Decoded results are cached per offset, and every refusal goes through Refuse with kDamagedExit.
 */
#include "show_inspection.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "byte_source.h"
#include "jpeg_to_bitmap.h"
#include "little_endian.h"
#include "show_file.h"
#include "show_writer.h"

namespace {

const char kTool[] = "kvinspect";

// One line "kvinspect: message" on the error stream; the exit code of a damaged file.
int Refuse(std::FILE* errors, const std::string& message)
{
    std::fprintf(errors, "%s: %s\n", kTool, message.c_str());
    return kDamagedExit;
}

// The header ends here; a shorter file has no presentation settings.
constexpr uint64_t kSmallestShowFile = kShowTitleOffset;
// Distinct picture offsets decoded at most; a hostile table may name millions.
constexpr size_t kMostDecodes = 4096;

// Text in double quotes: printable ASCII as it is, \" and \\ escaped, every other byte as \xNN.
std::string Quoted(const std::string& text)
{
    // Keeps the output on one line: a newline byte prints as \x0A and a quote as \".
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
            out += escape;
        }
    }
    return out + "\"";
}

bool FileSize(const std::string& path, uint64_t* size, std::string* error)
{
#ifdef _WIN32
    struct _stati64 info;
    const int rc = _stati64(path.c_str(), &info);
#else
    struct stat info;
    const int rc = stat(path.c_str(), &info);
#endif
    if (rc != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Directories and devices are refused, since st_size is taken as the byte count that every
    // later bound is checked against.
    if ((info.st_mode & S_IFMT) != S_IFREG) {
        *error = path + ": not a regular file";
        return false;
    }
    *size = uint64_t(info.st_size);
    return true;
}

// Decodes the stream at `offset` as the saver does, through a bitmap file, and says what came out:
// "WxH", or "undecodable".
std::string DecodePicture(const std::string& showPath, int32_t offset, std::string* error)
{
    std::string bitmapPath;
    // The file is made only to reserve a unique name and is closed at once so ConvertShowPicture
    // can write it by path. An empty return means no such file, which differs from "undecodable".
    std::FILE* bitmap = CreateUniqueFile(TemporaryFolder() + "/kvinspect-", ".bmp", &bitmapPath,
                                         error);
    if (!bitmap)
        return std::string();
    std::fclose(bitmap);
    std::string result = "undecodable";
    if (ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), offset)) {
        FileSource file(bitmapPath.c_str());
        uint8_t header[26];
        // In a bitmap header, after "BM", the width sits at byte 18 and the height at byte 22 as
        // 32-bit values. The height is printed as stored, sign included.
        if (file.Read(header, sizeof header) == sizeof header && header[0] == 'B' &&
            header[1] == 'M')
            result = std::to_string(GetI32(header + 18)) + "x" + std::to_string(GetI32(header + 22));
    }
    // Removed whether or not the conversion succeeded.
    std::remove(bitmapPath.c_str());
    return result;
}

struct Entry {
    int32_t JpegOffset;
    uint32_t Extra;
};

void PrintHeader(std::FILE* out, const ShowHeader& header)
{
    std::fprintf(out, "FaceCount: %d\n", int(header.FaceCount));
    std::fprintf(out, "PictureCount: %ld\n", long(header.PictureCount));
    for (const ShowHeaderByteField& field : kShowHeaderByteFields)
        std::fprintf(out, "%s: %d\n", field.Name, int(header.*field.Member));
}

// A length-prefixed text: its stored length, whether the file holds all of it, and the text as the
// saver reads it.
void PrintText(std::FILE* out, const char* name, ByteSource& file, uint64_t at, uint64_t fileSize,
               const std::string& text)
{
    uint8_t length[2] = {0, 0};
    // The length is read again from the file because ShowTexts holds only the text. For example,
    // at 100 with a stored length of 50 in a 140-byte file, the field would end at 152, so it
    // prints Complete: no.
    const bool haveLength = file.SeekTo(at) && file.Read(length, sizeof length) == sizeof length;
    const uint16_t stored = haveLength ? GetU16(length) : 0;
    std::fprintf(out, "%sLength: %u\n", name, unsigned(stored));
    if (!haveLength || at + 2 + stored > fileSize)
        std::fprintf(out, "%sComplete: no (the file ends inside it)\n", name);
    std::fprintf(out, "%s: %s\n", name, Quoted(text).c_str());
}

}  // namespace

int InspectShowFile(const std::string& path, bool decode, std::FILE* out, std::FILE* errors)
{
    std::string error;
    uint64_t size = 0;
    if (!FileSize(path, &size, &error))
        return Refuse(errors, error);
    if (size < kSmallestShowFile)
        return Refuse(errors, path + ": too short for a show file (" + std::to_string(size) +
                                  " bytes)");
    FileSource file(path.c_str());
    if (!file.IsOpen())
        return Refuse(errors, path + ": " + std::strerror(errno));

    std::fprintf(out, "File: %s\n", path.c_str());
    std::fprintf(out, "FileSize: %llu\n", static_cast<unsigned long long>(size));

    char banner[kBannerTextSize + 1];
    ReadBannerText(file, banner);
    const std::string bannerText(banner);
    std::fprintf(out, "BannerLength: %u\n", unsigned(bannerText.size()));
    // ReadBannerText yields at most kBannerTextSize characters, so a banner of full length had no
    // terminator inside its field.
    std::fprintf(out, "BannerTerminated: %s\n", bannerText.size() < kBannerTextSize ? "yes" : "no");
    std::fprintf(out, "Banner: %s\n", Quoted(bannerText).c_str());

    const ShowContents contents = ReadShowContents(file);
    PrintHeader(out, contents.Header);
    const ShowTexts texts = ReadShowTexts(file);
    PrintText(out, "Title", file, kShowTitleOffset, size, texts.Title);
    // The description begins after the title's two-byte length and its bytes. If this read fails,
    // titleLength stays zero.
    file.SeekTo(kShowTitleOffset);
    uint8_t titleLength[2] = {0, 0};
    file.Read(titleLength, sizeof titleLength);
    PrintText(out, "Description", file, kShowTitleOffset + 2 + GetU16(titleLength), size,
              texts.Description);

    const uint64_t tableOffset = contents.PictureTableOffset;
    const uint64_t entriesInFile = size > tableOffset ? (size - tableOffset) / kPictureEntrySize : 0;
    const int32_t claimed = contents.Header.PictureCount;
    // A claim of 50 with room for 12 lists 12; a negative claim lists none. Both cases print the
    // Note below.
    const uint64_t listed = claimed <= 0 ? 0 : uint64_t(claimed) < entriesInFile ? uint64_t(claimed)
                                                                                  : entriesInFile;
    std::fprintf(out, "PictureTableOffset: %llu\n", static_cast<unsigned long long>(tableOffset));
    std::fprintf(out, "EntriesInFile: %llu\n", static_cast<unsigned long long>(entriesInFile));
    std::fprintf(out, "EntriesListed: %llu\n", static_cast<unsigned long long>(listed));
    if (claimed < 0 || uint64_t(claimed) > listed)
        std::fprintf(out, "Note: PictureCount claims %ld entries; the file holds %llu\n",
                     long(claimed), static_cast<unsigned long long>(entriesInFile));

    // Repeated offsets reuse one decode, and at most kMostDecodes distinct offsets are decoded;
    // the rest show not-checked.
    std::map<int32_t, std::string> pictures;
    for (uint64_t i = 0; i < listed; ++i) {
        uint8_t bytes[kPictureEntrySize];
        file.SeekTo(tableOffset + i * kPictureEntrySize);
        // A short read stops the listing rather than printing a partial entry.
        if (file.Read(bytes, sizeof bytes) != sizeof bytes)
            break;
        const Entry entry = {GetI32(bytes), GetU32(bytes + 4)};
        std::string picture;
        // The bounds test comes before any decode, so ConvertShowPicture is never given an offset
        // of zero, a negative offset or one past the file's end.
        if (entry.JpegOffset == 0) {
            picture = "none";
        } else if (entry.JpegOffset < 0 || uint64_t(entry.JpegOffset) >= size) {
            picture = "outside-file";
        } else if (!decode) {
            picture = "not-checked";
        } else if (pictures.count(entry.JpegOffset)) {
            picture = pictures[entry.JpegOffset];
        } else if (pictures.size() >= kMostDecodes) {
            picture = "not-checked";
        } else {
            picture = DecodePicture(path, entry.JpegOffset, &error);
            // Failing to make the temporary file ends the whole inspection with the damaged-file
            // exit code.
            if (picture.empty())
                return Refuse(errors, "cannot make a temporary bitmap file: " + error);
            pictures[entry.JpegOffset] = picture;
        }
        std::fprintf(out, "Entry %llu: JpegOffset=%ld Extra=0x%08lX Picture=%s\n",
                     static_cast<unsigned long long>(i), long(entry.JpegOffset),
                     static_cast<unsigned long>(entry.Extra), picture.c_str());
    }
    // A failed flush, such as on a full disk, also gives kDamagedExit, so incomplete output is
    // never reported as success.
    return std::fflush(out) == 0 ? 0 : kDamagedExit;
}
