// Writes the seed corpora of the harnesses, made with the show tools' own library (the show writer
// and the test-picture maker) and the saver's own converter: show files, JPEG streams, bitmap files
// of each kind the loader reads, install logs, command lines, platform answers and photographs.
//   fuzz_seeds FOLDER       writes FOLDER/<harness>/<name> for every harness
#include <lcms2.h>
#include <png.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "jpeg_to_bitmap.h"
#include "little_endian.h"
#include "photo_tagging.h"
#include "show_writer.h"
#include "test_picture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The folder named on the command line; main sets it before any writer runs, and every seed file
// and each temporary file of Converted lies under it.
std::string Root;
// Counts the writes, pictures, shows and conversions that failed; each failure is reported and the
// run goes on, so one bad seed never stops the others, and main then returns 1.
int Failures = 0;

// Makes one level of folder per call, so Root must already exist, which main ensures; a failed
// open or a short write counts as a failure, and an opened file is closed either way.
void Write(const std::string& harness, const std::string& name, const Bytes& bytes)
{
    const std::string folder = Root + "/" + harness;
    // The result is not checked: every call after the first for a harness finds the folder already
    // there.
    mkdir(folder.c_str(), 0755);
    std::FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    // An empty seed writes zero bytes, matches its size of zero and is not counted as a failure.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
        ++Failures;
    }
    if (file)
        std::fclose(file);
}

// The string's bytes without a terminating zero.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A failed picture comes back empty but is still kept, so every later index into the pictures
// still names the spec it was made from.
Bytes Picture(const TestPictureSpec& spec)
{
    std::string error;
    Bytes jpeg = MakeTestJpeg(spec, &error);
    if (jpeg.empty()) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        ++Failures;
    }
    return jpeg;
}

// Small pictures of every kind the decoder meets: sizes that need row padding, progressive,
// grayscale and four-colour streams, low and high quality, densities.
std::vector<Bytes> Pictures()
{
    // Fields left unset keep the spec's defaults.
    std::vector<TestPictureSpec> specs(9);
    specs[0].Width = 1, specs[0].Height = 1;
    specs[1].Width = 3, specs[1].Height = 2, specs[1].Pattern = TestPattern::Quadrants;
    specs[2].Width = 17, specs[2].Height = 9, specs[2].Progressive = true;
    specs[3].Width = 16, specs[3].Height = 16, specs[3].Grayscale = true;
    specs[4].Width = 8, specs[4].Height = 8, specs[4].Cmyk = true;
    specs[5].Width = 33, specs[5].Height = 20, specs[5].Quality = 10, specs[5].Pattern = TestPattern::Gradient;
    specs[6].Width = 20, specs[6].Height = 31, specs[6].Quality = 100, specs[6].DensityUnit = 2;
    specs[7].Width = 24, specs[7].Height = 16, specs[7].Progressive = true, specs[7].Grayscale = true;
    specs[8].Width = 64, specs[8].Height = 48, specs[8].Index = 5;
    std::vector<Bytes> pictures;
    for (const TestPictureSpec& spec : specs)
        pictures.push_back(Picture(spec));
    return pictures;
}

