/*
 * Checks the bitmap loader, which reads a bitmap file, with or without its 14-byte file header,
 * into one zero-filled block: a 40-byte info header, then the colour table or masks, then the
 * pixel area. Test files are built byte by byte with little-endian helpers and loaded through a
 * MemorySource into a RecordingMemory. RecordingMemory records the size of each block and, when
 * destroyed, checks that every block came back. Loaded ties each load to its release. The tests
 * compare header fields, table, pixels and allocated size with expectations, cut and damage files,
 * check the colour-count helpers, and compare sampled loads with whole loads once both are
 * stretched to a texture side.
 */
#include "bitmap_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "jpeg_to_bitmap.h"
#include "little_endian.h"
#include "stretch_map.h"
#include "test_files.h"
#include "test_picture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Heap blocks that remember their sizes, so that a test can compare what the loader allocated
// with what the block says about itself. Blocks above `limit` bytes are refused.
class RecordingMemory : public PictureMemory {
public:
    // limit defaults to SIZE_MAX, so only a test that passes a smaller limit sees refusals. A
    // refused size returns null without being recorded.
    explicit RecordingMemory(size_t limit = SIZE_MAX) : limit_(limit) {}
    // Every block handed out must come back through Release before this object goes away, so a
    // block that is kept or leaked fails the test here.
    ~RecordingMemory() override { EXPECT_TRUE(sizes_.empty()) << "blocks left behind"; }

    void* AllocateZeroed(size_t bytes) override
    {
        if (bytes > limit_)
            return nullptr;
        // calloc zero-fills the block, so any byte the loader does not write reads as zero; the
        // tests rely on this when they expect zeros past a short file's end.
        void* block = std::calloc(1, bytes);
        // Keyed by address, so SizeOf can report the requested size for comparison with the size
        // the block states about itself.
        sizes_[block] = bytes;
        return block;
    }
    void Release(void* block) override
    {
        // erase returns 1 only for a block handed out here and not yet released, so a second
        // release or a foreign pointer fails the test.
        EXPECT_EQ(sizes_.erase(block), 1u);
        std::free(block);
    }
    // at throws for a pointer never allocated here or already released. The const_cast is needed
    // only because the map's key is a non-const void*.
    size_t SizeOf(const void* block) const { return sizes_.at(const_cast<void*>(block)); }

private:
    size_t limit_;
    std::map<void*, size_t> sizes_;
};

// Releases the block at the end of a test.
struct Loaded {
    // Held by reference, so the RecordingMemory must outlive this object; the destructor releases
    // into it.
    RecordingMemory& Memory;
    uint8_t* Block;
    Loaded(RecordingMemory& memory, const Bytes& file)
        : Memory(memory)
    {
        // The source exists only during the call, so everything a test reads later comes from the
        // block allocated through memory. Block stays null when the file is refused or the
        // allocation fails.
        MemorySource source(file);
        Block = static_cast<uint8_t*>(LoadBitmapFrom(source, memory));
    }
    ~Loaded()
    {
        if (Block)
            Memory.Release(Block);
    }
    // Copies size bytes starting at from. There is no bounds check, so the caller keeps from +
    // size within the block.
    Bytes Range(size_t from, size_t size) const { return Bytes(Block + from, Block + from + size); }
};

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes U16(uint16_t value)
{
    Bytes bytes(2);
    PutU16(bytes.data(), value);
    return bytes;
}

Bytes U32(uint32_t value)
{
    Bytes bytes(4);
    PutU32(bytes.data(), value);
    return bytes;
}

// Signature, total file size, a zero reserved field, and the pixel offset counted from the start
// of the file: 14 bytes in all.
Bytes FileHeader(uint32_t fileSize, uint32_t bitsOffset)
{
    Bytes bytes = {'B', 'M'};
    for (const Bytes& field : {U32(fileSize), U32(0), U32(bitsOffset)})
        Append(bytes, field);
    return bytes;
}

// The defaults describe a 2 x 2, 24-bit, uncompressed picture with a 40-byte header. Only the
// fields the tests vary can be set.
struct InfoFields {
    int32_t Width = 2, Height = 2;
    uint16_t BitCount = 24;
    uint32_t Compression = 0, ImageSize = 0, ColorsUsed = 0, ColorsImportant = 0;
    uint32_t HeaderSize = 40;
};

