// Photographs read as the colours they mean: wide-gamut profiles of every format converted to
// sRGB, sRGB left alone (and lossless), PNG and TIFF transparency and bit depth read right; damaged
// or lying files refused before they cost memory; the memory budget. Profiles are made here with
// LittleCMS, and the expected colours come from its floating-point conversion.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "photo_fixtures.h"
#include "photo_colour.h"
#include "photo_preparing.h"
#include "test_files.h"

namespace {

using Colour = std::array<int, 3>;

// A 64 x 48 picture of four flat patches: top-left, top-right, bottom-left, bottom-right.
std::vector<uint8_t> Patches(const Colour (&c)[4], int channels = 3, int alpha = 255)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const Colour& p = c[(y >= 24) * 2 + (x >= 32)];
            for (int k = 0; k < 3; ++k)
                pixels.push_back(uint8_t(p[size_t(k)]));
            if (channels == 4)
                pixels.push_back(uint8_t(alpha));
        }
    return pixels;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& rgb, int width = 64, int height = 48)
{
    tjhandle tj = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &buffer, &size, TJSAMP_444, 98, 0);
    std::vector<uint8_t> out(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(tj);
    return out;
}

Colour At(const RgbImage& image, int x, int y)
{
    const uint8_t* p = image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

std::string Show(const Colour& c)
{
    return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
}

int Distance(const Colour& a, const Colour& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// ---- Profiles

cmsToneCurve* SrgbTransfer()
{
    const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

std::vector<uint8_t> Saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Display P3 (phones): DCI-P3 primaries, D65, sRGB's curve. Adobe RGB (1998): gamma 2.2.
std::vector<uint8_t> DisplayP3()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    cmsToneCurve* curve = SrgbTransfer();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::vector<uint8_t> bytes = Saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

std::vector<uint8_t> AdobeRgb()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::vector<uint8_t> bytes = Saved(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

std::vector<uint8_t> Srgb()
{
    return Saved(cmsCreate_sRGBProfile());
}

// The colour a colour-managed viewer shows for `c` of `profile` (RGB levels, or CMYK inks of 0
// to 255 with `cmyk`).
Colour Managed(const std::vector<uint8_t>& profile, const std::array<int, 4>& c, bool cmyk = false)
{
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, cmyk ? TYPE_CMYK_DBL : TYPE_RGB_DBL, out, TYPE_RGB_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    // LittleCMS's CMYK doubles are percentages of ink.
    const double scale = cmyk ? 100.0 / 255 : 1.0 / 255;
    const double from[4] = {c[0] * scale, c[1] * scale, c[2] * scale, c[3] * scale};
    // A profile that makes no transform gives no colour, which no patch is near.
    double to[3] = {0, 0, 0};
    const bool made = t != nullptr;
    if (made)
        cmsDoTransform(t, from, to, 1);
    if (made)
        cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    Colour result;
    for (int k = 0; k < 3; ++k)
        result[size_t(k)] = !made ? -999 : int(std::lround(std::clamp(to[k], 0.0, 1.0) * 255));
    return result;
}

// The profile in APP2 segments right after the start marker, split as encoders do.
std::vector<uint8_t> WithIcc(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& icc,
                             size_t part = 65519)
{
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const size_t count = (icc.size() + part - 1) / part;
    for (size_t n = 0; n < count; ++n) {
        const size_t from = n * part, size = std::min(part, icc.size() - from);
        const size_t length = 2 + 12 + 2 + size;
        out.insert(out.end(), {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)});
        const char name[12] = "ICC_PROFILE";
        out.insert(out.end(), name, name + 12);
        out.insert(out.end(), {uint8_t(n + 1), uint8_t(count)});
        out.insert(out.end(), icc.begin() + long(from), icc.begin() + long(from + size));
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

std::vector<uint8_t> Png(const std::vector<uint8_t>& pixels, int channels, int depth,
                         const std::vector<uint8_t>& icc = {}, double gamma = 0)
{
    ScratchFolder folder;
    const std::string path = folder.Path("p.png");
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 64, 48, depth, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!icc.empty())
        png_set_iCCP(png, info, "wide", 0, icc.data(), png_uint_32(icc.size()));
    if (gamma > 0)
        png_set_gAMA(png, info, gamma);
    png_write_info(png, info);
    // 16 bits: each 8-bit value v stored as v * 257, big-endian.
    const size_t row = size_t(64) * size_t(channels) * size_t(depth / 8);
    std::vector<uint8_t> line(row);
    for (int y = 0; y < 48; ++y) {
        const uint8_t* in = pixels.data() + size_t(y) * 64 * size_t(channels);
        for (size_t i = 0; i < size_t(64 * channels); ++i) {
            if (depth == 16)
                line[2 * i] = line[2 * i + 1] = in[i];
            else
                line[i] = in[i];
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ReadFileBytes(path);
}

std::vector<uint8_t> Tiff(const std::vector<uint8_t>& pixels, uint16_t extra,
                          const std::vector<uint8_t>& icc = {})
{
    TiffSpec spec;
    spec.Extra = extra;
    spec.Icc = icc;
    return MakeTestTiff(pixels.data(), spec);
}

PreparedPhoto Prepare(const std::vector<uint8_t>& file, std::string* error = nullptr,
                      MemoryBudget* budget = nullptr, int maxSide = 4096)
{
    PrepareOptions options;
    options.Fit = FitMode::Stretch;
    options.Budget = budget;
    options.MaxSide = maxSide;
    PreparedPhoto prepared;
    std::string why;
    const bool ok = PreparePhoto(file, options, &prepared, &why);
    if (error)
        *error = ok ? "" : why;
    else
        EXPECT_TRUE(ok) << why;
    return prepared;
}

void ExpectPatches(const PreparedPhoto& prepared, const Colour (&want)[4], int tolerance,
                   const std::string& what)
{
    const RgbImage image = DecodeJpeg(prepared.Jpeg);
    ASSERT_EQ(image.Width, 64) << what;
    ASSERT_EQ(image.Height, 48) << what;
    const int xs[2] = {16, 48}, ys[2] = {12, 36};
    for (int q = 0; q < 4; ++q) {
        const Colour got = At(image, xs[q % 2], ys[q / 2]);
        EXPECT_LE(Distance(got, want[q]), tolerance)
            << what << ": patch " << q << " is " << Show(got) << ", a colour-managed viewer shows "
            << Show(want[q]);
    }
}

// Saturated reds, greens and a sky blue well inside the wide gamuts, and a mid grey.
const Colour kWide[4] = {{{200, 60, 40}}, {{70, 180, 80}}, {{60, 120, 200}}, {{128, 128, 128}}};

TEST(PhotoColour, WideGamutPicturesOfEveryFormatComeOutInSrgb)
{
    const std::vector<uint8_t> p3 = DisplayP3(), adobe = AdobeRgb();
    const std::vector<uint8_t> rgb = Patches(kWide);
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        const std::vector<uint8_t>* Profile;
    } cases[] = {
        {"Display P3 JPEG", WithIcc(Jpeg(rgb), p3), &p3},
        // Split over several segments, as a large profile is.
        {"Adobe RGB JPEG in parts", WithIcc(Jpeg(rgb), adobe, 100), &adobe},
        {"Display P3 PNG", Png(rgb, 3, 8, p3), &p3},
        {"Adobe RGB 16-bit PNG", Png(rgb, 3, 16, adobe), &adobe},
        {"Adobe RGB TIFF", Tiff(rgb, 0, adobe), &adobe},
        {"Display P3 HEIC", MakeTestHeic(rgb.data(), 64, 48, p3), &p3},
    };
    for (const auto& c : cases) {
        if (c.File.empty()) {
            ADD_FAILURE() << c.Name << ": no fixture (no HEVC encoder?)";
            continue;
        }
        Colour want[4];
        int moved = 0;
        for (int q = 0; q < 4; ++q) {
            want[q] = Managed(*c.Profile, {kWide[q][0], kWide[q][1], kWide[q][2], 0});
            moved = std::max(moved, Distance(want[q], kWide[q]));
        }
        // The fixture is one where reading the numbers as sRGB is visibly wrong.
        ASSERT_GE(moved, 12) << c.Name;
        const PreparedPhoto out = Prepare(c.File);
        // A wide-gamut JPEG cannot keep its coefficients: they mean other colours.
        EXPECT_FALSE(out.Lossless) << c.Name;
        ExpectPatches(out, want, 4, c.Name);
    }
}

// A printer's CMYK profile of its own: each ink spreads (it covers its amount to the power 0.6),
// inks darken the white page by their product. Only the direction from inks to colours (AToB0),
// all that a reader of the picture uses.
int PrinterSample(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab)
{
    const double black = std::pow(in[3] / 65535.0, 0.6);
    double rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = (1 - std::pow(in[c] / 65535.0, 0.6)) * (1 - black);
    cmsCIELab lab;
    cmsDoTransform(toLab, rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

std::vector<uint8_t> PrinterCmyk()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, PrinterSample, toLab, 0);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);  // LittleCMS writes a table alone as a version 2 lut16
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return Saved(profile);
}

TEST(PhotoColour, CmykJpegsAreConvertedThroughTheirProfile)
{
    // Inks of 0 to 255: a red, a green, a shadow, the bare page. Stored inverted, as Adobe's
    // encoders store them.
    const std::array<int, 4> inks[4] = {{0, 200, 200, 0}, {180, 0, 160, 30}, {40, 40, 40, 100}, {0, 0, 0, 0}};
    std::vector<uint8_t> stored;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int ink : inks[(y >= 24) * 2 + (x >= 32)])
                stored.push_back(uint8_t(255 - ink));
    tjhandle tj = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, stored.data(), 64, 0, 48, TJPF_CMYK, &buffer, &size, TJSAMP_444, 98, 0), 0);
    const std::vector<uint8_t> jpeg(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(tj);
    const std::vector<uint8_t> printer = PrinterCmyk();
    Colour want[4];
    int moved = 0;
    for (int q = 0; q < 4; ++q) {
        want[q] = Managed(printer, inks[q], true);
        // Against the plain product of the inks' absence, what a file without a profile gets.
        Colour plain;
        for (int c = 0; c < 3; ++c)
            plain[size_t(c)] = (255 - inks[q][size_t(c)]) * (255 - inks[q][3]) / 255;
        moved = std::max(moved, Distance(want[q], plain));
    }
    ASSERT_GE(moved, 12);
    ExpectPatches(Prepare(WithIcc(jpeg, printer)), want, 4, "CMYK JPEG with its printer's profile");
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(PhotoColour, SrgbPicturesAreUnchangedAndJpegsStayLosslessWithTheirProfile)
{
    const std::vector<uint8_t> srgb = Srgb(), rgb = Patches(kWide);
    const std::vector<uint8_t> tagged = WithIcc(Jpeg(rgb), srgb);
    const PreparedPhoto lossless = Prepare(tagged);
    EXPECT_TRUE(lossless.Lossless);
    ExpectPatches(lossless, kWide, 3, "sRGB JPEG");
    EXPECT_EQ(JpegIccProfile(lossless.Jpeg.data(), lossless.Jpeg.size()), srgb);
    EXPECT_TRUE(Contains(lossless.Jpeg, JpegIccSegments(tagged.data(), tagged.size())));
    // No profile at all: sRGB too.
    const PreparedPhoto plain = Prepare(Jpeg(rgb));
    EXPECT_TRUE(plain.Lossless);
    ExpectPatches(plain, kWide, 3, "JPEG without a profile");
    ExpectPatches(Prepare(Png(rgb, 3, 8, srgb)), kWide, 3, "sRGB PNG");
    // A gAMA of 1/2.2 is how encoders say sRGB: shadows, where the two curves part, stay.
    const Colour shadows[4] = {{{10, 10, 10}}, {{20, 20, 20}}, {{5, 5, 5}}, {{30, 30, 30}}};
    ExpectPatches(Prepare(Png(Patches(shadows), 3, 8, {}, 1 / 2.2)), shadows, 2, "PNG of gamma 1/2.2");
    // A broken profile is no reason to lose the photograph: taken as sRGB.
    std::vector<uint8_t> broken = srgb;
    broken.resize(40);
    ExpectPatches(Prepare(WithIcc(Jpeg(rgb), broken)), kWide, 3, "JPEG with a broken profile");
}

TEST(PhotoColour, PngBitDepthAndTransparencyAndTiffAlphaAreReadAsMeant)
{
    // White at half cover over the letterbox's black: half the light, 188 in sRGB (a mix of the
    // numbers would give 128); a TIFF darkened twice would give 64. A 16-bit grey 128 that says
    // nothing of its colours is sRGB's 128, not linear light's 186.
    const Colour white = {{255, 255, 255}}, grey = {{128, 128, 128}}, dark = {{40, 40, 40}};
    const Colour opaque[4] = {grey, grey, dark, white};
    const Colour half[4] = {white, white, white, white};
    const Colour halfSeen[4] = {{{188, 188, 188}}, {{188, 188, 188}}, {{188, 188, 188}}, {{188, 188, 188}}};
    const Colour premultiplied[4] = {{{128, 128, 128}}, {{128, 128, 128}}, {{128, 128, 128}}, {{128, 128, 128}}};
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        const Colour (&Seen)[4];
    } cases[] = {
        {"16-bit PNG without colour chunks", Png(Patches(opaque), 3, 16), opaque},
        {"16-bit RGBA PNG", Png(Patches(opaque, 4), 4, 16), opaque},
        {"PNG at half cover", Png(Patches(half, 4, 128), 4, 8), halfSeen},
        {"TIFF with unassociated alpha", Tiff(Patches(half, 4, 128), EXTRASAMPLE_UNASSALPHA), halfSeen},
        {"TIFF with associated alpha", Tiff(Patches(premultiplied, 4, 128), EXTRASAMPLE_ASSOCALPHA),
         halfSeen},
    };
    for (const auto& c : cases)
        ExpectPatches(Prepare(c.File), c.Seen, 3, c.Name);
    // A PNG that says gamma 1.0 holds linear light: its 55 is sRGB's 128.
    const Colour linear[4] = {{{55, 55, 55}}, {{55, 55, 55}}, {{55, 55, 55}}, {{55, 55, 55}}};
    ExpectPatches(Prepare(Png(Patches(linear), 3, 8, {}, 1.0)), premultiplied, 4, "linear PNG");
}

uint32_t Crc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// A small picture whose header claims width x height.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = Png(Patches(kWide), 3, 8);
    PutBigEndian(png.data() + 16, width, 4);
    PutBigEndian(png.data() + 20, height, 4);
    PutBigEndian(png.data() + 29, Crc(png.data() + 12, 17), 4);
    return png;
}

std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> jpeg = Jpeg(Patches(kWide));
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            PutBigEndian(jpeg.data() + i + 5, height, 2);
            PutBigEndian(jpeg.data() + i + 7, width, 2);
            break;
        }
    return jpeg;
}