// Show files of each layout, as the harnesses see them: from the banner on, or from the header on.
std::vector<Bytes> Shows(const std::vector<Bytes>& pictures)
{
    std::vector<ShowSpec> specs;
    // Five entries cycle through the three streams (0, 1, 2, 0, 1), and the third field repeats
    // the index in every byte: entry 2 gets 0x02020202.
    ShowSpec book;
    book.Banner = "Sunsets - a banner line";
    book.Title = "Sunsets";
    book.Description = "Twelve sunsets over the sea.\r\nPress a key to end.";
    book.Header.TurnStep = -3;
    book.Header.PauseSeconds = 1;
    book.Streams = {pictures[0], pictures[1], pictures[2]};
    for (int i = 0; i < 5; ++i)
        book.Entries.push_back({i % 3, 0, uint32_t(i) * 0x01010101u});
    specs.push_back(book);

    // A copy of the book that changes only header flags, the turn step and the banner.
    ShowSpec cover = book;
    cover.Header.CoverFirst = 1;
    cover.Header.KeepOrder = 1;
    cover.Header.TurnStep = 7;
    cover.Banner.assign(kBannerTextSize, 'B');     // no terminating zero in the file
    specs.push_back(cover);

    // With -1 at every fourth entry, a five-face solid gets streams 0, 1, 2, -1, 1 and a six-face
    // one 0, 1, 2, -1, 1, 2; the two-face solid has no empty face.
    const int8_t faces[] = {2, 5, 6};
    for (int8_t count : faces) {
        ShowSpec solid;
        solid.Header.FaceCount = count;
        solid.Header.OrbitCopies = 2;
        solid.Header.OrbitMain = 1;
        solid.Header.OrbitStep = 3;
        solid.Header.SpinStepX = 1, solid.Header.SpinStepY = -2, solid.Header.SpinStepZ = 4;
        solid.Header.DistanceIndex = 3;
        // A title of 300 characters.
        solid.Title = std::string(300, 'T');
        solid.Streams = {pictures[3], pictures[4], pictures[5]};
        for (int i = 0; i < count; ++i)
            solid.Entries.push_back({i % 4 == 3 ? -1 : i % 3, 0, 0});   // -1: no picture
        specs.push_back(solid);
    }

    // A declared picture count far above the four entries given, with entries that have no picture
    // but a non-zero second field, one of them negative.
    ShowSpec odd;
    odd.Header.PictureCount = 70000;
    odd.ForcePictureCount = true;
    odd.Description.assign(600, 'd');
    odd.Streams = {pictures[6]};
    odd.Entries = {{0, 0, 0}, {-1, 5655, 0}, {-1, -4, 0}, {0, 0, 0}};
    specs.push_back(odd);

    // The book cut off at 5700 bytes.
    ShowSpec cut = book;
    cut.TruncateAt = 5700;
    specs.push_back(cut);

    std::vector<Bytes> shows;
    for (const ShowSpec& spec : specs) {
        std::string error;
        Bytes show = BuildShowFile(spec, &error);
        // A failed show is skipped, so the seed names in WriteShowSeeds count only the shows that
        // were built.
        if (show.empty()) {
            std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
            ++Failures;
            continue;
        }
        shows.push_back(show);
    }
    return shows;
}

// The bitmap file the saver's converter writes for a picture.
Bytes Converted(const Bytes& jpeg)
{
    // The picture goes through files because the converter works from a path to a path; both files
    // are removed afterwards, whether or not the conversion worked.
    const std::string show = Root + "/.picture.dat", bitmap = Root + "/.picture.bmp";
    std::FILE* file = std::fopen(show.c_str(), "wb");
    if (file) {
        std::fwrite(jpeg.data(), 1, jpeg.size(), file);
        std::fclose(file);
    }
    Bytes bytes;
    // The bitmap is read only when the converter reports success and its file opens.
    if (ConvertShowPicture(show.c_str(), bitmap.c_str(), 0) && (file = std::fopen(bitmap.c_str(), "rb"))) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes.push_back(uint8_t(c));
        std::fclose(file);
    }
    std::remove(show.c_str());
    std::remove(bitmap.c_str());
    // Any failure along the way leaves the bytes empty and is counted here.
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz_seeds: the converter made no bitmap\n");
        ++Failures;
    }
    return bytes;
}

