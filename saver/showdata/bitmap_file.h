// Reads a Windows bitmap file (with or without its file header, core or info header, any bit
// depth) into one block holding a packed device-independent bitmap: 40-byte info header, colour
// table (and colour masks), pixel rows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "byte_source.h"

// The largest packed bitmap (40-byte header, colour table and pixel rows) the loader makes: no real
// picture comes near it. The JPEG conversion writes no larger picture, so that every picture it
// converts can be loaded.
constexpr uint64_t kMostPictureBytes = uint64_t(256) << 20;

// Whether a 24-bit picture of this size, as the JPEG conversion writes it (info header, rows padded
// to 4 bytes), is within kMostPictureBytes.
bool RgbPictureFits(uint64_t width, uint64_t height);

// Where picture blocks come from: global memory on Windows, the C heap natively.
class PictureMemory {
public:
    virtual ~PictureMemory() = default;
    virtual void* AllocateZeroed(size_t bytes) = 0;   // nullptr on failure
    virtual void Release(void* block) = 0;
};

class HeapPictureMemory : public PictureMemory {
public:
    void* AllocateZeroed(size_t bytes) override;
    void Release(void* block) override;
};

// `header` points to a 40-byte info header or a 12-byte core header.
uint16_t BitmapColorCount(const void* header);
uint16_t BitmapPaletteSize(const void* header);

// The packed bitmap, or nullptr. Never reads or writes outside what it allocated; pixel bytes the
// file does not hold are zero.
void* LoadBitmapFrom(ByteSource& file, PictureMemory& memory);
void* LoadBitmapFile(const char* path, PictureMemory& memory);

// The picture as the stretch into a square texture image of `side` reads it: a 24-bit
// uncompressed picture larger than `side` along an axis keeps there only the columns or rows the
// stretch takes (MapStretchAxis, stretch_map.h), so that it stretches to the same texels from at
// most side x side pixels, stored bottom-up; any other picture, or `side` 0 or below, is loaded
// whole (LoadBitmapFrom). Pixel bytes the file does not hold are zero.
void* LoadBitmapSampledFrom(ByteSource& file, int32_t side, PictureMemory& memory);
void* LoadBitmapFileSampled(const char* path, int32_t side, PictureMemory& memory);

// Size in bytes of a packed bitmap made by the loader (header + colour table + pixel rows).
size_t PackedBitmapSize(const void* packed);
// Offset of the pixel rows inside a packed bitmap.
size_t PackedBitmapBitsOffset(const void* packed);
