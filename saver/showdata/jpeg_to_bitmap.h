// Decodes one JPEG stream of the show file into an uncompressed 24-bit bottom-up bitmap file.
#pragma once
#include <atomic>
#include <cstdint>

class PictureMemory;

// How a picture is decoded for the scene.
struct PictureDecoding {
    // Above 0: the largest texture side the picture may get. Its side (TextureSide of the stream's
    // full width and height within this limit) is stored below, and a picture larger than that side
    // in both dimensions is decoded at the fewest eighths of its size that keep it at least that
    // large (PictureScaleEighths), by the decoder's own scaling.
    int32_t TextureLimit = 0;
    // Set from another thread, it ends the decoding as a failed conversion.
    const std::atomic<bool>* Cancelled = nullptr;
    // Out: the texture side for the picture's full size (0 without a TextureLimit, or when the
    // header could not be read).
    int32_t TextureSide = 0;
};

// Whether the stream at `jpegOffset` of `showPath` was decoded to its end and written to
// `bitmapPath`; false on any failure (files that cannot be opened, fatal decoder errors, a decoded
// picture larger than the bitmap loader takes, a cancelled decoding).
bool ConvertShowPicture(const char* showPath, const char* bitmapPath, int32_t jpegOffset,
                        PictureDecoding& decoding);
// The picture at its full size.
bool ConvertShowPicture(const char* showPath, const char* bitmapPath, int32_t jpegOffset);

// The same picture decoded straight into a packed bitmap from `memory`, the block LoadBitmapFile
// makes of the file that ConvertShowPicture writes, without the file; nullptr on the same failures.
void* DecodeShowPicture(const char* showPath, int32_t jpegOffset, PictureDecoding& decoding,
                        PictureMemory& memory);