Bytes InfoHeader(const InfoFields& f)
{
    Bytes bytes;
    // The fields are written in info-header order and the plane count is always 1. Together they
    // come to 40 bytes.
    for (const Bytes& field : {U32(f.HeaderSize), U32(uint32_t(f.Width)), U32(uint32_t(f.Height)),
                               U16(1), U16(f.BitCount), U32(f.Compression), U32(f.ImageSize),
                               U32(2835), U32(2835), U32(f.ColorsUsed), U32(f.ColorsImportant)})
        Append(bytes, field);
    bytes.resize(f.HeaderSize, 0);     // a longer header version: its further fields are zero
    return bytes;
}

// The 12-byte core header has 16-bit sizes, so it cannot carry a negative height. The tests expect
// the block to hold a 40-byte info header in its place.
Bytes CoreHeader(uint16_t width, uint16_t height, uint16_t bitCount)
{
    Bytes bytes;
    for (const Bytes& field : {U32(12), U16(width), U16(height), U16(1), U16(bitCount)})
        Append(bytes, field);
    return bytes;
}

// `count` bytes that say where they are: n, n + 1, ... (never all zero).
Bytes Numbered(size_t count, uint8_t first)
{
    // Values wrap modulo 256, so Numbered(1024, 7) repeats every 256 bytes, and a long run can
    // hold a zero byte partway through (Numbered(300, 1) has 0 at index 255).
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// A bitmap file with a file header whose pixel offset points right behind `table`.
Bytes BitmapFile(const Bytes& header, const Bytes& table, const Bytes& pixels)
{
    // The offset counts the 14-byte file header, the header and the table. For example, a 40-byte
    // info header with a 64-byte table puts the pixels at 118.
    const uint32_t bitsAt = uint32_t(14 + header.size() + table.size());
    return Concat({FileHeader(uint32_t(bitsAt + pixels.size()), bitsAt), header, table, pixels});
}

// Image size and colour counts stay zero. Each With* helper below copies the fields and changes
// one.
InfoFields Info(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression = 0)
{
    InfoFields f;
    f.Width = width;
    f.Height = height;
    f.BitCount = bitCount;
    f.Compression = compression;
    return f;
}

InfoFields WithColors(InfoFields f, uint32_t colorsUsed)
{
    f.ColorsUsed = colorsUsed;
    return f;
}

InfoFields WithImageSize(InfoFields f, uint32_t imageSize)
{
    f.ImageSize = imageSize;
    return f;
}

InfoFields WithHeaderSize(InfoFields f, uint32_t headerSize)
{
    f.HeaderSize = headerSize;
    return f;
}

Bytes Cut(const Bytes& bytes, size_t length)
{
    // length must not exceed bytes.size().
    return Bytes(bytes.begin(), bytes.begin() + long(length));
}

// What a loaded block must hold.
struct Expected {
    int32_t Width, Height;
    uint16_t BitCount;
    uint32_t ImageSize, ColorsUsed, ColorsImportant;
    Bytes Table;        // colour entries and masks as the block holds them
    Bytes Pixels;       // the first pixel bytes of the block (the rest of the image area is zero)
};

struct LoadCase {
    const char* Name;
    Bytes File;
    Expected Block;
};

std::vector<LoadCase> LoadCases()
{
    // Three four-byte mask fields, as a BI_BITFIELDS file stores them behind its 40-byte header.
    const Bytes masks = Concat({U32(0xF800), U32(0x07E0), U32(0x001F)});
    // 64 bytes are 16 four-byte colour entries and 1024 bytes are 256.
    const Bytes quads16 = Numbered(64, 1), quads256 = Numbered(1024, 7);
    Bytes triples16 = Numbered(48, 1), widened16;
    // In the expected block each three-byte core entry takes four bytes, the fourth zero, so 48
    // file bytes become 64 block bytes.
    for (size_t i = 0; i < 16; ++i)
        Append(widened16, {triples16[3 * i], triples16[3 * i + 1], triples16[3 * i + 2], 0});

    // Each expectation lists width, height, bit count, image size, colours used, colours
    // important, table bytes and first pixel bytes. In the 4-bit core case a row is (40000 x 4 +
    // 31) / 32 x 4 = 20000 bytes, so two rows give image size 40000, and its 16 core colours
    // appear as both used and important. In the 2 x 2, 24-bit cases a row is 8 bytes, so a stated
    // size of 4 is raised to 16, while a stated 40 stays.
    std::vector<LoadCase> cases = {
        {"24-bit 3 x 2, as the converter writes it",
         BitmapFile(InfoHeader(Info(3, 2, 24)), {}, Numbered(24, 100)),
         {3, 2, 24, 24, 0, 0, {}, Numbered(24, 100)}},
        {"24-bit 1 x 3: each row's pad byte is loaded with it",
         BitmapFile(InfoHeader(Info(1, 3, 24)), {}, Numbered(12, 9)),
         {1, 3, 24, 12, 0, 0, {}, Numbered(12, 9)}},
        {"8-bit, colours used 0: a full table of 256",
         BitmapFile(InfoHeader(Info(4, 2, 8)), quads256, Numbered(8, 50)),
         {4, 2, 8, 8, 256, 0, quads256, Numbered(8, 50)}},
        {"8-bit, colours used 16",
         BitmapFile(InfoHeader(WithColors(Info(4, 2, 8), 16)), quads16, Numbered(8, 50)),
         {4, 2, 8, 8, 16, 0, quads16, Numbered(8, 50)}},
        {"4-bit core header: triples widened to quads",
         BitmapFile(CoreHeader(40000, 2, 4), triples16, Numbered(40000, 3)),
         {40000, 2, 4, 40000, 16, 16, widened16, Numbered(40000, 3)}},
        {"16-bit BI_BITFIELDS: masks behind the header",
         BitmapFile(InfoHeader(Info(2, 2, 16, 3)), masks, Numbered(8, 60)),
         {2, 2, 16, 8, 0, 0, masks, Numbered(8, 60)}},
        {"16-bit BI_BITFIELDS with 2 colours: masks, then the colours",
         BitmapFile(InfoHeader(WithColors(Info(2, 2, 16, 3), 2)), Concat({masks, Numbered(8, 1)}),
                    Numbered(8, 60)),
         {2, 2, 16, 8, 2, 0, Concat({masks, Numbered(8, 1)}), Numbered(8, 60)}},
        {"32-bit BI_RGB: no masks", BitmapFile(InfoHeader(Info(2, 1, 32)), {}, Numbered(8, 70)),
         {2, 1, 32, 8, 0, 0, {}, Numbered(8, 70)}},
        {"packed 1-bit: pixels right behind the table",
         Concat({InfoHeader(Info(8, 2, 1)), Numbered(8, 1), Numbered(8, 80)}),
         {8, 2, 1, 8, 2, 0, Numbered(8, 1), Numbered(8, 80)}},
        {"packed 32-bit BI_RGB: pixels right behind the header",
         Concat({InfoHeader(Info(2, 1, 32)), Numbered(8, 90)}),
         {2, 1, 32, 8, 0, 0, {}, Numbered(8, 90)}},
        {"packed 16-bit BI_BITFIELDS",
         Concat({InfoHeader(Info(2, 1, 16, 3)), masks, Numbered(4, 90)}),
         {2, 1, 16, 4, 0, 0, masks, Numbered(4, 90)}},
        {"top-down rows (negative height)",
         BitmapFile(InfoHeader(Info(2, -3, 24)), {}, Numbered(24, 5)),
         {2, -3, 24, 24, 0, 0, {}, Numbered(24, 5)}},
        {"image size too small for the rows: raised",
         BitmapFile(InfoHeader(WithImageSize(Info(2, 2, 24), 4)), {}, Numbered(16, 5)),
         {2, 2, 24, 16, 0, 0, {}, Numbered(16, 5)}},
        {"image size larger than the rows: kept",
         BitmapFile(InfoHeader(WithImageSize(Info(2, 2, 24), 40)), {}, Numbered(16, 5)),
         {2, 2, 24, 40, 0, 0, {}, Numbered(16, 5)}},
        {"run-length coded: image size as given",
         BitmapFile(InfoHeader(WithImageSize(WithColors(Info(8, 8, 8, 1), 2), 6)), Numbered(8, 1),
                    Numbered(6, 20)),
         {8, 8, 8, 6, 2, 0, Numbered(8, 1), Numbered(6, 20)}},
    };
    // A file whose pixel offset leaves a gap behind the table: the pixels come from the offset.
    Bytes gap = Concat({FileHeader(0, 14 + 40 + 10), InfoHeader(Info(1, 1, 24)), Bytes(10, 0xAA),
                        Numbered(4, 30)});
    // The file-size field is 0 and 10 filler bytes sit between header and pixels. The block must
    // take its pixels from the stored offset, 64, and the zero size field must not stop the load.
    cases.push_back({"pixel offset behind a gap", gap, {1, 1, 24, 4, 0, 0, {}, Numbered(4, 30)}});
    return cases;
}

TEST(LoadBitmap, BlocksHoldHeaderTableAndPixels)
{
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.Name);
        // memory is declared before loaded, so loaded is destroyed first and releases its block
        // before memory checks for leftovers.
        RecordingMemory memory;
        Loaded loaded(memory, c.File);
        ASSERT_NE(loaded.Block, nullptr);
        const uint8_t* header = loaded.Block;
        const Expected& e = c.Block;
        // Whatever header the file had, the block carries a 40-byte info header.
        EXPECT_EQ(GetU32(header), 40u);
        EXPECT_EQ(GetI32(header + 4), e.Width);
        EXPECT_EQ(GetI32(header + 8), e.Height);
        EXPECT_EQ(GetU16(header + 12), 1);
        EXPECT_EQ(GetU16(header + 14), e.BitCount);
        EXPECT_EQ(GetU32(header + 20), e.ImageSize);
        EXPECT_EQ(GetU32(header + 32), e.ColorsUsed);
        EXPECT_EQ(GetU32(header + 36), e.ColorsImportant);

        // In the block the pixels follow the table directly, whatever gap the file had.
        const size_t bitsAt = 40 + e.Table.size();
        EXPECT_EQ(PackedBitmapBitsOffset(loaded.Block), bitsAt);
        EXPECT_EQ(PackedBitmapSize(loaded.Block), bitsAt + e.ImageSize);
        // The allocation is exactly header, table and image size, so the block never differs in
        // size from what PackedBitmapSize derives from it.
        EXPECT_EQ(memory.SizeOf(loaded.Block), bitsAt + e.ImageSize);
        EXPECT_EQ(loaded.Range(40, e.Table.size()), e.Table);
        EXPECT_EQ(loaded.Range(bitsAt, e.Pixels.size()), e.Pixels);
        // Past the expected pixel bytes the image area must be zero. For example, a kept image
        // size of 40 with 16 pixel bytes leaves 24 zero bytes.
        EXPECT_EQ(loaded.Range(bitsAt + e.Pixels.size(), e.ImageSize - e.Pixels.size()),
                  Bytes(e.ImageSize - e.Pixels.size(), 0));
    }
}

