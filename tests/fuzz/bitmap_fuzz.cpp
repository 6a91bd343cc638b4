// The bitmap loader over any bytes, whole and sampled for a texture side, and the texture side of
// what it loads. A loaded block must be exactly as large as it says (header, colour table, pixel
// rows), and hold every pixel row that its header's width, height and bit count call for, since the
// texture stretch reads them all.
#include <map>

#include <fuzzer/FuzzedDataProvider.h>

#include "bitmap_file.h"
#include "fuzz_support.h"
#include "little_endian.h"
#include "texture_side.h"

namespace {

// Heap blocks that remember their sizes. Blocks above 8 MiB are refused, as memory that runs out
// refuses them: the loader must then give up cleanly, and the fuzzer does not spend its time
// clearing the 256 MiB that a hostile header may ask for.
class SizedMemory : public PictureMemory {
public:
    void* AllocateZeroed(size_t bytes) override
    {
        if (bytes > (size_t(8) << 20))
            return nullptr;
        void* block = HeapPictureMemory().AllocateZeroed(bytes);
        if (block)
            sizes_[block] = bytes;
        return block;
    }
    void Release(void* block) override
    {
        FUZZ_CHECK(sizes_.erase(block) == 1);
        HeapPictureMemory().Release(block);
    }
    size_t SizeOf(void* block) const { return sizes_.at(block); }
    bool Empty() const { return sizes_.empty(); }

private:
    std::map<void*, size_t> sizes_;
};

bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

void CheckTextureSide(int32_t width, int32_t height, int32_t limit)
{
    const int32_t side = TextureSide(width, height, limit);
    if (int64_t(width) + height < 2) {
        FUZZ_CHECK(side == 0);
        return;
    }
    FUZZ_CHECK(IsPowerOfTwo(side) && side <= 32768 && side <= (int64_t(width) + height) / 2);
    FUZZ_CHECK(side <= (limit > 0 ? limit : 64));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int32_t limit = input.ConsumeIntegral<int32_t>();
    const std::vector<uint8_t> file = input.ConsumeRemainingBytes<uint8_t>();

    SizedMemory memory;
    MemorySource source(file);
    auto* block = static_cast<uint8_t*>(LoadBitmapFrom(source, memory));
    if (block) {
        const size_t allocated = memory.SizeOf(block);
        FUZZ_CHECK(PackedBitmapSize(block) == allocated);
        FUZZ_CHECK(GetU32(block) == 40);
        const int32_t width = GetI32(block + 4);
        const int32_t height = GetI32(block + 8);
        const uint32_t bitCount = GetU16(block + 14);
        const uint32_t compression = GetU32(block + 16);
        FUZZ_CHECK(width > 0 && height != 0 && bitCount >= 1 && bitCount <= 32);
        const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
        const uint64_t stride = (uint64_t(bitCount) * uint64_t(width) + 31) / 32 * 4;
        if (compression == 0 || compression == 3)
            FUZZ_CHECK(PackedBitmapBitsOffset(block) + stride * rows <= allocated);
        // Every byte of the block is there to be read (the sanitizer checks each read).
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < allocated; ++i)
            sink = sink ^ block[i];
        CheckTextureSide(width, int32_t(rows), limit);
        memory.Release(block);
    }
    FUZZ_CHECK(memory.Empty());

    // Loaded for a texture side: a block exactly as large as it says, at most side x side pixels
    // when it was sampled (a 24-bit picture larger than the side), every byte there to be read.
    const int32_t side = int32_t(uint32_t(limit) % 300);
    MemorySource again(file);
    auto* sampled = static_cast<uint8_t*>(LoadBitmapSampledFrom(again, side, memory));
    if (sampled) {
        const size_t allocated = memory.SizeOf(sampled);
        FUZZ_CHECK(PackedBitmapSize(sampled) == allocated);
        const int32_t width = GetI32(sampled + 4);
        const int32_t height = GetI32(sampled + 8);
        const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
        const uint64_t stride = (uint64_t(GetU16(sampled + 14)) * uint64_t(width) + 31) / 32 * 4;
        FUZZ_CHECK(width > 0 && rows > 0);
        if (GetU32(sampled + 16) == 0 || GetU32(sampled + 16) == 3)
            FUZZ_CHECK(PackedBitmapBitsOffset(sampled) + stride * rows <= allocated);
        volatile uint8_t sink = 0;
        for (size_t i = 0; i < allocated; ++i)
            sink = sink ^ sampled[i];
        memory.Release(sampled);
    }
    FUZZ_CHECK(memory.Empty());

    // The side rule over any sizes.
    if (file.size() >= 8)
        CheckTextureSide(GetI32(file.data()), GetI32(file.data() + 4), limit);
    return 0;
}
