#include "jpeg_to_bitmap.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

#include "bitmap_file.h"
#include "little_endian.h"
#include "texture_side.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBitsOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr int kDotsPerCentimetre = 2;
constexpr int kBytesPerPixel = 3;

// The most memory the decoder's whole-image arrays may take together (the picture and, for
// progressive streams, the coefficients of the full-size picture). The decoded picture on its own
// stays within the loader's kMostPictureBytes. A hostile header can claim 65500 x 65500 pixels;
// such a picture is refused before any of it is decoded, by the size check below or by the memory
// manager (a fatal error).
constexpr uint32_t kMostDecoderBytes = uint32_t(512) << 20;

// The decoder's error record: the library's error manager, and behind it the point to resume at
// when the decoder meets a fatal error.
struct PictureErrorManager {
    jpeg_error_mgr Standard;
    jmp_buf RecoveryPoint;
};

// Reports the fatal error the standard way and goes back to the conversion routine; never returns
// to the library.
void PictureErrorExit(j_common_ptr decoder)
{
    decoder->err->output_message(decoder);
    PictureErrorManager* errors = reinterpret_cast<PictureErrorManager*>(decoder->err);
    std::longjmp(errors->RecoveryPoint, 1);
}

// Where the rows go: the temporary bitmap file, or a packed bitmap in memory (what the bitmap
// loader makes of that file).
struct RowTarget {
    std::FILE* File = nullptr;
    PictureMemory* Memory = nullptr;
    uint8_t* Block = nullptr;      // the packed bitmap, made when the picture's size is known
    bool WriteFailed = false;      // a row's place in the file could not be reached
};

// The output stage: gathers the decoded rows in a band of a few hundred KiB and puts each full
// band where its rows belong (the file and the packed bitmap store the bottom row first), so that
// the decoded picture is never held whole beside its copy. It lives in the decoder's image pool.
struct BitmapFileWriter {
    RowTarget* Target;
    JSAMPARRAY RowBuffer;          // the band's row the decoder fills next
    JDIMENSION RowBufferHeight;
    JSAMPARRAY Band;
    JDIMENSION BandHeight;
    JDIMENSION BandFilled;         // rows of the band in use
    uint32_t DataWidth;
    uint32_t RowWidth;
    int32_t PadBytes;
    uint32_t CurrentRow;           // picture row of the band's next row
    bool RowsInFileOrder;          // the decoder delivers blue, green, red already
};

// The most bytes a band of rows takes (at least one row).
constexpr uint32_t kBandBytes = uint32_t(1) << 19;

// JFIF densities in dots per centimetre become pixels per metre; other units give no resolution.
int32_t PixelsPerMetre(j_decompress_ptr decoder, UINT16 density)
{
    return decoder->density_unit == kDotsPerCentimetre ? int32_t(density) * 100 : 0;
}

// The 40-byte info header of the picture as a 24-bit bottom-up bitmap, with `imageSize` in its
// image size field (the file leaves it 0; the loader puts the rows' size there).
void FillInfoHeader(j_decompress_ptr decoder, uint32_t imageSize, uint8_t* infoHeader)
{
    std::memset(infoHeader, 0, kInfoHeaderSize);
    PutU32(infoHeader + 0, kInfoHeaderSize);
    PutU32(infoHeader + 4, decoder->output_width);
    PutU32(infoHeader + 8, decoder->output_height);
    PutU16(infoHeader + 12, 1);                                   // planes
    PutU16(infoHeader + 14, 8 * kBytesPerPixel);                  // bits per pixel
    PutU32(infoHeader + 20, imageSize);
    PutU32(infoHeader + 24, uint32_t(PixelsPerMetre(decoder, decoder->X_density)));
    PutU32(infoHeader + 28, uint32_t(PixelsPerMetre(decoder, decoder->Y_density)));
}