TEST(LoadBitmap, RefusedFiles)
{
    // Enough pixel bytes behind every header that only the header decides.
    const Bytes pixels = Numbered(64, 1);
    const InfoFields info24 = Info(2, 2, 24), info8 = Info(2, 2, 8);
    const Bytes whole = BitmapFile(InfoHeader(info24), {}, pixels);
    // Worked limits: 100000 pixels x 3 bytes = 300000 bytes per row, times 1000 rows, is 300
    // million bytes, above 256 MiB. For the table beyond 16 bits, 12 mask bytes plus 16381
    // four-byte entries come to 65536 bytes.
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"empty", {}},
        {"file header only", FileHeader(14, 54)},
        {"39 bytes of info header", Cut(whole, 14 + 39)},
        {"packed, 39 bytes of info header", Cut(InfoHeader(Info(2, 2, 24)), 39)},
        {"108-byte header", BitmapFile(InfoHeader(WithHeaderSize(info24, 108)), {}, pixels)},
        {"124-byte header", BitmapFile(InfoHeader(WithHeaderSize(info24, 124)), {}, pixels)},
        {"64-byte header", BitmapFile(InfoHeader(WithHeaderSize(info24, 64)), {}, pixels)},
        {"width 0", BitmapFile(InfoHeader(Info(0, 2, 24)), {}, pixels)},
        {"negative width", BitmapFile(InfoHeader(Info(-2, 2, 24)), {}, pixels)},
        {"height 0", BitmapFile(InfoHeader(Info(2, 0, 24)), {}, pixels)},
        {"core height 0", BitmapFile(CoreHeader(2, 0, 24), {}, pixels)},
        {"bit count 0", BitmapFile(InfoHeader(Info(2, 2, 0)), {}, pixels)},
        {"bit count 33", BitmapFile(InfoHeader(Info(2, 2, 33)), {}, pixels)},
        {"colours used 70000", BitmapFile(InfoHeader(WithColors(info8, 70000)), {}, pixels)},
        {"colours used 65536", BitmapFile(InfoHeader(WithColors(info8, 65536)), {}, pixels)},
        {"colour table beyond 16 bits",
         BitmapFile(InfoHeader(WithColors(Info(2, 2, 16, 3), 16381)), {}, pixels)},
        {"block above 256 MiB", BitmapFile(InfoHeader(Info(100000, 1000, 24)), {}, pixels)},
        {"most negative height", BitmapFile(InfoHeader(Info(1, INT32_MIN, 32)), {}, pixels)},
        {"largest sizes", BitmapFile(InfoHeader(Info(INT32_MAX, INT32_MAX, 32)), {}, pixels)},
        {"run-length image size 4 GiB",
         BitmapFile(InfoHeader(WithImageSize(Info(2, 2, 8, 1), UINT32_MAX)), {}, pixels)},
    };
    // A fresh memory per case also checks that a refused load leaves no block behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingMemory memory;
        Loaded loaded(memory, c.File);
        EXPECT_EQ(loaded.Block, nullptr);
    }
}

