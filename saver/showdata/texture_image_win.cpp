#include "bitmap_file.h"
#include "stretch_map.h"
#include "texture_image_win.h"

#include <memory>
#include <new>

namespace {

// The COLORONCOLOR stretch of a 24-bit picture into the bottom-up 32-bit square, done here rather
// than by StretchDIBits, which took as long under Wine as the picture's decode (300 to 500 ms for a
// 3750 x 2500 picture into 2048 x 2048). False, touching nothing, for any other kind of picture or
// one whose rows the block does not hold.
bool StretchColourPicture(const void* picture, int32_t side, uint32_t* texels)
{
    const auto* header = static_cast<const BITMAPINFOHEADER*>(picture);
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biBitCount != 24 ||
        header->biCompression != BI_RGB || header->biWidth <= 0 || header->biHeight == 0 ||
        side <= 0)
        return false;
    const int32_t width = header->biWidth;
    const bool topDown = header->biHeight < 0;
    const int32_t rows = topDown ? -header->biHeight : header->biHeight;
    if (rows <= 0)
        return false;
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    const size_t offset = PackedBitmapBitsOffset(picture);
    const size_t block = GlobalSize(const_cast<void*>(picture));
    if (offset > block || (block - offset) / stride < size_t(rows))
        return false;
    std::unique_ptr<int32_t[]> columns(new (std::nothrow) int32_t[size_t(side)]);
    std::unique_ptr<int32_t[]> lines(new (std::nothrow) int32_t[size_t(side)]);
    if (!columns || !lines)
        return false;
    MapStretchAxis(width, side, false, columns.get());
    MapStretchAxis(rows, side, true, lines.get());
    const auto* pixels = static_cast<const BYTE*>(picture) + offset;
    for (int32_t y = 0; y < side; ++y) {
        // y counts from the top of the picture; both images may store their rows bottom first.
        const int32_t line = lines[size_t(y)];
        const BYTE* source = pixels + size_t(topDown ? line : rows - 1 - line) * stride;
        uint32_t* target = texels + size_t(side - 1 - y) * size_t(side);
        for (int32_t x = 0; x < side; ++x) {
            const BYTE* p = source + size_t(columns[size_t(x)]) * 3;
            target[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
    }
    return true;
}

}  // namespace

bool StretchPictureToTexture(HWND window, ScenePicture* picture, int32_t side, HBITMAP* bitmap,
                             void** texels, HPALETTE scenePalette)
{
    if (!*picture)
        return false;

    const auto* header = static_cast<const BITMAPINFOHEADER*>(*picture);
    // A top-down picture (negative height) has as many rows as a bottom-up one.
    const int32_t rows = header->biHeight < 0 ? -header->biHeight : header->biHeight;

    BITMAPINFOHEADER square = {};
    square.biSize = sizeof(square);
    square.biWidth = side;
    square.biHeight = side;
    square.biPlanes = 1;
    square.biBitCount = 32;
    square.biCompression = BI_RGB;

    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);

    if (*bitmap) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
        *texels = nullptr;
    }
    void* bits = nullptr;
    *bitmap = side > 0 ? CreateDIBSection(memoryDc, reinterpret_cast<BITMAPINFO*>(&square),
                                          DIB_RGB_COLORS, &bits, nullptr, 0)
                       : nullptr;
    *texels = *bitmap ? bits : nullptr;

    HGDIOBJ replaced = *bitmap ? SelectObject(memoryDc, *bitmap) : nullptr;
    if (scenePalette) {
        SelectPalette(memoryDc, scenePalette, TRUE);
        RealizePalette(memoryDc);
    }
    SetStretchBltMode(memoryDc, COLORONCOLOR);
    if (*bitmap && !StretchColourPicture(*picture, side, static_cast<uint32_t*>(bits))) {
        const auto* pixels = static_cast<const BYTE*>(*picture) + PackedBitmapBitsOffset(*picture);
        // The source rectangle is given upright whichever way the rows are stored: a top-down
        // picture's signed height would mirror it or have it refused.
        StretchDIBits(memoryDc, 0, 0, side, side, 0, 0, header->biWidth, rows, pixels,
                      static_cast<const BITMAPINFO*>(*picture), DIB_RGB_COLORS, SRCCOPY);
    }
    GdiFlush();

    FreeGlobalPicture(*picture);
    *picture = nullptr;

    if (replaced)
        SelectObject(memoryDc, replaced);
    DeleteDC(memoryDc);
    return true;
}
