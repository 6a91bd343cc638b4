// JPEG to bitmap file, through a show file: the input is one picture's stream, stored in a show
// file behind other bytes, converted the way the scene converts it, and the bitmap file loaded back.
// A conversion that succeeds writes a 24-bit bottom-up bitmap file of exactly the size its header
// gives, which the loader takes whole.
#include <algorithm>

#include "bitmap_file.h"
#include "fuzz_support.h"
#include "jpeg_to_bitmap.h"
#include "little_endian.h"

namespace {

constexpr int32_t kStreamAt = 37;
// Pictures above this many pixels are left out: they take the same paths as small ones, only
// longer, and a few of them would use up a short run.
constexpr uint64_t kMostPixels = uint64_t(1) << 22;

// The largest picture that a frame header (start-of-frame marker, then length, precision, height
// and width) anywhere in the stream declares. Taking every such marker, not only the one the
// decoder reads, leaves out a few more inputs than needed, and needs no decoder.
uint64_t DeclaredPixels(const uint8_t* data, size_t size)
{
    uint64_t most = 0;
    for (size_t i = 0; i + 9 <= size; ++i) {
        const uint8_t marker = data[i + 1];
        const bool frame = data[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const uint64_t height = uint64_t(data[i + 5]) << 8 | data[i + 6];
            const uint64_t width = uint64_t(data[i + 7]) << 8 | data[i + 8];
            most = std::max(most, width * height);
        }
    }
    return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || DeclaredPixels(data, size) > kMostPixels)
        return 0;
    static const std::string showPath = ScratchPath("picture.dat");
    static const std::string bitmapPath = ScratchPath("picture.bmp");
    std::vector<uint8_t> show(kStreamAt, 0xA5);
    show.insert(show.end(), data, data + size);
    WriteScratchFile(showPath, show.data(), show.size());

    if (!ConvertShowPicture(showPath.c_str(), bitmapPath.c_str(), kStreamAt))
        return 0;
    FileSource written(bitmapPath.c_str());
    uint8_t headers[54];
    FUZZ_CHECK(written.Read(headers, sizeof headers) == sizeof headers);
    FUZZ_CHECK(headers[0] == 'B' && headers[1] == 'M' && GetU32(headers + 10) == 54);
    const uint32_t width = GetU32(headers + 18);
    const uint32_t height = GetU32(headers + 22);
    FUZZ_CHECK(width > 0 && height > 0 && GetU16(headers + 28) == 24);
    const uint64_t rowWidth = (uint64_t(width) * 3 + 3) / 4 * 4;
    uint8_t rest[1];
    FUZZ_CHECK(written.SeekTo(54 + rowWidth * height - 1) && written.Read(rest, 1) == 1);
    FUZZ_CHECK(written.Read(rest, 1) == 0);
    FUZZ_CHECK(GetU32(headers + 2) == 54 + rowWidth * height);

    HeapPictureMemory memory;
    void* picture = LoadBitmapFile(bitmapPath.c_str(), memory);
    FUZZ_CHECK(picture != nullptr);
    FUZZ_CHECK(PackedBitmapSize(picture) == 40 + rowWidth * height);
    memory.Release(picture);
    return 0;
}