TEST(LoadBitmap, AllocationFailureGivesNothing)
{
    // A 16-byte limit is below any block with a 40-byte header, so the allocation fails. The load
    // must then return null, and the memory destructor confirms nothing was kept.
    RecordingMemory memory(16);
    Loaded loaded(memory, LoadCases()[0].File);
    EXPECT_EQ(loaded.Block, nullptr);
}

// A file cut at any length gives nothing while its headers are incomplete, and otherwise the same
// block as the whole file with zeros wherever the cut file has no bytes.
TEST(LoadBitmap, FileCutAtEveryLength)
{
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.Name);
        if (c.File.size() > 2000 || c.Block.ColorsImportant != 0)
            continue;     // long files take long; a core table is checked on its own below
        RecordingMemory memory;
        Loaded whole(memory, c.File);
        ASSERT_NE(whole.Block, nullptr);
        const size_t blockSize = PackedBitmapSize(whole.Block);
        // A file without a file header starts with its info header's size byte, 40, rather than
        // 'B'.
        const bool packed = c.File[0] != 'B';
        // Loading needs the 40-byte info header, plus the 14-byte file header when there is one.
        // Shorter cuts must give nothing.
        const size_t headerEnd = packed ? 40 : 54;

        // Where each block byte behind the header comes from in the file.
        std::vector<size_t> source(blockSize, SIZE_MAX);
        const size_t tableBytes = c.Block.Table.size();
        const size_t fileTableAt = headerEnd;
        for (size_t i = 0; i < tableBytes; ++i)
            source[40 + i] = fileTableAt + i;
        // A full file's pixels start at the offset stored at file byte 10; a packed file's pixels
        // follow its table.
        const size_t fileBitsAt = packed ? fileTableAt + tableBytes : GetU32(c.File.data() + 10);
        for (size_t i = 0; 40 + tableBytes + i < blockSize; ++i)
            source[40 + tableBytes + i] = fileBitsAt + i;

        for (size_t cut = 0; cut < c.File.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // An exact-size copy, so that the sanitizers see any read past the cut.
            const Bytes bytes(c.File.begin(), c.File.begin() + long(cut));
            // Uses the same memory as the whole file. Each part releases its block at the end of
            // its iteration, before the next cut.
            Loaded part(memory, bytes);
            if (cut < headerEnd) {
                EXPECT_EQ(part.Block, nullptr);
                continue;
            }
            ASSERT_NE(part.Block, nullptr);
            // The block size depends only on the headers, so every accepted cut gives the same
            // size as the whole file.
            ASSERT_EQ(PackedBitmapSize(part.Block), blockSize);
            EXPECT_EQ(part.Range(0, 40), whole.Range(0, 40));
            for (size_t i = 40; i < blockSize; ++i) {
                // A byte comes from the whole file only when its source offset lies before the
                // cut. For example, in the gap case a cut at 60 leaves every pixel byte zero,
                // since the pixels start at 64.
                const uint8_t expected = source[i] < cut ? whole.Block[i] : 0;
                if (part.Block[i] != expected) {
                    ADD_FAILURE() << "block byte " << i;
                    // Stops at the first wrong byte, so a bad cut is reported once rather than
                    // once per byte.
                    break;
                }
            }
        }
    }
}