// The 14-byte file header and the 40-byte info header of a 24-bit bottom-up bitmap.
void WriteBitmapHeaders(j_decompress_ptr decoder, BitmapFileWriter* writer)
{
    uint8_t fileHeader[kFileHeaderSize] = {};
    uint8_t infoHeader[kInfoHeaderSize];
    const uint32_t imageBytes = writer->RowWidth * decoder->output_height;

    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    PutU32(fileHeader + 2, kBitsOffset + imageBytes);
    PutU32(fileHeader + 10, kBitsOffset);
    FillInfoHeader(decoder, 0, infoHeader);

    std::fwrite(fileHeader, 1, sizeof fileHeader, writer->Target->File);
    std::fwrite(infoHeader, 1, sizeof infoHeader, writer->Target->File);
}

// The file's headers, or the packed bitmap with its header (its rows zeroed until they come). A
// packed bitmap that cannot be had ends the decoding as the memory manager's failure would.
void StartBitmapOutput(j_decompress_ptr decoder, BitmapFileWriter* writer)
{
    RowTarget* target = writer->Target;
    if (target->File != nullptr) {
        WriteBitmapHeaders(decoder, writer);
        return;
    }
    const size_t imageBytes = size_t(writer->RowWidth) * decoder->output_height;
    target->Block = static_cast<uint8_t*>(target->Memory->AllocateZeroed(kInfoHeaderSize + imageBytes));
    if (target->Block == nullptr)
        ERREXIT1(decoder, JERR_OUT_OF_MEMORY, 0);
    FillInfoHeader(decoder, uint32_t(imageBytes), target->Block);
}

// Puts the band's rows where they belong, bottom row first: in the file one seek and a run of
// writes, since the band's rows sit side by side there in reverse order.
void WriteBand(j_decompress_ptr decoder, BitmapFileWriter* writer)
{
    if (writer->BandFilled == 0)
        return;
    const uint32_t bandTop = writer->CurrentRow - writer->BandFilled;
    const uint64_t bottomFromEnd = decoder->output_height - writer->CurrentRow;
    RowTarget* target = writer->Target;
    if (target->File != nullptr) {
        if (std::fseek(target->File, long(kBitsOffset + bottomFromEnd * writer->RowWidth), SEEK_SET) != 0)
            target->WriteFailed = true;
        for (JDIMENSION k = writer->BandFilled; k > 0; --k)
            std::fwrite(writer->Band[k - 1], 1, writer->RowWidth, target->File);
    } else {
        uint8_t* bits = target->Block + kInfoHeaderSize;
        for (JDIMENSION k = 0; k < writer->BandFilled; ++k) {
            const uint64_t fileRow = decoder->output_height - 1 - (bandTop + k);
            std::memcpy(bits + fileRow * writer->RowWidth, writer->Band[k], writer->RowWidth);
        }
    }
    writer->BandFilled = 0;
}

// Takes the one row the decoder put into the band: pixels turned from red, green, blue to blue,
// green, red unless the decoder delivered them so, then the pad bytes. A full band is put out.
void PutBitmapRows(j_decompress_ptr decoder, BitmapFileWriter* writer, JDIMENSION rowsSupplied)
{
    if (rowsSupplied == 0 || writer->CurrentRow >= decoder->output_height)
        return;
    JSAMPLE* row = writer->RowBuffer[0];
    ++writer->CurrentRow;
    ++writer->BandFilled;

    JSAMPLE* out = row;
    if (writer->RowsInFileOrder) {
        out += writer->DataWidth;
    } else {
        for (JDIMENSION x = 0; x < decoder->output_width; ++x) {
            const JSAMPLE red = out[0];
            out[0] = out[2];
            out[2] = red;
            out += kBytesPerPixel;
        }
    }
    for (int32_t pad = 0; pad < writer->PadBytes; ++pad)
        *out++ = 0;

    if (writer->BandFilled == writer->BandHeight)
        WriteBand(decoder, writer);
    writer->RowBuffer = writer->Band + writer->BandFilled;
}

// Puts out the last band and flushes the file.
void FinishBitmapOutput(j_decompress_ptr decoder, BitmapFileWriter* writer)
{
    WriteBand(decoder, writer);
    if (writer->Target->File != nullptr)
        std::fflush(writer->Target->File);
}

// The decoder's progress hook, which looks at a cancellation before each row: the decoding ends
// at the recovery point like a fatal error, but without a message.
struct CancellableProgress {
    jpeg_progress_mgr Standard;
    const std::atomic<bool>* Cancelled;
};

