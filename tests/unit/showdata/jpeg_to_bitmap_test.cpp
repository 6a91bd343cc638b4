#include "jpeg_to_bitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bitmap_file.h"
#include "little_endian.h"
#include "memory_jpeg.h"
#include "show_writer.h"
#include "test_files.h"
#include "test_picture.h"

namespace {

constexpr size_t kBitsOffset = 54;

std::vector<uint8_t> Jpeg(const TestPictureSpec& spec)
{
    std::string error;
    std::vector<uint8_t> jpeg = MakeTestJpeg(spec, &error);
    EXPECT_FALSE(jpeg.empty()) << error;
    return jpeg;
}

TestPictureSpec Picture(int width, int height, TestPattern pattern = TestPattern::Quadrants)
{
    TestPictureSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.Pattern = pattern;
    return spec;
}

// The picture as the library decodes it on its own: rows top first, red, green, blue.
std::vector<uint8_t> DecodeToRgb(const std::vector<uint8_t>& jpeg)
{
    MemoryJpegDecoder reader(jpeg);
    jpeg_decompress_struct& decoder = reader.Decoder();
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    const size_t rowBytes = size_t(decoder.output_width) * 3;
    std::vector<uint8_t> pixels(rowBytes * decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = pixels.data() + decoder.output_scanline * rowBytes;
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    return pixels;
}

// Converts the stream at `offset` of `show` and returns the result and the bitmap file's bytes.
struct Conversion {
    bool Result;
    std::vector<uint8_t> Bitmap;
};

Conversion Convert(const std::vector<uint8_t>& show, int32_t offset,
                   PictureDecoding* decoding = nullptr)
{
    ScratchFolder folder;
    const std::string showPath = folder.Path("show.dat"), bitmapPath = folder.Path("SSS1.tmp");
    EXPECT_TRUE(WriteFileBytes(showPath, show));
    // Whatever the bitmap file held before is replaced.
    EXPECT_TRUE(WriteFileBytes(bitmapPath, std::vector<uint8_t>(5000, 0xEE)));
    const bool result =
        decoding != nullptr
            ? ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), offset, *decoding)
            : ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), offset);
    return {result, ReadFileBytes(bitmapPath)};
}

struct Pixel {
    int b, g, r;
};

Pixel BitmapPixel(const std::vector<uint8_t>& bitmap, int x, int y)
{
    const int32_t width = GetI32(bitmap.data() + 18), height = GetI32(bitmap.data() + 22);
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t row = size_t(height - 1 - y);    // rows are stored bottom-up
    const uint8_t* p = bitmap.data() + kBitsOffset + row * stride + size_t(x) * 3;
    return {p[0], p[1], p[2]};
}

void ExpectNear(const Pixel& actual, const Rgb& expected, int tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST(ConvertShowPicture, ThreeByTwoFileHeaders)
{
    const Conversion done = Convert(Jpeg(Picture(3, 2)), 0);
    ASSERT_TRUE(done.Result);
    ASSERT_EQ(done.Bitmap.size(), 78u);
    const uint8_t expected[54] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header
        40, 0, 0, 0,  3, 0, 0, 0,  2, 0, 0, 0,  1, 0,  24, 0,
        0, 0, 0, 0,   0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
        0, 0, 0, 0,   0, 0, 0, 0,                            // density unit 1: no resolution
    };
    EXPECT_EQ(std::vector<uint8_t>(done.Bitmap.begin(), done.Bitmap.begin() + 54),
              std::vector<uint8_t>(expected, expected + 54));
}