TEST(LoadBitmap, CoreTableCutInsideAnEntryKeepsZeros)
{
    Bytes triples = Numbered(48, 1);
    const Bytes file = BitmapFile(CoreHeader(8, 1, 4), triples, Numbered(4, 200));
    // Behind the file header, 40 bytes must be there even for the 12-byte core header.
    for (size_t held = 28; held <= 48; ++held) {
        SCOPED_TRACE("table bytes held " + std::to_string(held));
        RecordingMemory memory;
        // The file keeps 14 + 12 header bytes and held table bytes. held starts at 28 because 14 +
        // 12 + 28 = 54 is the shortest length the loader accepts.
        Loaded loaded(memory, Bytes(file.begin(), file.begin() + long(14 + 12 + held)));
        ASSERT_NE(loaded.Block, nullptr);
        for (size_t i = 0; i < 16; ++i) {
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(loaded.Block[40 + 4 * i + k], 3 * i + k < held ? triples[3 * i + k] : 0);
            // The fourth byte of every widened entry is zero.
            EXPECT_EQ(loaded.Block[40 + 4 * i + 3], 0);
        }
        // The 8 pixels at 4 bits take 4 bytes behind the 64-byte table, and all of them were cut
        // off.
        EXPECT_EQ(loaded.Range(40 + 64, 4), Bytes(4, 0));
    }
}