// A bitmap of another kind: `header` bytes of header (12 or 40) for width x height at `bits` per
// pixel, a colour table of `colours` entries (with the masks for compression 3), rows of numbered
// bytes; with or without the file header.
Bytes OtherBitmap(uint32_t header, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                  uint32_t colours, bool fileHeader)
{
    // A 12-byte core header has 3-byte colour entries; a 40-byte header has 4-byte ones.
    const uint32_t entry = header == 12 ? 3 : 4;
    // Compression 3 adds 12 bytes for its three masks after the colour entries.
    const uint32_t table = colours * entry + (compression == 3 ? 12 : 0);
    const uint32_t rows = uint32_t(height < 0 ? -height : height);
    // Each row is rounded up to whole 4-byte words: core4, 5 pixels at 4 bits, gives (20 + 31) /
    // 32 * 4 = 4 bytes a row, 12 bytes for its 3 rows.
    const uint32_t image = (uint32_t(bits) * uint32_t(width) + 31) / 32 * 4 * rows;
    Bytes bytes(fileHeader ? 14 : 0, 0);
    if (fileHeader) {
        bytes[0] = 'B', bytes[1] = 'M';
        // The file size at offset 2 and, at offset 10, where the pixel rows begin.
        PutU32(&bytes[2], 14 + header + table + image);
        PutU32(&bytes[10], 14 + header + table);
    }
    const size_t at = bytes.size();
    bytes.resize(at + header, 0);
    PutU32(&bytes[at], header);
    if (header == 12) {
        // The core header holds width and height as 16-bit fields.
        PutU16(&bytes[at + 4], uint16_t(width));
        PutU16(&bytes[at + 6], uint16_t(height));
        PutU16(&bytes[at + 8], 1);
        PutU16(&bytes[at + 10], bits);
    } else {
        PutU32(&bytes[at + 4], uint32_t(width));
        PutU32(&bytes[at + 8], uint32_t(height));
        PutU16(&bytes[at + 12], 1);
        PutU16(&bytes[at + 14], bits);
        PutU32(&bytes[at + 16], compression);
        // Colours used is 0 when the table is full for the bit count (256 for 8 bits) and the
        // count itself otherwise, so palette8-16 declares 16.
        PutU32(&bytes[at + 32], bits <= 8 && colours == (1u << bits) ? 0 : colours);
    }
    // Every byte after the header, masks included, is i * 7 + 1 taken to a byte: 1, 8, 15, and so
    // on.
    for (uint32_t i = 0; i < table + image; ++i)
        bytes.push_back(uint8_t(i * 7 + 1));
    return bytes;
}