void CheckCancelled(j_common_ptr decoder)
{
    const CancellableProgress* progress = reinterpret_cast<CancellableProgress*>(decoder->progress);
    if (progress->Cancelled->load(std::memory_order_relaxed))
        std::longjmp(reinterpret_cast<PictureErrorManager*>(decoder->err)->RecoveryPoint, 1);
}

// A picture that needs a texture no larger than the decoding's limit is decoded at the fewest
// eighths of its size that keep it at least as large as its texture; the side, from the full size,
// goes to the decoding.
void ChooseScale(j_decompress_ptr decoder, PictureDecoding& decoding)
{
    if (decoding.TextureLimit <= 0)
        return;
    const int32_t width = int32_t(decoder->image_width);
    const int32_t height = int32_t(decoder->image_height);
    decoding.TextureSide = TextureSide(width, height, decoding.TextureLimit);
    decoder->scale_num = unsigned(PictureScaleEighths(width, height, decoding.TextureSide));
    decoder->scale_denom = 8;
}

// Only three-component output (red, green, blue) fits the file, and the decoded picture must stay
// within what the loader takes (which also keeps the file's size within its 32-bit field). Grayscale
// pictures are asked for as RGB, which the decoder gives; four-colour (CMYK, YCCK) pictures cannot
// be turned into RGB by the decoder and are refused. A decoder with libjpeg-turbo's colour space
// extensions delivers colour and grayscale pictures as blue, green, red: the file's own order.
bool ChooseOutputFormat(j_decompress_ptr decoder)
{
#ifdef JCS_EXTENSIONS
    if (decoder->jpeg_color_space == JCS_GRAYSCALE || decoder->jpeg_color_space == JCS_YCbCr ||
        decoder->jpeg_color_space == JCS_RGB)
        decoder->out_color_space = JCS_EXT_BGR;
#else
    if (decoder->jpeg_color_space == JCS_GRAYSCALE)
        decoder->out_color_space = JCS_RGB;
#endif
    jpeg_calc_output_dimensions(decoder);
    if (decoder->output_components != kBytesPerPixel)
        return false;
    return RgbPictureFits(decoder->output_width, decoder->output_height);
}

// The writer for the decoder's picture, or nullptr when the picture does not fit a 24-bit bitmap
// file. Runs after jpeg_read_header and before jpeg_start_decompress.
BitmapFileWriter* CreateBitmapFileWriter(j_decompress_ptr decoder)
{
    if (!ChooseOutputFormat(decoder))
        return nullptr;

    j_common_ptr common = reinterpret_cast<j_common_ptr>(decoder);
    BitmapFileWriter* writer = static_cast<BitmapFileWriter*>(
        decoder->mem->alloc_small(common, JPOOL_IMAGE, sizeof(BitmapFileWriter)));
    writer->Target = nullptr;
    writer->DataWidth = decoder->output_width * kBytesPerPixel;
    writer->RowWidth = writer->DataWidth;
    while (writer->RowWidth & 3)
        ++writer->RowWidth;
    writer->PadBytes = int32_t(writer->RowWidth - writer->DataWidth);
    writer->CurrentRow = 0;
#ifdef JCS_EXTENSIONS
    writer->RowsInFileOrder = decoder->out_color_space == JCS_EXT_BGR;
#else
    writer->RowsInFileOrder = false;
#endif
    writer->BandHeight = std::max<JDIMENSION>(1, kBandBytes / writer->RowWidth);
    writer->BandHeight = std::min<JDIMENSION>(writer->BandHeight, decoder->output_height);
    writer->Band = decoder->mem->alloc_sarray(common, JPOOL_IMAGE, writer->RowWidth, writer->BandHeight);
    writer->BandFilled = 0;
    writer->RowBuffer = writer->Band;
    writer->RowBufferHeight = 1;
    return writer;
}