// The pixel rows hold exactly the decoder's pixels: bottom row first, blue, green, red, and zero
// pad bytes up to a multiple of 4. The rows reach the file in bands of up to 512 KiB; the last two
// pictures take several bands, the last one only partly filled.
TEST(ConvertShowPicture, RowsAreTheDecodedPixelsBottomUpAndPadded)
{
    const struct {
        int Width, Height;
        size_t RowWidth;
    } cases[] = {{3, 2, 12},  {1, 5, 4},       {4, 3, 12},      {2, 2, 8},
                 {5, 1, 16},  {17, 9, 52},     {301, 600, 904}, {1000, 437, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const std::vector<uint8_t> jpeg = Jpeg(Picture(c.Width, c.Height, TestPattern::Gradient));
        const Conversion done = Convert(jpeg, 0);
        ASSERT_TRUE(done.Result);
        ASSERT_EQ(done.Bitmap.size(), kBitsOffset + c.RowWidth * size_t(c.Height));
        EXPECT_EQ(GetU32(done.Bitmap.data() + 2), done.Bitmap.size());
        EXPECT_EQ(GetI32(done.Bitmap.data() + 18), c.Width);
        EXPECT_EQ(GetI32(done.Bitmap.data() + 22), c.Height);

        const std::vector<uint8_t> rgb = DecodeToRgb(jpeg);
        std::vector<uint8_t> rows;
        for (int y = c.Height - 1; y >= 0; --y) {
            const uint8_t* in = rgb.data() + size_t(y) * size_t(c.Width) * 3;
            for (int x = 0; x < c.Width; ++x, in += 3)
                rows.insert(rows.end(), {in[2], in[1], in[0]});
            rows.resize(rows.size() + c.RowWidth - size_t(c.Width) * 3, 0);
        }
        EXPECT_EQ(std::vector<uint8_t>(done.Bitmap.begin() + kBitsOffset, done.Bitmap.end()), rows);
    }
}

TEST(ConvertShowPicture, ResolutionOnlyForDotsPerCentimetre)
{
    const struct {
        int Unit, X, Y;
        uint32_t ExpectedX, ExpectedY;
    } cases[] = {{2, 28, 28, 2800, 2800}, {2, 30, 45, 3000, 4500}, {2, 65535, 1, 6553500, 100},
                 {1, 300, 300, 0, 0},     {0, 1, 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("unit " + std::to_string(c.Unit) + ", " + std::to_string(c.X));
        TestPictureSpec spec = Picture(8, 8);
        spec.DensityUnit = c.Unit;
        spec.XDensity = c.X;
        spec.YDensity = c.Y;
        const Conversion done = Convert(Jpeg(spec), 0);
        ASSERT_TRUE(done.Result);
        EXPECT_EQ(GetU32(done.Bitmap.data() + 38), c.ExpectedX);
        EXPECT_EQ(GetU32(done.Bitmap.data() + 42), c.ExpectedY);
    }
}

// Corners and the orientation mark land where they belong, also for progressive and grayscale
// streams (which the decoder delivers as three components).
TEST(ConvertShowPicture, PicturesKeepTheirOrientation)
{
    struct Case {
        const char* Name;
        TestPictureSpec Spec;
    };
    std::vector<Case> cases = {{"quadrants", Picture(48, 32)},
                               {"marked", Picture(64, 48, TestPattern::Marked)},
                               {"progressive", Picture(48, 32)},
                               {"grayscale", Picture(48, 32)},
                               {"progressive grayscale", Picture(64, 48, TestPattern::Marked)}};
    cases[1].Spec.Index = 4;
    cases[2].Spec.Progressive = true;
    cases[3].Spec.Grayscale = true;
    cases[4].Spec.Progressive = true;
    cases[4].Spec.Grayscale = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TestPictureSpec& spec = c.Spec;
        const Conversion done = Convert(Jpeg(spec), 0);
        ASSERT_TRUE(done.Result);
        ASSERT_EQ(GetU16(done.Bitmap.data() + 28), 24);
        const int w = spec.Width, h = spec.Height;
        const int probes[][2] = {{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}, {w / 2, h / 2}};
        for (const auto& probe : probes)
            ExpectNear(BitmapPixel(done.Bitmap, probe[0], probe[1]),
                       TestPicturePixel(spec, probe[0], probe[1]), 24);
    }
}

TEST(ConvertShowPicture, StreamInsideAShowFileAmongOthers)
{
    ShowSpec show;
    show.Title = "Two pictures";
    TestPictureSpec first = Picture(40, 30, TestPattern::Marked), second = first;
    first.Index = 0;
    second.Index = 2;
    show.Streams = {Jpeg(first), Jpeg(second)};
    show.Entries = {{0, 0, 0}, {1, 0, 0}};
    std::string error;
    const std::vector<uint8_t> bytes = BuildShowFile(show, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    MemorySource reader(bytes);
    const ShowContents contents = ReadShowContents(reader);

    const TestPictureSpec* specs[] = {&first, &second};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const int32_t offset = ReadJpegOffset(reader, contents.PictureTableOffset, i);
        const Conversion done = Convert(bytes, offset);
        ASSERT_TRUE(done.Result);
        ExpectNear(BitmapPixel(done.Bitmap, 30, 20), TestPictureColour(specs[i]->Index), 24);
    }
}

TEST(ConvertShowPicture, StreamCutInItsScanDataStillConverts)
{
    const TestPictureSpec spec = Picture(64, 64, TestPattern::Gradient);
    std::vector<uint8_t> jpeg = Jpeg(spec);
    jpeg.resize(jpeg.size() * 2 / 3);
    const Conversion done = Convert(jpeg, 0);
    EXPECT_TRUE(done.Result);
    EXPECT_EQ(done.Bitmap.size(), kBitsOffset + 64 * 64 * 3);
}

// The offset of the first SOF marker's height field.
size_t FrameSizeAt(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

std::vector<uint8_t> WithFrameSize(std::vector<uint8_t> jpeg, int width, int height)
{
    const size_t at = FrameSizeAt(jpeg);
    jpeg[at] = uint8_t(height >> 8);
    jpeg[at + 1] = uint8_t(height);
    jpeg[at + 2] = uint8_t(width >> 8);
    jpeg[at + 3] = uint8_t(width);
    return jpeg;
}

// Every way to fail returns 0; the sanitizers check that nothing leaks or is read out of bounds
// on the way out through the error hook.
TEST(ConvertShowPicture, FailuresReturnFalse)
{
    const std::vector<uint8_t> jpeg = Jpeg(Picture(32, 32, TestPattern::Gradient));
    std::vector<uint8_t> twoStreams = jpeg;
    twoStreams.insert(twoStreams.end(), jpeg.begin(), jpeg.end());
    TestPictureSpec cmyk = Picture(16, 16);
    cmyk.Cmyk = true;
    TestPictureSpec progressive = Picture(32, 32, TestPattern::Gradient);
    progressive.Progressive = true;

    const struct {
        const char* Name;
        std::vector<uint8_t> Show;
        int32_t Offset;
    } cases[] = {
        {"not a JPEG", std::vector<uint8_t>(4000, 'x'), 0},
        {"empty file", {}, 0},
        {"cut inside the headers", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100), 0},
        {"offset into the middle of a stream", twoStreams, int32_t(jpeg.size() / 2)},
        {"offset one byte into the second stream", twoStreams, int32_t(jpeg.size() + 1)},
        {"offset at the end", jpeg, int32_t(jpeg.size())},
        {"offset past the end", jpeg, int32_t(jpeg.size() + 1000)},
        {"negative offset", jpeg, -1},
        {"four-colour stream", Jpeg(cmyk), 0},
        {"decoded picture above 512 MiB", WithFrameSize(jpeg, 20000, 20000), 0},
        // 324 MB: more than the bitmap loader takes, so it is not converted either.
        {"decoded picture above 256 MiB", WithFrameSize(jpeg, 12000, 9000), 0},
        {"progressive, decoder memory above 512 MiB",
         WithFrameSize(Jpeg(progressive), 12000, 12000), 0},
        {"largest frame the codec allows", WithFrameSize(jpeg, 65500, 65500), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(Convert(c.Show, c.Offset).Result);
    }
}

// With a texture limit, a picture larger than its texture side in both dimensions is decoded at
// the fewest eighths of its size that keep both dimensions at or above the side, and keeps its
// orientation; the side comes from the full size.
TEST(ConvertShowPicture, LargePicturesAreDecodedSmallForTheirTexture)
{
    const struct {
        int Width, Height, Limit;
        int32_t Side;
        int DecodedWidth, DecodedHeight;
    } cases[] = {
        {64, 48, 1024, 32, 48, 36},       // 6/8: 5/8 would leave 30 rows
        {640, 480, 1024, 512, 640, 480},  // 480 rows for 512: full size, never larger
        {256, 192, 32, 32, 64, 48},       // 2/8: 1/8 would leave 24 rows
        {1024, 768, 64, 64, 128, 96},     // 1/8
        {1001, 701, 64, 64, 126, 88},     // 1/8, rounded up
        {600, 400, 256, 256, 450, 300},   // 6/8
        {96, 160, 32, 32, 36, 60},        // portrait: 3/8
        {300, 200, 0, 0, 300, 200},       // no limit: full size, no side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << ", limit " << c.Limit);
        const TestPictureSpec spec = Picture(c.Width, c.Height);
        PictureDecoding decoding;
        decoding.TextureLimit = c.Limit;
        const Conversion done = Convert(Jpeg(spec), 0, &decoding);
        ASSERT_TRUE(done.Result);
        EXPECT_EQ(decoding.TextureSide, c.Side);
        ASSERT_EQ(GetI32(done.Bitmap.data() + 18), c.DecodedWidth);
        ASSERT_EQ(GetI32(done.Bitmap.data() + 22), c.DecodedHeight);
        const int w = c.DecodedWidth, h = c.DecodedHeight;
        for (const auto& probe : {std::pair<int, int>{w / 4, h / 4}, {3 * w / 4, h / 4},
                                  {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}})
            ExpectNear(BitmapPixel(done.Bitmap, probe.first, probe.second),
                       TestPicturePixel(spec, probe.first * c.Width / w,
                                        probe.second * c.Height / h),
                       24);
    }
}

// A picture too large for the loader at its full size is decoded small enough for its texture,
// and loads: one size limit for both steps.
TEST(ConvertShowPicture, HundredMegapixelPictureConvertsForItsTextureAndLoads)
{
    const std::vector<uint8_t> jpeg = WithFrameSize(Jpeg(Picture(32, 32)), 12000, 9000);
    PictureDecoding decoding;
    decoding.TextureLimit = 1024;
    ScratchFolder folder;
    const std::string showPath = folder.Path("show.dat"), bitmapPath = folder.Path("SSS1.tmp");
    ASSERT_TRUE(WriteFileBytes(showPath, jpeg));
    ASSERT_TRUE(ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), 0, decoding));
    EXPECT_EQ(decoding.TextureSide, 1024);
    HeapPictureMemory memory;
    void* picture = LoadBitmapFile(bitmapPath.c_str(), memory);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GetI32(static_cast<const uint8_t*>(picture) + 4), 1500);
    EXPECT_EQ(GetI32(static_cast<const uint8_t*>(picture) + 8), 1125);
    memory.Release(picture);
}