// Damaged headers never make a block that says more than it holds: whoever draws it reads within
// the block. The sanitizers watch every read of the file bytes.
TEST(LoadBitmap, DamagedFilesNeverOverstateTheirBlock)
{
    const std::vector<LoadCase> cases = LoadCases();
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    int loadedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes file = cases[random() % cases.size()].File;
        if (file.size() > 4000)
            continue;
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips; ++i) {
            // Half of the changes land within the first 70 bytes, where the headers lie, because
            // damage there changes what the loader decides.
            const size_t at = random() % 2 ? random() % (file.size() < 70 ? file.size() : 70)
                                           : random() % file.size();
            const uint8_t flipped = uint8_t(file[at] ^ (1u << (random() % 8)));
            // Two times in three the byte is replaced by a random value; otherwise a single
            // flipped bit is written.
            file[at] = random() % 3 ? uint8_t(random()) : flipped;
        }
        if (random() % 3 == 0)
            file.resize(random() % (file.size() + 1));

        // A 16 MiB limit refuses the huge sizes a damaged header can claim.
        RecordingMemory memory(size_t(16) << 20);
        Loaded loaded(memory, file);
        if (!loaded.Block)
            continue;
        ++loadedCount;
        const uint8_t* header = loaded.Block;
        // The size the block derives from its own header must equal what was allocated.
        ASSERT_EQ(PackedBitmapSize(loaded.Block), memory.SizeOf(loaded.Block));
        const uint32_t compression = GetU32(header + 16);
        // For compression 0 and 3 the stored image size must cover every padded row. Width 3 at 24
        // bits is 72 bits, rounded up to 96, a 12-byte stride.
        if (compression == 0 || compression == 3) {
            const int32_t height = GetI32(header + 8);
            // Negating in 64 bits keeps INT32_MIN from overflowing.
            const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
            const uint64_t bits = uint64_t(GetU16(header + 14)) * GetU32(header + 4);
            const uint64_t stride = (bits + 31) / 32 * 4;
            EXPECT_GE(GetU32(header + 20), stride * rows);
        }
        const uint32_t colors = GetU32(header + 32);
        if (colors != 0) {
            // A nonzero colours-used field must match what BitmapColorCount derives from the
            // header.
            EXPECT_EQ(BitmapColorCount(header), colors);
        }
    }
    // Makes sure the damage is not so heavy that every file is refused and the checks above never
    // run.
    EXPECT_GT(loadedCount, 100) << "the damage should leave many files loadable";
}

TEST(LoadBitmap, ColorCountAndPaletteSize)
{
    const struct {
        const char* Name;
        Bytes Header;
        uint16_t Colors, PaletteSize;
    } cases[] = {
        {"core 1-bit", CoreHeader(1, 1, 1), 2, 6},
        {"core 8-bit", CoreHeader(1, 1, 8), 256, 768},
        {"core 24-bit", CoreHeader(1, 1, 24), 0, 0},
        {"info 4-bit", InfoHeader(Info(1, 1, 4)), 16, 64},
        {"info 8-bit, 16 used", InfoHeader(WithColors(Info(1, 1, 8), 16)), 16, 64},
        {"info 24-bit, 256 used", InfoHeader(WithColors(Info(1, 1, 24), 256)), 256, 1024},
        {"info 16-bit bitfields", InfoHeader(Info(1, 1, 16, 3)), 0, 12},
        {"info 32-bit BI_RGB", InfoHeader(Info(1, 1, 32)), 0, 0},
    };
    // Core entries take three bytes and info entries four: 256 core colours take 768 bytes and 16
    // info colours take 64. Bit fields add 12 mask bytes without adding colours.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(BitmapColorCount(c.Header.data()), c.Colors);
        EXPECT_EQ(BitmapPaletteSize(c.Header.data()), c.PaletteSize);
    }
}

