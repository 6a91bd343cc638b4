// Texture images through the real GDI: a picture of four coloured quadrants, decoded from a JPEG of
// the show file (small when it is large for its texture) and loaded into global memory, becomes an
// N x N bottom-up image with each quadrant where it belongs. No rendering context is needed.
#include <cstring>
#include <vector>

#include "bitmap_file.h"
#include "bitmap_loader_win.h"
#include "harness.h"
#include "jpeg_to_bitmap.h"
#include "show_writer.h"
#include "texture_image_win.h"
#include "test_picture.h"

using namespace kvtest;

namespace {

// The picture as the scene gets it: a show file holding the JPEG, converted (small, for a texture
// within `limit`) and loaded; `side` gets its texture side.
ScenePicture LoadShowPicture(const TestPictureSpec& spec, int32_t limit, int32_t* side)
{
    ShowSpec show;
    show.Title = "Texture";
    show.Streams.push_back(MakeTestJpeg(spec));
    show.Entries.push_back({0, 0, 0});
    std::string error;
    const std::vector<uint8_t> bytes = BuildShowFile(show, &error);
    REQUIRE(!bytes.empty());
    const std::string showPath = CaseDir() + "Texture.dat";
    const std::string bitmapPath = CaseDir() + "SSS4d2.tmp";
    REQUIRE(WriteFileBytes(showPath, bytes));
    MemorySource source(bytes);
    const int32_t offset = ReadJpegOffset(source, ReadShowContents(source).PictureTableOffset, 0);
    PictureDecoding decoding;
    decoding.TextureLimit = limit;
    REQUIRE(ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), offset, decoding));
    *side = decoding.TextureSide;
    return GlobalPictureFromFile(bitmapPath.c_str());
}

// Texel (x, y) of a bottom-up square image as 0x00RRGGBB, y counted from the top of the picture.
uint32_t Texel(const void* texels, int side, int x, int y)
{
    const auto* row = static_cast<const uint32_t*>(texels) + size_t(side - 1 - y) * size_t(side);
    return row[x] & 0x00FFFFFF;
}

// The same picture with its rows stored top-down: the rows in reverse order and a negative height.
void MakeTopDown(ScenePicture picture)
{
    auto* header = static_cast<BITMAPINFOHEADER*>(picture);
    const int32_t rows = header->biHeight;
    const size_t stride = (size_t(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    auto* bits = static_cast<BYTE*>(picture) + PackedBitmapBitsOffset(picture);
    std::vector<BYTE> row(stride);
    for (int32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), bits + size_t(top) * stride, stride);
        std::memcpy(bits + size_t(top) * stride, bits + size_t(bottom) * stride, stride);
        std::memcpy(bits + size_t(bottom) * stride, row.data(), stride);
    }
    header->biHeight = -rows;
}

}  // namespace

KV_CASE(quadrants_land_where_they_belong)
{
    struct Shape {
        int Width, Height, Limit, Side;
        bool TopDown;
    };
    // Landscape, portrait and square pictures; each axis is stretched on its own. A picture whose
    // rows are stored top-down is drawn upright like a bottom-up one. Pictures larger than
    // their side in both dimensions come decoded small (to 240 x 180 and 128 x 96 here).
    for (const Shape shape : {Shape{160, 96, 1024, 128, false}, Shape{96, 160, 1024, 128, false},
                              Shape{64, 64, 1024, 64, false}, Shape{160, 96, 1024, 128, true},
                              Shape{640, 480, 128, 128, false}, Shape{1024, 768, 64, 64, false}}) {
        KV_INFO("picture " + std::to_string(shape.Width) + " x " + std::to_string(shape.Height) +
                ", limit " + std::to_string(shape.Limit) + (shape.TopDown ? ", top-down" : ""));
        TestPictureSpec spec;
        spec.Width = shape.Width;
        spec.Height = shape.Height;
        spec.Pattern = TestPattern::Quadrants;
        int32_t side = 0;
        ScenePicture picture = LoadShowPicture(spec, shape.Limit, &side);
        REQUIRE(picture != nullptr);
        CHECK_EQ(side, shape.Side);
        if (shape.TopDown)
            MakeTopDown(picture);
        HBITMAP bitmap = nullptr;
        void* texels = nullptr;
        CHECK(StretchPictureToTexture(nullptr, &picture, side, &bitmap, &texels, nullptr));
        CHECK(picture == nullptr);
        REQUIRE(bitmap != nullptr && texels != nullptr);
        const int q = shape.Side / 4;
        const int corners[4][2] = {{q, q}, {3 * q, q}, {q, 3 * q}, {3 * q, 3 * q}};
        for (const auto& corner : corners) {
            const Colour expected = [&] {
                const Rgb c = TestPicturePixel(spec, corner[0] * shape.Width / shape.Side,
                                               corner[1] * shape.Height / shape.Side);
                return Colour{c.r, c.g, c.b};
            }();
            const uint32_t got = Texel(texels, side, corner[0], corner[1]);
            if (!Near(got, expected, 39)) {
                std::ostringstream what;
                what << "texel (" << corner[0] << "," << corner[1] << ") is " << ColourOf(got)
                     << ", expected " << expected;
                ReportFailure(__FILE__, __LINE__, what.str());
            }
        }
        DeleteObject(bitmap);
    }
}