TEST(ConvertShowPicture, CancelledDecodingFails)
{
    std::atomic<bool> cancelled{true};
    PictureDecoding decoding;
    decoding.TextureLimit = 1024;
    decoding.Cancelled = &cancelled;
    EXPECT_FALSE(Convert(Jpeg(Picture(64, 48)), 0, &decoding).Result);
    cancelled = false;
    EXPECT_TRUE(Convert(Jpeg(Picture(64, 48)), 0, &decoding).Result);
}

// Decoding straight into memory gives the block that loading the converted file gives, byte for
// byte, at full size and decoded small; and fails where the conversion fails, leaving no block.
TEST(DecodeShowPicture, SameBlockAsTheLoadedFile)
{
    TestPictureSpec dense = Picture(40, 30);
    dense.DensityUnit = 2;
    dense.XDensity = 28;
    dense.YDensity = 30;
    const struct {
        TestPictureSpec Spec;
        int32_t Limit;
    } cases[] = {
        {Picture(3, 2, TestPattern::Gradient), 0},
        {Picture(17, 9, TestPattern::Gradient), 0},
        {Picture(1000, 437, TestPattern::Gradient), 0},
        {Picture(1000, 437, TestPattern::Gradient), 256},
        {dense, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Spec.Width << " x " << c.Spec.Height << ", limit "
                                        << c.Limit);
        ScratchFolder folder;
        const std::string showPath = folder.Path("show.dat"), bitmapPath = folder.Path("SSS1.tmp");
        std::vector<uint8_t> show(100, 'x');   // the stream behind other bytes, as in a show file
        const std::vector<uint8_t> jpeg = Jpeg(c.Spec);
        show.insert(show.end(), jpeg.begin(), jpeg.end());
        ASSERT_TRUE(WriteFileBytes(showPath, show));

        PictureDecoding throughFile, direct;
        throughFile.TextureLimit = direct.TextureLimit = c.Limit;
        ASSERT_TRUE(ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), 100, throughFile));
        HeapPictureMemory memory;
        void* loaded = LoadBitmapFile(bitmapPath.c_str(), memory);
        void* decoded = DecodeShowPicture(showPath.c_str(), 100, direct, memory);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(direct.TextureSide, throughFile.TextureSide);
        ASSERT_EQ(PackedBitmapSize(decoded), PackedBitmapSize(loaded));
        const auto* a = static_cast<const uint8_t*>(decoded);
        const auto* b = static_cast<const uint8_t*>(loaded);
        EXPECT_EQ(std::vector<uint8_t>(a, a + PackedBitmapSize(decoded)),
                  std::vector<uint8_t>(b, b + PackedBitmapSize(loaded)));
        memory.Release(loaded);
        memory.Release(decoded);
    }
}