// The converter's file, loaded from disk: the block is its info header and its pixel rows.
TEST(LoadBitmap, LoadsTheConvertersFile)
{
    ScratchFolder folder;
    const std::string jpegPath = folder.Path("picture.jpg"), bitmapPath = folder.Path("SSS1.tmp");
    TestPictureSpec spec;
    spec.Width = 3;
    spec.Height = 2;
    std::string error;
    ASSERT_TRUE(WriteFileBytes(jpegPath, MakeTestJpeg(spec, &error))) << error;
    ASSERT_TRUE(ConvertShowPicture(jpegPath.c_str(), bitmapPath.c_str(), 0));
    const Bytes file = ReadFileBytes(bitmapPath);
    // A 3 x 2, 24-bit picture has 12-byte rows, so 24 pixel bytes follow the 54 header bytes: 78
    // in all.
    ASSERT_EQ(file.size(), 78u);

    RecordingMemory memory;
    uint8_t* block = static_cast<uint8_t*>(LoadBitmapFile(bitmapPath.c_str(), memory));
    ASSERT_NE(block, nullptr);
    // The block drops the 14-byte file header: 40 + 24 = 64.
    EXPECT_EQ(memory.SizeOf(block), 64u);
    EXPECT_EQ(GetU32(block + 20), 24u);
    EXPECT_EQ(GetU32(block + 32), 0u);
    // The file's info header, with the image size filled in.
    const Bytes infoHeader = Concat({Bytes(file.begin() + 14, file.begin() + 34), U32(24),
                                     Bytes(file.begin() + 38, file.begin() + 54)});
    EXPECT_EQ(Bytes(block, block + 40), infoHeader);
    EXPECT_EQ(Bytes(block + 40, block + 64), Bytes(file.begin() + 54, file.end()));
    // Released by hand because this block did not come through Loaded.
    memory.Release(block);

    // A missing file gives null and allocates nothing, which the memory destructor checks.
    EXPECT_EQ(LoadBitmapFile(folder.Path("missing.bmp").c_str(), memory), nullptr);
}

}  // namespace

namespace {

// The 24-bit pixel of a loaded block at column x, row y counted from the top.
uint32_t PixelAt(const uint8_t* block, int32_t x, int32_t y)
{
    const int32_t width = GetI32(block + 4);
    const int32_t height = GetI32(block + 8);
    const int32_t rows = height < 0 ? -height : height;
    // 24-bit rows are padded to four bytes. Width 37 gives 111 bytes, stored as 112.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    // A bottom-up block stores the top row last, so row y is at rows - 1 - y; a top-down block
    // (negative height) stores it first.
    const uint8_t* p = block + 40 + size_t(height < 0 ? y : rows - 1 - y) * stride + size_t(x) * 3;
    // The three stored bytes are read low byte first.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// What the stretch into a side x side texture image makes of a block: each texel's pixel.
std::vector<uint32_t> Stretched(const uint8_t* block, int32_t side)
{
    const int32_t width = GetI32(block + 4);
    const int32_t height = GetI32(block + 8);
    std::vector<int32_t> columns(static_cast<size_t>(side));
    std::vector<int32_t> lines(static_cast<size_t>(side));
    // One source index per texel along each axis. The columns pass false as the third argument and
    // the rows pass true.
    MapStretchAxis(width, side, false, columns.data());
    MapStretchAxis(height < 0 ? -height : height, side, true, lines.data());
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x)
            texels.push_back(PixelAt(block, columns[size_t(x)], lines[size_t(y)]));
    }
    return texels;
}

// A 24-bit picture of width x rows whose every pixel differs from the others; top-down when asked.
Bytes DistinctPicture(int32_t width, int32_t rows, bool topDown)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    Bytes pixels(stride * size_t(rows), 0);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t x = 0; x < width; ++x) {
            // Values start at 1, so no pixel is zero and a zero can only mean bytes the file did
            // not supply. Values stay distinct below 2^24 pixels, well above the 500 used here.
            const uint32_t value = uint32_t(r * width + x + 1);
            for (int b = 0; b < 3; ++b)
                pixels[size_t(r) * stride + size_t(x) * 3 + size_t(b)] = uint8_t(value >> (8 * b));
        }
    }
    // The pixel rows are written in the same order either way; only the sign of the height tells
    // the loader which row is the top.
    return BitmapFile(InfoHeader(Info(width, topDown ? -rows : rows, 24)), {}, pixels);
}

}  // namespace

