// The pixel format the scene window's rendering context is made for, and its palette.
#include <windows.h>

#include <cstdlib>

#include "scene_palette.h"
#include "scene_pixel_format_win.h"

// nSize below is set from this size, and the assert keeps the descriptor at the 40-byte layout the
// system reads.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format descriptor is 40 bytes");

void SetScenePixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    // Colour depth follows the display: planes times bits per pixel, so 1 plane of 24 bits asks
    // for 24.
    format.cColorBits = BYTE(GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL));
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
}

namespace {

// One heap block holds the LOGPALETTE and its entries; it is freed once the palette is created, so
// the caller owns only the palette.
HPALETTE PaletteOf(const PALETTEENTRY* entries, UINT count)
{
    // LOGPALETTE holds one entry; the others follow it.
    const size_t size = sizeof(LOGPALETTE) + (count - 1) * sizeof(PALETTEENTRY);
    auto* logical = static_cast<LOGPALETTE*>(std::calloc(1, size));
    if (logical == nullptr)
        return nullptr;
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    for (UINT i = 0; i < count; ++i)
        logical->palPalEntry[i] = entries[i];
    HPALETTE palette = CreatePalette(logical);
    std::free(logical);
    return palette;
}

}  // namespace

HPALETTE CopyScenePalette(HPALETTE palette)
{
    if (palette == nullptr)
        return nullptr;
    PALETTEENTRY entries[kPaletteSize] = {};
    // The count copied bounds the copy; zero, when nothing could be read, gives no palette.
    const UINT count = GetPaletteEntries(palette, 0, kPaletteSize, entries);
    return count > 0 ? PaletteOf(entries, count) : nullptr;
}

HPALETTE CreateScenePalette(HDC dc)
{
    PIXELFORMATDESCRIPTOR format = {};
    // The format actually set is read back, since the palette must suit it rather than the one
    // asked for.
    if (DescribePixelFormat(dc, GetPixelFormat(dc), sizeof(format), &format) == 0)
        return nullptr;
    PixelColorLayout layout;
    layout.NeedsPalette = (format.dwFlags & PFD_NEED_PALETTE) != 0;
    layout.ColorBits = format.cColorBits;
    layout.RedBits = format.cRedBits;
    layout.RedShift = format.cRedShift;
    layout.GreenBits = format.cGreenBits;
    layout.GreenShift = format.cGreenShift;
    layout.BlueBits = format.cBlueBits;
    layout.BlueShift = format.cBlueShift;
    PaletteColor colors[kPaletteSize];
    // Whether a palette is needed at all is ComputeScenePalette's call; false gives null.
    if (!ComputeScenePalette(layout, colors))
        return nullptr;
    PALETTEENTRY entries[kPaletteSize] = {};
    for (int i = 0; i < kPaletteSize; ++i)
        entries[i] = {colors[i].Red, colors[i].Green, colors[i].Blue, colors[i].Flags};
    return PaletteOf(entries, kPaletteSize);
}