// Memory that cannot be had, a cancelled decoding and a stream that is no picture: no block, and
// whatever was allocated is given back.
TEST(DecodeShowPicture, FailuresLeaveNoBlock)
{
    class CountingMemory : public HeapPictureMemory {
    public:
        bool Refuse = false;
        int Live = 0;
        void* AllocateZeroed(size_t bytes) override
        {
            void* block = Refuse ? nullptr : HeapPictureMemory::AllocateZeroed(bytes);
            Live += block != nullptr;
            return block;
        }
        void Release(void* block) override
        {
            Live -= block != nullptr;
            HeapPictureMemory::Release(block);
        }
    };
    ScratchFolder folder;
    const std::string showPath = folder.Path("show.dat");
    ASSERT_TRUE(WriteFileBytes(showPath, Jpeg(Picture(300, 200, TestPattern::Gradient))));
    CountingMemory memory;

    memory.Refuse = true;
    PictureDecoding plain;
    EXPECT_EQ(DecodeShowPicture(showPath.c_str(), 0, plain, memory), nullptr);
    memory.Refuse = false;

    // Cancelled while the rows come: the block made for them goes back.
    std::atomic<bool> cancelled{false};
    PictureDecoding cancelling;
    cancelling.Cancelled = &cancelled;
    class CancellingMemory : public CountingMemory {
    public:
        std::atomic<bool>* Flag = nullptr;
        void* AllocateZeroed(size_t bytes) override
        {
            Flag->store(true);
            return CountingMemory::AllocateZeroed(bytes);
        }
    } cancellingMemory;
    cancellingMemory.Flag = &cancelled;
    EXPECT_EQ(DecodeShowPicture(showPath.c_str(), 0, cancelling, cancellingMemory), nullptr);
    EXPECT_EQ(cancellingMemory.Live, 0);

    EXPECT_EQ(DecodeShowPicture(showPath.c_str(), 7, plain, memory), nullptr);
    EXPECT_EQ(DecodeShowPicture(folder.Path("missing.dat").c_str(), 0, plain, memory), nullptr);
    EXPECT_EQ(memory.Live, 0);
}

TEST(ConvertShowPicture, FilesThatCannotBeOpenedOrWritten)
{
    ScratchFolder folder;
    const std::string show = folder.Path("show.dat");
    ASSERT_TRUE(WriteFileBytes(show, Jpeg(Picture(8, 8))));
    const std::string missing = folder.Path("missing.dat");
    EXPECT_FALSE(ConvertShowPicture(missing.c_str(), folder.Path("a.tmp").c_str(), 0));
    EXPECT_EQ(ReadFileBytes(folder.Path("a.tmp")).size(), 0u) << "no bitmap file is made";
    EXPECT_FALSE(ConvertShowPicture(show.c_str(), folder.Path("no/such/folder.tmp").c_str(), 0));
    // A bitmap file that cannot be written whole is a failed conversion.
    EXPECT_FALSE(ConvertShowPicture(show.c_str(), "/dev/full", 0));
}

}  // namespace