KV_CASE(a_second_preparation_replaces_the_first_bitmap)
{
    TestPictureSpec spec;
    spec.Width = 40;
    spec.Height = 30;
    int32_t side = 0;
    HBITMAP bitmap = nullptr;
    void* texels = nullptr;
    ScenePicture picture = LoadShowPicture(spec, 1024, &side);
    CHECK_EQ(side, 32);
    REQUIRE(StretchPictureToTexture(nullptr, &picture, side, &bitmap, &texels, nullptr));
    HBITMAP first = bitmap;
    REQUIRE(first != nullptr);

    picture = LoadShowPicture(spec, 1024, &side);
    REQUIRE(StretchPictureToTexture(nullptr, &picture, side, &bitmap, &texels, nullptr));
    CHECK(bitmap != nullptr && bitmap != first);
    CHECK_EQ(GetObjectType(first), DWORD(0));   // deleted

    // An empty slot changes nothing.
    HBITMAP kept = bitmap;
    void* keptTexels = texels;
    CHECK(!StretchPictureToTexture(nullptr, &picture, side, &bitmap, &texels, nullptr));
    CHECK(bitmap == kept && texels == keptTexels);
    DeleteObject(bitmap);
}

namespace {

// A 24-bit packed picture in global memory, as the loader makes one, whose every pixel differs
// from its neighbours: a texel taken from the wrong row or column shows.
ScenePicture MakeNumberedPicture(int32_t width, int32_t rows, bool topDown)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    auto* block = static_cast<BYTE*>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * size_t(rows)));
    REQUIRE(block != nullptr);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = topDown ? -rows : rows;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    BYTE* bits = block + sizeof(BITMAPINFOHEADER);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            BYTE* p = bits + size_t(y) * stride + size_t(x) * 3;
            p[0] = BYTE(x);
            p[1] = BYTE(y);
            p[2] = BYTE(x >> 8 | (y >> 8) << 4);
        }
    }
    return block;
}

}  // namespace

KV_CASE(texture_images_take_the_texels_a_coloroncolor_stretch_takes)
{
    // The texture image is stretched without GDI for speed; each texel must come from the same
    // source pixel as StretchDIBits with COLORONCOLOR gives it: shrinking and stretching each axis,
    // equal sizes, rows with padding, and both row orders. The same picture written to a bitmap
    // file and loaded back sampled for the side (as the scene loads its temporary file) must
    // stretch to the same texels.
    struct Shape {
        int32_t Width, Rows, Side;
        bool TopDown;
    };
    for (const Shape shape : {Shape{375, 250, 128, false}, Shape{3750, 2500, 2048, false},
                              Shape{1000, 37, 64, false}, Shape{37, 1000, 64, false},
                              Shape{64, 64, 64, false}, Shape{5, 3, 8, false}, Shape{1, 1, 4, false},
                              Shape{13, 7, 16, true}, Shape{401, 299, 256, true},
                              Shape{255, 257, 256, false}}) {
        KV_INFO(std::to_string(shape.Width) + " x " + std::to_string(shape.Rows) + " to " +
                std::to_string(shape.Side) + (shape.TopDown ? ", top-down" : ""));
        ScenePicture picture = MakeNumberedPicture(shape.Width, shape.Rows, shape.TopDown);
        BITMAPINFOHEADER square = {};
        square.biSize = sizeof(square);
        square.biWidth = shape.Side;
        square.biHeight = shape.Side;
        square.biPlanes = 1;
        square.biBitCount = 32;
        square.biCompression = BI_RGB;
        void* expected = nullptr;
        HBITMAP reference = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&square),
                                             DIB_RGB_COLORS, &expected, nullptr, 0);
        REQUIRE(reference != nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ replaced = SelectObject(dc, reference);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, shape.Side, shape.Side, 0, 0, shape.Width, shape.Rows,
                      static_cast<BYTE*>(picture) + sizeof(BITMAPINFOHEADER),
                      static_cast<BITMAPINFO*>(picture), DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
        SelectObject(dc, replaced);
        DeleteDC(dc);

        // The picture as a bitmap file: the file header, then the packed bitmap.
        const std::string path = CaseDir() + "numbered.bmp";
        {
            const size_t packed = GlobalSize(picture);
            std::vector<uint8_t> file(14 + packed);
            std::memcpy(file.data() + 14, picture, packed);
            file[0] = 'B';
            file[1] = 'M';
            const uint32_t fileSize = uint32_t(14 + packed), bitsAt = 14 + sizeof(BITMAPINFOHEADER);
            std::memcpy(&file[2], &fileSize, 4);
            std::memcpy(&file[10], &bitsAt, 4);
            REQUIRE(WriteFileBytes(path, file));
        }
        ScenePicture sampled = GlobalPictureFromFileSampled(path.c_str(), shape.Side);
        REQUIRE(sampled != nullptr);
        for (ScenePicture* stretched : {&picture, &sampled}) {
            KV_INFO(stretched == &picture ? "the whole picture" : "loaded sampled");
            HBITMAP bitmap = nullptr;
            void* texels = nullptr;
            CHECK(StretchPictureToTexture(nullptr, stretched, shape.Side, &bitmap, &texels, nullptr));
            REQUIRE(bitmap != nullptr && texels != nullptr);
            int differing = 0;
            std::string first;
            for (int y = 0; y < shape.Side; ++y) {
                for (int x = 0; x < shape.Side; ++x) {
                    const uint32_t got = Texel(texels, shape.Side, x, y);
                    const uint32_t want = Texel(expected, shape.Side, x, y);
                    if (got != want && differing++ == 0) {
                        std::ostringstream what;
                        what << "texel (" << x << "," << y << ") is " << std::hex << got
                             << ", expected " << want;
                        first = what.str();
                    }
                }
            }
            CHECK_EQ(differing, 0);
            if (differing != 0)
                ReportFailure(__FILE__, __LINE__, first);
            DeleteObject(bitmap);
        }
        DeleteFileA(path.c_str());
        DeleteObject(reference);
    }
}