TEST(PhotoFaults, DamagedOrLyingFilesAreRefusedWithAReason)
{
    // A photograph-like 320 x 240 (a colour gradient with some grain), whose data is most of it.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * 255 / 319), uint8_t(y * 255 / 239), uint8_t((x * y * 7) % 251)});
    const std::vector<uint8_t> jpeg = Jpeg(rgb, 320, 240);
    std::vector<uint8_t> hole = jpeg;
    std::fill(hole.begin() + long(hole.size() / 2), hole.end() - 2, uint8_t(0xFF));
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        int MaxSide;
        const char* Reason;
    } cases[] = {
        // Cut short by an interrupted copy: refused, on the lossless path and when decoded.
        {"JPEG cut at two thirds", {jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3)}, 4096, "cut short"},
        {"JPEG cut at two thirds, reduced", {jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3)}, 160, "cut short"},
        {"JPEG with its data overwritten", hole, 160, "damaged"},
        // Headers that claim what their data cannot hold are refused before anything is
        // allocated for them.
        {"small PNG claiming 20000 x 20000", PngClaiming(20000, 20000), 4096, "cut short"},
        {"JPEG claiming 20000 x 20000", JpegClaiming(20000, 20000), 4096, "cut short"},
    };
    for (const auto& c : cases) {
        std::string error;
        const PreparedPhoto out = Prepare(c.File, &error, nullptr, c.MaxSide);
        EXPECT_TRUE(out.Jpeg.empty()) << c.Name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.Name;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Name << ": " << error;
    }
}