// Takes the bytes by value and returns them with the tail appended.
Bytes WithTail(Bytes bytes, const Bytes& tail)
{
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// A string as FuzzedDataProvider::ConsumeRandomLengthString reads it: a backslash written twice,
// and a backslash with another byte behind it to end it.
std::string Provided(const std::string& text)
{
    // Doubling each backslash and ending with a backslash pair lets the provider read the whole
    // text back and stop just after it: two parts become two strings.
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\\e";
}

void WriteShowSeeds(const std::vector<Bytes>& shows)
{
    // Appended after the copy taken from the header on.
    const Bytes sceneControls = {0x10, 0x27, 0x00, 0x00, 0x40, 0x03, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x01, 0x05, 0x00, 0x9c};
    for (size_t i = 0; i < shows.size(); ++i) {
        const Bytes& show = shows[i];
        // The offsets are clamped so that a show shorter than the banner or header offset gives an
        // empty seed rather than an iterator past its end.
        const Bytes fromBanner(show.begin() + std::min<size_t>(show.size(), kBannerTextOffset), show.end());
        const Bytes fromHeader(show.begin() + std::min<size_t>(show.size(), kShowHeaderOffset), show.end());
        // The show-file and inspector harnesses get the same bytes.
        Write("show_file", "show" + std::to_string(i), fromBanner);
        Write("inspector", "show" + std::to_string(i), fromBanner);
        Write("scene", "show" + std::to_string(i), WithTail(fromHeader, sceneControls));
    }
}

void WriteBitmapSeeds(const std::vector<Bytes>& pictures)
{
    const Bytes limit = {0x00, 0x40, 0x00, 0x00};   // GL_MAX_TEXTURE_SIZE 16384
    for (size_t i = 0; i < pictures.size(); ++i) {
        Write("jpeg", "picture" + std::to_string(i), pictures[i]);
        // Only the first four pictures go through the converter, each conversion writing and
        // removing its own temporary files.
        if (i < 4)
            Write("bitmap", "converted" + std::to_string(i), WithTail(Converted(pictures[i]), limit));
    }
    struct Kind {
        const char* Name;
        uint32_t Header;
        int32_t Width, Height;
        uint16_t Bits;
        uint32_t Compression, Colours;
        bool FileHeader;
    };
    // Core and info headers, palettes full and partial, bit fields, 32-bit, a picture without a
    // file header, a top-down one (negative height) and a run-length one.
    const Kind kinds[] = {
        {"core4", 12, 5, 3, 4, 0, 16, true},           {"core1", 12, 9, 2, 1, 0, 2, true},
        {"palette8", 40, 3, 3, 8, 0, 256, true},       {"palette8-16", 40, 4, 2, 8, 0, 16, true},
        {"bitfields16", 40, 3, 2, 16, 3, 0, true},     {"rgb32", 40, 2, 2, 32, 0, 0, true},
        {"packed24", 40, 3, 2, 24, 0, 0, false},       {"topdown24", 40, 2, -3, 24, 0, 0, true},
        {"rle8", 40, 4, 4, 8, 1, 256, true},
    };
    for (const Kind& k : kinds)
        Write("bitmap", k.Name,
              WithTail(OtherBitmap(k.Header, k.Width, k.Height, k.Bits, k.Compression, k.Colours, k.FileHeader),
                       limit));
}

// The third log has a 300-character name and no line end after its last line.
void WriteTextSeeds()
{
    // Install logs: the control bytes at the end choose the code page and the line buffer.
    const std::string logs[] = {
        "C:\\Program Files\\Sunset Beach\\Sunset Beach.scr\r\nC:\\Program Files\\Sunset Beach\\Sunset Beach.dat\r\n"
        "C:\\Program Files\\Sunset Beach\\juk00001.wav\r\n",
        "C:\\Savers\\My.Best.Saver.scr\n\nC:\\Savers\\a\tb.dat\n",
        "C:\\" + std::string(300, 'n') + ".scr\r\nC:\\x.dat",
        "C:\\\x83\x5C\\\x83\x5C.scr\r\nC:\\100% %TEMP%\\u.exe\r\n",
    };
    int i = 0;
    for (const std::string& log : logs)
        Write("install_log", "log" + std::to_string(i++), WithTail(Text(log), {0x01, 0x01}));

    // Quoted and plain names, both switch signs, a colon before the handle, a handle wider than 32
    // bits, a quote never closed and an empty line.
    const std::string commandLines[] = {
        "\"C:\\Program Files\\Sunset Beach.scr\" /s",
        "C:\\SUNSET~1.SCR /p 1234",
        "\"C:\\Savers\\x.scr\" /c:65608",
        "x.scr -a 77",
        "x.scr  /L 4294967297",
        "\"unterminated /s",
        "C:\\\x83\x5C.scr /S",
        "uninstall.exe --x /silent",
        "",
    };
    i = 0;
    for (const std::string& line : commandLines)
        Write("command_line", "line" + std::to_string(i++), WithTail(Text(line), {0x01, 0x00}));

    // Platform answers, titles and song names, then (read from the end) the answers' flags.
    const std::string answers[][7] = {
        {"C:\\Program Files\\Savers\\My Saver.scr", "C:\\ProgramData", "C:\\Windows", "My Saver.scr",
         "C:\\Program Files\\Savers", "Sunsets", "juk_0001.mp3"},
        {"C:\\S\\a.b.c.scr", "", "C:\\", "a.b.c.scr", "D:\\Install\\", std::string(300, 't'), "jukA0001.wav"},
        {"saver", "", "", "noext", "", "", ""},
    };
    // Each set's seven answers are joined as the provider reads them; shortForm alternates 0, 1, 0
    // across the sets.
    for (size_t set = 0; set < std::size(answers); ++set) {
        std::string front;
        for (const std::string& answer : answers[set])
            front += Provided(answer);
        const uint8_t shortForm = uint8_t(set % 2);
        Write("names", "answers" + std::to_string(set),
              WithTail(Text(front), {0x40, 0x01, 0x00, 0x00, shortForm, 0x5a, 1, 1, 1, 1, 1}));
    }
}

}  // namespace