// A picture loaded for its texture side holds no more than side x side pixels, and stretches to
// exactly the texels the whole picture does, whichever axes are larger than the side and whichever
// way its rows are stored.
TEST(LoadBitmapSampled, StretchesToTheTexelsOfTheWholePicture)
{
    const struct {
        int32_t Width, Rows, Side;
    } cases[] = {
        {225, 150, 64},   // both axes larger (a 3:2 photograph decoded at 3/8)
        {150, 225, 64},   // portrait
        {300, 40, 64},    // only the columns larger
        {40, 300, 64},    // only the rows larger
        {64, 65, 64},     // one row above the side
        {129, 97, 128},
        {1, 500, 16},     // a single column
        {37, 23, 64},     // smaller than the side: loaded whole
        {64, 64, 64},
    };
    for (const auto& c : cases) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Rows << " for " << c.Side
                                            << (topDown ? ", top-down" : ""));
            const Bytes file = DistinctPicture(c.Width, c.Rows, topDown);
            RecordingMemory memory;
            Loaded whole(memory, file);
            MemorySource source(file);
            // Reads the file through its own source, independently of the whole load above.
            auto* sampled = static_cast<uint8_t*>(LoadBitmapSampledFrom(source, c.Side, memory));
            ASSERT_NE(whole.Block, nullptr);
            ASSERT_NE(sampled, nullptr);
            const int32_t width = GetI32(sampled + 4);
            const int32_t height = GetI32(sampled + 8);
            const int32_t rows = height < 0 ? -height : height;
            // At most side columns and side rows are kept. An axis smaller than the side keeps its
            // own size, as in 37 x 23 for 64.
            EXPECT_EQ(width, std::min(c.Width, c.Side));
            EXPECT_EQ(rows, std::min(c.Rows, c.Side));
            // The sampled block's header must describe exactly its allocation, as a whole load's
            // header does.
            EXPECT_EQ(memory.SizeOf(sampled), PackedBitmapSize(sampled));
            EXPECT_EQ(Stretched(sampled, c.Side), Stretched(whole.Block, c.Side));
            memory.Release(sampled);
        }
    }
}

// Pictures the sampling does not take are loaded whole; a file that ends early keeps zero pixels
// where it has none; a header the loader refuses gives nothing.
TEST(LoadBitmapSampled, OtherPicturesAndDamagedFiles)
{
    RecordingMemory memory;
    const Bytes palettePicture =
        BitmapFile(InfoHeader(Info(200, 100, 8)), Numbered(256 * 4, 1), Numbered(200 * 100, 3));
    const Bytes masked = BitmapFile(InfoHeader(Info(200, 100, 32, 3)), Numbered(12, 1),
                                    Numbered(200 * 100 * 4, 5));
    const Bytes tabled24 = BitmapFile(InfoHeader(WithColors(Info(200, 100, 24), 2)), Numbered(8, 1),
                                      Numbered(600 * 100, 9));
    // The sampled load must copy these pictures whole, byte for byte.
    for (const Bytes* file : {&palettePicture, &masked, &tabled24}) {
        Loaded whole(memory, *file);
        MemorySource source(*file);
        auto* loaded = static_cast<uint8_t*>(LoadBitmapSampledFrom(source, 16, memory));
        ASSERT_NE(loaded, nullptr);
        // Equal sizes also mean the 200 x 100 picture was not reduced to 16 x 16.
        ASSERT_EQ(memory.SizeOf(loaded), memory.SizeOf(whole.Block));
        EXPECT_EQ(Bytes(loaded, loaded + memory.SizeOf(loaded)),
                  whole.Range(0, memory.SizeOf(whole.Block)));
        memory.Release(loaded);
    }
    // Side 0: whole.
    const Bytes large = DistinctPicture(100, 80, false);
    {
        MemorySource source(large);
        // With side 0 the full width of 100 is kept.
        auto* loaded = static_cast<uint8_t*>(LoadBitmapSampledFrom(source, 0, memory));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(GetI32(loaded + 4), 100);
        memory.Release(loaded);
    }
    // Cut in the middle of its rows: the rows it holds are sampled, the others are zero.
    const Bytes cut = Cut(large, large.size() / 2);
    {
        MemorySource source(cut);
        auto* loaded = static_cast<uint8_t*>(LoadBitmapSampledFrom(source, 16, memory));
        ASSERT_NE(loaded, nullptr);
        // The file is bottom-up, so its first half holds the bottom rows. The sampled top row
        // comes from past the cut and stays zero, while row 15, the last of 16, has data.
        EXPECT_EQ(PixelAt(loaded, 0, 0), 0u) << "the top rows are at the file's end";
        EXPECT_NE(PixelAt(loaded, 0, 15), 0u) << "the bottom rows come first";
        memory.Release(loaded);
    }
    // 20 bytes end inside the info header, which the loader refuses.
    const Bytes header = Cut(large, 20);
    MemorySource refused(header);
    EXPECT_EQ(LoadBitmapSampledFrom(refused, 16, memory), nullptr);
    // A 100-byte limit is below a 16 x 16 sampled block, 40 + 16 x 48 = 808 bytes, so the load
    // fails and returns null.
    RecordingMemory tight(100);
    MemorySource source(large);
    EXPECT_EQ(LoadBitmapSampledFrom(source, 16, tight), nullptr);
}