TEST(PhotoFaults, AMemoryBudgetRefusesWhatNeverFitsAndMakesTheRestWait)
{
    // A 1000 x 1000 PNG needs some 12 MiB; a budget of 4 MiB refuses it, naming both.
    std::vector<uint8_t> big(size_t(1000) * 1000 * 3, 90);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png.height = 1000;
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, big.data(), 0, nullptr);
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, big.data(), 0, nullptr));
    file.resize(size);
    MemoryBudget small(4u << 20);
    std::string error;
    Prepare(file, &error, &small);
    EXPECT_NE(error.find("more than the 4 MiB"), std::string::npos) << error;
    MemoryBudget enough(64u << 20);
    Prepare(file, &error, &enough);
    EXPECT_EQ(error, "");

    // A share that does not fit beside another waits for it to be given back.
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Take(60));
    std::atomic<bool> taken{false};
    std::thread second([&] {
        EXPECT_TRUE(budget.Take(60));
        taken = true;
        budget.Give(60);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken);
    budget.Give(60);
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(budget.Take(101));
}

TEST(PhotoFaults, TiffDateTakenComesFromItsExifDirectory)
{
    // The export's time in the main directory, the camera's in the EXIF one.
    TiffSpec spec;
    spec.DateTime = "2030:01:01 12:00:00";
    spec.TakenAt = "2019:05:04 03:02:01";
    const PreparedPhoto out = Prepare(MakeTestTiff(Patches(kWide).data(), spec));
    EXPECT_EQ(out.TakenAt, "2019:05:04 03:02:01");
    ExpectPatches(out, kWide, 3, "TIFF with EXIF");
}

}  // namespace
