// Photographs made into a show's pictures: upright for every orientation tag, fitted to the faces
// without distortion, every accepted format, and bad files refused without harm. Fixtures are made
// here with the formats' own libraries.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include "photo_fixtures.h"
#include "photo_preparing.h"
#include "photo_tagging.h"
#include "test_files.h"
#include "test_picture.h"

namespace {

Rgb PixelAt(const RgbImage& image, int x, int y)
{
    const uint8_t* p = image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

bool Near(Rgb a, Rgb b, int tolerance = 40)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Show(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// The colours at the centres of the four quadrants of the drawn rectangle (x0, y0, w, h):
// top-left, top-right, bottom-left, bottom-right.
void ExpectQuadrants(const RgbImage& image, int x0, int y0, int w, int h, const Rgb (&expected)[4],
                     const std::string& what)
{
    const int xs[2] = {x0 + w / 4, x0 + 3 * w / 4}, ys[2] = {y0 + h / 4, y0 + 3 * h / 4};
    for (int q = 0; q < 4; ++q) {
        const Rgb got = PixelAt(image, xs[q % 2], ys[q / 2]);
        EXPECT_TRUE(Near(got, expected[q])) << what << ": quadrant " << q << " is " << Show(got)
                                            << ", expected " << Show(expected[q]);
    }
}

std::vector<uint8_t> Quadrants(int width, int height, bool cmyk = false, bool grayscale = false,
                               bool progressive = false)
{
    TestPictureSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Pattern = TestPattern::Quadrants;
    spec.Cmyk = cmyk;
    spec.Grayscale = grayscale;
    spec.Progressive = progressive;
    spec.Quality = 95;
    return MakeTestJpeg(spec);
}

PreparedPhoto Prepared(const std::vector<uint8_t>& file, FitMode fit, int faceCount = 0,
                       int maxSide = 4096)
{
    PrepareOptions options;
    options.Fit = fit;
    options.FaceCount = faceCount;
    options.MaxSide = maxSide;
    PreparedPhoto prepared;
    std::string error;
    EXPECT_TRUE(PreparePhoto(file, options, &prepared, &error)) << error;
    return prepared;
}

// Stored quadrants are red, green / blue, white. Where they are seen once each tag is applied
// (as every photo viewer shows them).
struct OrientationCase {
    int Orientation;
    Rgb Seen[4];  // top-left, top-right, bottom-left, bottom-right
};
const OrientationCase kOrientations[] = {
    {1, {kRed, kGreen, kBlue, kWhite}},   {2, {kGreen, kRed, kWhite, kBlue}},
    {3, {kWhite, kBlue, kGreen, kRed}},   {4, {kBlue, kWhite, kRed, kGreen}},
    {5, {kRed, kBlue, kGreen, kWhite}},   {6, {kBlue, kRed, kWhite, kGreen}},
    {7, {kWhite, kGreen, kBlue, kRed}},   {8, {kGreen, kWhite, kRed, kBlue}},
};

TEST(PhotoOrientation, EveryTagIsAppliedOnceLosslesslyWhenBlocksAreWhole)
{
    // 64 x 48 is whole 16 x 16 blocks: a pure turn needs no decoding. 60 x 44 is not: decoded,
    // turned and encoded again.
    for (const bool wholeBlocks : {true, false}) {
        const int w = wholeBlocks ? 64 : 60, h = wholeBlocks ? 48 : 44;
        for (const OrientationCase& c : kOrientations) {
            const std::string what = "orientation " + std::to_string(c.Orientation) + " at " +
                                     std::to_string(w) + " x " + std::to_string(h);
            const PreparedPhoto out = Prepared(WithExif(Quadrants(w, h), c.Orientation), FitMode::Stretch);
            const RgbImage image = DecodeJpeg(out.Jpeg);
            const bool swaps = c.Orientation >= 5;
            ASSERT_EQ(image.Width, swaps ? h : w) << what;
            ASSERT_EQ(image.Height, swaps ? w : h) << what;
            ExpectQuadrants(image, 0, 0, image.Width, image.Height, c.Seen, what);
            // Left as it is or mirrored along the main diagonal, a picture keeps its blocks
            // whatever its size; every other turn moves a part block to an edge where it cannot be.
            EXPECT_EQ(out.Lossless, wholeBlocks || c.Orientation == 1 || c.Orientation == 5) << what;
            EXPECT_EQ(out.Turned, c.Orientation != 1) << what;
            // No tag is left to turn it a second time.
            std::string taken;
            int orientation = 0;
            ReadExif(out.Jpeg.data(), out.Jpeg.size(), &taken, &orientation);
            EXPECT_EQ(orientation, 1) << what;
        }
    }
}

TEST(PhotoOrientation, PortraitPhotographIsLetterboxedUprightOnASquarePage)
{
    // A portrait taken on a phone: stored 64 x 48 landscape, tagged 6. Upright it is 48 x 64,
    // centred on the book's square page with black bars left and right.
    const PreparedPhoto out = Prepared(WithExif(Quadrants(64, 48), 6), FitMode::Pad);
    const RgbImage image = DecodeJpeg(out.Jpeg);
    ASSERT_EQ(image.Width, 64);
    ASSERT_EQ(image.Height, 64);
    EXPECT_FALSE(out.Lossless);
    ExpectQuadrants(image, 8, 0, 48, 64, kOrientations[5].Seen, "upright portrait");
    for (int y : {2, 32, 61})
        for (int x : {1, 4, 59, 62})
            EXPECT_TRUE(Near(PixelAt(image, x, y), kBlack, 24)) << x << "," << y;
}

TEST(FaceShapes, ComeFromTheSceneTables)
{
    const struct { int FaceCount; double Aspect; } cases[] = {
        {0, 1.0}, {2, 1.0}, {6, 1.0},
        {5, 4.0 / std::sqrt(20.0)},  // base 4, apex 4 up and 2 in: a triangle taller than wide
        {3, 1.0},                    // drawn as a book page
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FaceAspect(c.FaceCount), c.Aspect, 1e-6) << c.FaceCount;
}

TEST(FitPlans, PadCropStretchAndTheSizeBound)
{
    const struct {
        int W, H;
        FitMode Mode;
        double Aspect;
        int MaxSide;
        FitPlan Want;
    } cases[] = {
        // A phone photograph on a square page: letterbox, crop to the middle, or as it is.
        {4032, 3024, FitMode::Pad, 1.0, 4096, {4032, 4032, 0, 0, 4032, 3024, 0, 504, 4032, 3024}},
        {4032, 3024, FitMode::Crop, 1.0, 4096, {3024, 3024, 504, 0, 3024, 3024, 0, 0, 3024, 3024}},
        {4032, 3024, FitMode::Stretch, 1.0, 4096, {4032, 3024, 0, 0, 4032, 3024, 0, 0, 4032, 3024}},
        // Bounded: the canvas's long side is the bound.
        {4032, 3024, FitMode::Pad, 1.0, 1000, {1000, 1000, 0, 0, 4032, 3024, 0, 125, 1000, 750}},
        {3024, 4032, FitMode::Stretch, 1.0, 1000, {750, 1000, 0, 0, 3024, 4032, 0, 0, 750, 1000}},
        // A panorama is not crushed: a band across the middle.
        {16000, 2000, FitMode::Pad, 1.0, 4096, {4096, 4096, 0, 0, 16000, 2000, 0, 1792, 4096, 512}},
        // Small pictures are not enlarged.
        {100, 50, FitMode::Pad, 1.0, 4096, {100, 100, 0, 0, 100, 50, 0, 25, 100, 50}},
        // The pyramid's taller face.
        {400, 400, FitMode::Pad, 0.8, 4096, {400, 500, 0, 0, 400, 400, 0, 50, 400, 400}},
        {400, 400, FitMode::Crop, 0.8, 4096, {320, 400, 40, 0, 320, 400, 0, 0, 320, 400}},
    };
    for (const auto& c : cases) {
        const FitPlan p = PlanFit(c.W, c.H, c.Mode, c.Aspect, c.MaxSide);
        const std::string what = std::to_string(c.W) + "x" + std::to_string(c.H) + " mode " +
                                 std::to_string(int(c.Mode)) + " max " + std::to_string(c.MaxSide);
        EXPECT_EQ(p.CanvasWidth, c.Want.CanvasWidth) << what;
        EXPECT_EQ(p.CanvasHeight, c.Want.CanvasHeight) << what;
        EXPECT_DOUBLE_EQ(p.SourceX, c.Want.SourceX) << what;
        EXPECT_DOUBLE_EQ(p.SourceY, c.Want.SourceY) << what;
        EXPECT_DOUBLE_EQ(p.SourceWidth, c.Want.SourceWidth) << what;
        EXPECT_DOUBLE_EQ(p.SourceHeight, c.Want.SourceHeight) << what;
        EXPECT_EQ(p.DrawX, c.Want.DrawX) << what;
        EXPECT_EQ(p.DrawY, c.Want.DrawY) << what;
        EXPECT_EQ(p.DrawWidth, c.Want.DrawWidth) << what;
        EXPECT_EQ(p.DrawHeight, c.Want.DrawHeight) << what;
    }
}

TEST(FitPlans, PreparedPicturesHaveTheFaceShape)
{
    // A panorama padded for the cube, cropped for the card, padded for the pyramid, bounded.
    const std::vector<uint8_t> panorama = Quadrants(640, 80);
    const PreparedPhoto padded = Prepared(panorama, FitMode::Pad, 6);
    const RgbImage image = DecodeJpeg(padded.Jpeg);
    ASSERT_EQ(image.Width, 640);
    ASSERT_EQ(image.Height, 640);
    ExpectQuadrants(image, 0, 280, 640, 80, kOrientations[0].Seen, "panorama band");
    EXPECT_TRUE(Near(PixelAt(image, 320, 100), kBlack, 24));
    EXPECT_TRUE(Near(PixelAt(image, 320, 540), kBlack, 24));

    const RgbImage cropped = DecodeJpeg(Prepared(Quadrants(160, 80), FitMode::Crop, 2).Jpeg);
    ASSERT_EQ(cropped.Width, 80);
    ASSERT_EQ(cropped.Height, 80);
    ExpectQuadrants(cropped, 0, 0, 80, 80, kOrientations[0].Seen, "cropped middle");

    const RgbImage pyramid = DecodeJpeg(Prepared(Quadrants(800, 800), FitMode::Pad, 5, 200).Jpeg);
    EXPECT_EQ(pyramid.Height, 200);
    EXPECT_EQ(pyramid.Width, int(std::lround(200 * 4.0 / std::sqrt(20.0))));
}

// ---- Formats: each fixture is the same red, green / blue, white picture of 64 x 48.

RgbImage QuadrantPixels(int w, int h, uint8_t alphaRight = 255, std::vector<uint8_t>* rgba = nullptr)
{
    RgbImage image;
    image.Width = w;
    image.Height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool left = 2 * x < w, top = 2 * y < h;
            const Rgb c = top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
            image.Pixels.insert(image.Pixels.end(), {c.r, c.g, c.b});
            if (rgba)
                rgba->insert(rgba->end(), {c.r, c.g, c.b, left ? uint8_t(255) : alphaRight});
        }
    return image;
}

std::vector<uint8_t> MakePng(uint8_t alphaRight)
{
    std::vector<uint8_t> rgba;
    QuadrantPixels(64, 48, alphaRight, &rgba);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 64;
    png.height = 48;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> MakeWebp()
{
    const RgbImage image = QuadrantPixels(64, 48);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGB(image.Pixels.data(), 64, 48, 64 * 3, &out);
    std::vector<uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// A TIFF stored turned as orientation `orientation` says it is (TIFF's tag has EXIF's meaning).
std::vector<uint8_t> MakeTiff(const RgbImage& stored, int orientation)
{
    TiffSpec spec;
    spec.Width = stored.Width;
    spec.Height = stored.Height;
    spec.Orientation = orientation;
    return MakeTestTiff(stored.Pixels.data(), spec);
}

std::vector<uint8_t> MakeHeic()
{
    return MakeTestHeic(QuadrantPixels(64, 48).Pixels.data(), 64, 48);
}

TEST(PhotoFormats, EachIsReadAndWrittenAsBaselineJpegTheRightWayRound)
{
    // Stored as orientation 8 says (turned a quarter clockwise): upright it is red, green / blue,
    // white again.
    RgbImage turnedBack = OrientImage(QuadrantPixels(64, 48), 6);
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
        Rgb Seen[4];
    } cases[] = {
        {"CMYK JPEG", Quadrants(64, 48, true), {kRed, kGreen, kBlue, kWhite}},
        {"progressive JPEG", Quadrants(64, 48, false, false, true), {kRed, kGreen, kBlue, kWhite}},
        {"grayscale JPEG", Quadrants(64, 48, false, true), {{76, 76, 76}, {150, 150, 150}, {29, 29, 29}, kWhite}},
        {"PNG", MakePng(255), {kRed, kGreen, kBlue, kWhite}},
        {"WebP", MakeWebp(), {kRed, kGreen, kBlue, kWhite}},
        {"TIFF tagged 8", MakeTiff(turnedBack, 8), {kRed, kGreen, kBlue, kWhite}},
        {"HEIC", MakeHeic(), {kRed, kGreen, kBlue, kWhite}},
    };
    for (const auto& c : cases) {
        if (c.File.empty() && std::string(c.Name) == "HEIC") {
            ADD_FAILURE() << "libheif has no HEVC encoder here: no HEIC fixture";
            continue;
        }
        ASSERT_FALSE(c.File.empty()) << c.Name;
        const PreparedPhoto out = Prepared(c.File, FitMode::Stretch);
        const RgbImage image = DecodeJpeg(out.Jpeg);
        ASSERT_EQ(image.Width, 64) << c.Name;
        ASSERT_EQ(image.Height, 48) << c.Name;
        ExpectQuadrants(image, 0, 0, 64, 48, c.Seen, c.Name);
        // What the saver reads: baseline (SOF0), three components.
        const std::vector<uint8_t>& j = out.Jpeg;
        bool baseline = false;
        for (size_t i = 2; i + 9 < j.size(); ++i)
            if (j[i] == 0xFF && j[i + 1] >= 0xC0 && j[i + 1] <= 0xCF && j[i + 1] != 0xC4 &&
                j[i + 1] != 0xC8 && j[i + 1] != 0xCC) {
                baseline = j[i + 1] == 0xC0 && j[i + 9] == 3;
                break;
            }
        EXPECT_TRUE(baseline) << c.Name;
    }
}

TEST(PhotoFormats, TransparencyLiesOverTheLetterboxBlack)
{
    const RgbImage image = DecodeJpeg(Prepared(MakePng(0), FitMode::Pad).Jpeg);
    ASSERT_EQ(image.Width, 64);
    ASSERT_EQ(image.Height, 64);
    // Rows 8..55 hold the picture; its right half was fully transparent.
    EXPECT_TRUE(Near(PixelAt(image, 16, 20), kRed));
    EXPECT_TRUE(Near(PixelAt(image, 16, 44), kBlue));
    EXPECT_TRUE(Near(PixelAt(image, 48, 20), kBlack, 24));
    EXPECT_TRUE(Near(PixelAt(image, 48, 44), kBlack, 24));
}

TEST(PhotoFormats, BadFilesAreRefusedWithAReason)
{
    const std::vector<uint8_t> jpeg = Quadrants(64, 48);
    const std::vector<uint8_t> png = MakePng(255);
    const struct {
        const char* Name;
        std::vector<uint8_t> File;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
        {"JPEG header cut", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100)},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"PNG cut in its data", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"RIFF WEBP without chunks", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}},
        {"TIFF header only", {'I', 'I', 42, 0, 8, 0, 0, 0}},
        {"ftyp heic only", {0, 0, 0, 16, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        PreparedPhoto out;
        std::string error;
        EXPECT_FALSE(PreparePhoto(c.File, PrepareOptions(), &out, &error)) << c.Name;
        EXPECT_FALSE(error.empty()) << c.Name;
    }
}

}  // namespace