// A Display P3 profile, as phones embed it.
Bytes DisplayP3Profile()
{
    // The three channels share the one parametric curve built from the values named srgb.
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // The first save, with no buffer, only reports the size the second one needs.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// kvprepare's photographs: the first byte chooses fit and style; JPEGs tagged as a camera tags
// them, one with a wide-gamut profile, a PNG with transparency and a WebP.
void WritePhotoSeeds(const std::vector<Bytes>& pictures)
{
    for (size_t i = 0; i < pictures.size(); ++i) {
        // The second argument cycles 1 to 8, so the ninth picture takes 1 again; when tagging
        // gives nothing the untagged picture is used.
        const Bytes tagged = WithExif(pictures[i], int(i % 8) + 1, "2024:07:01 12:00:00");
        Write("photo", "jpeg" + std::to_string(i), WithTail(Bytes{uint8_t(i)}, tagged.empty() ? pictures[i] : tagged));
    }
    // The picture must hold more than its two start-of-image bytes, which are replaced below.
    if (!pictures.empty() && pictures[0].size() > 2) {
        const Bytes icc = DisplayP3Profile();
        // The segment length counts its own two bytes, the 12 name bytes and the two chunk bytes,
        // then the profile.
        const size_t length = 2 + 14 + icc.size();
        Bytes wide = {0xFF, 0xD8, 0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)};
        // The 12 bytes include the name's terminating zero, which the segment carries.
        const char name[12] = "ICC_PROFILE";
        wide.insert(wide.end(), name, name + 12);
        // Chunk 1 of 1: the whole profile in one segment.
        wide.insert(wide.end(), {1, 1});
        wide.insert(wide.end(), icc.begin(), icc.end());
        // The rest of the first picture, after its own start-of-image marker.
        wide.insert(wide.end(), pictures[0].begin() + 2, pictures[0].end());
        Write("photo", "jpeg-display-p3", WithTail(Bytes{0}, wide));
    }
    // A 16 x 12 RGBA image whose left half is opaque and right half fully transparent.
    Bytes rgba;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 16), uint8_t(y * 20), 90, uint8_t(x < 8 ? 255 : 0)});
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 16;
    png.height = 12;
    png.format = PNG_FORMAT_RGBA;
    // When the write fails, no PNG seed is written and no failure is counted.
    Bytes encoded(4096);
    png_alloc_size_t pngSize = encoded.size();
    if (png_image_write_to_memory(&png, encoded.data(), &pngSize, 0, rgba.data(), 0, nullptr)) {
        encoded.resize(pngSize);
        Write("photo", "png", WithTail(Bytes{1}, encoded));
    }
    uint8_t* webp = nullptr;
    // Rows of 16 * 4 bytes, at quality 80; a size of 0 writes no WebP seed.
    const size_t webpSize = WebPEncodeRGBA(rgba.data(), 16, 12, 16 * 4, 80, &webp);
    if (webpSize > 0)
        Write("photo", "webp", WithTail(Bytes{2}, Bytes(webp, webp + webpSize)));
    WebPFree(webp);
}

// kvprepare's caption files: scripts, line ends, a byte-order mark; one not UTF-8.
void WriteCaptionSeeds()
{
    // Plain lines with an empty one, a byte-order mark with CRLF ends and a tab, a line of digits
    // and colons, a file name, and bytes that are not UTF-8.
    const char* const files[] = {
        "Lake\nHills\n\nSea",
        ("\xEF\xBB\xBFNature Tour \xC2\xB7 \xE8\x87\xAA\xE7\x84\xB6\xE3\x81\xAE\xE6\x97\x85\r\n"
         "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\tPeace\r\n"),
        "2024:07:14 10:31:07",
        "IMG_0412.HEIC",
        "Caf\xE9\n",
    };
    int n = 0;
    for (const char* text : files)
        Write("caption_text", "file" + std::to_string(n++), Bytes(text, text + std::strlen(text)));
}

// Pictures are made first because the show, bitmap and photo seeds are built from them.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    Root = argv[1];
    // Made here so that Write, which makes only the harness level, can create its folders.
    mkdir(Root.c_str(), 0755);
    const std::vector<Bytes> pictures = Pictures();
    WriteShowSeeds(Shows(pictures));
    WriteBitmapSeeds(pictures);
    WriteTextSeeds();
    WritePhotoSeeds(pictures);
    WriteCaptionSeeds();
    // Returns 1 when any seed failed, even though all the others were still written.
    return Failures == 0 ? 0 : 1;
}