// The show file opened at the picture's stream, or nullptr.
std::FILE* OpenPictureStream(const char* showPath, int32_t jpegOffset)
{
    std::FILE* const showFile = std::fopen(showPath, "rb");
    if (!showFile)
        return nullptr;
    // A negative offset would leave the stream at the start of the file; it names no picture.
    if (jpegOffset < 0 || std::fseek(showFile, jpegOffset, SEEK_SET) != 0) {
        std::fclose(showFile);
        return nullptr;
    }
    return showFile;
}

// Decodes the stream the show file stands at into the target; true when it was decoded to its end,
// false on a fatal decoder error, a picture the target cannot hold or a cancelled decoding.
//
// Nothing with a destructor lives in this frame: a fatal decoder error comes back to the setjmp
// below through longjmp. The decoder, the error record, the progress record, the decoding and the
// target are changed after the setjmp only through their addresses.
bool DecodePictureStream(std::FILE* showFile, PictureDecoding& decoding, RowTarget& target)
{
    jpeg_decompress_struct decoder = {};    // so that an early error destroys an empty decoder
    PictureErrorManager errors;
    decoder.err = jpeg_std_error(&errors.Standard);
    errors.Standard.error_exit = PictureErrorExit;
    if (setjmp(errors.RecoveryPoint)) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }

    jpeg_create_decompress(&decoder);
    decoder.mem->max_memory_to_use = long(kMostDecoderBytes);
    CancellableProgress progress = {};
    if (decoding.Cancelled != nullptr) {
        progress.Standard.progress_monitor = CheckCancelled;
        progress.Cancelled = decoding.Cancelled;
        decoder.progress = &progress.Standard;
    }
    jpeg_stdio_src(&decoder, showFile);
    jpeg_read_header(&decoder, TRUE);
    ChooseScale(&decoder, decoding);

    BitmapFileWriter* const writer = CreateBitmapFileWriter(&decoder);
    if (!writer) {
        jpeg_destroy_decompress(&decoder);
        return false;
    }
    writer->Target = &target;

    jpeg_start_decompress(&decoder);
    StartBitmapOutput(&decoder, writer);
    while (decoder.output_scanline < decoder.output_height) {
        const JDIMENSION rows =
            jpeg_read_scanlines(&decoder, writer->RowBuffer, writer->RowBufferHeight);
        PutBitmapRows(&decoder, writer, rows);
    }
    FinishBitmapOutput(&decoder, writer);

    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return true;
}

}  // namespace

bool ConvertShowPicture(const char* showPath, const char* bitmapPath, int32_t jpegOffset,
                        PictureDecoding& decoding)
{
    decoding.TextureSide = 0;
    std::FILE* const showFile = OpenPictureStream(showPath, jpegOffset);
    if (!showFile)
        return false;
    std::FILE* const bitmapFile = std::fopen(bitmapPath, "wb");
    if (!bitmapFile) {
        std::fclose(showFile);
        return false;
    }
    // Rows are written in buffers of 64 KiB rather than the stream's default few KiB: a picture of
    // megabytes takes far fewer writes.
    std::setvbuf(bitmapFile, nullptr, _IOFBF, size_t(1) << 16);

    RowTarget target;
    target.File = bitmapFile;
    const bool decoded = DecodePictureStream(showFile, decoding, target);
    std::fclose(showFile);
    // A bitmap file that could not be written whole (a full disk) is a failed conversion.
    const bool written = !target.WriteFailed && std::ferror(bitmapFile) == 0;
    return std::fclose(bitmapFile) == 0 && written && decoded;
}

bool ConvertShowPicture(const char* showPath, const char* bitmapPath, int32_t jpegOffset)
{
    PictureDecoding fullSize;
    return ConvertShowPicture(showPath, bitmapPath, jpegOffset, fullSize);
}

void* DecodeShowPicture(const char* showPath, int32_t jpegOffset, PictureDecoding& decoding,
                        PictureMemory& memory)
{
    decoding.TextureSide = 0;
    std::FILE* const showFile = OpenPictureStream(showPath, jpegOffset);
    if (!showFile)
        return nullptr;
    RowTarget target;
    target.Memory = &memory;
    const bool decoded = DecodePictureStream(showFile, decoding, target);
    std::fclose(showFile);
    if (decoded)
        return target.Block;
    if (target.Block != nullptr)
        memory.Release(target.Block);
    return nullptr;
}
