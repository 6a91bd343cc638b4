// Reading a photograph of any common format into upright-able RGB pixels, with what it says about
// itself: its orientation tag and when it was taken. Decoding is the libraries' work (libjpeg-turbo,
// libheif, libpng, libwebp, libtiff); EXIF is read with libexif. Decoded pixels are sRGB: a
// picture's embedded profile (JPEG APP2, HEIF colr, PNG iCCP/gAMA/cHRM, WebP ICCP, TIFF's tag) is
// applied with LittleCMS (photo_colour.h); a picture without one is taken as sRGB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "photo_geometry.h"

enum class PhotoFormat { Unknown, Jpeg, Heif, Png, Webp, Tiff };

// The format by the file's first bytes (never by its name).
PhotoFormat SniffPhotoFormat(const std::vector<uint8_t>& head);

// True when a folder's file with this name is taken as a photograph (the extension, in any case).
bool HasPhotoExtension(const std::string& name);

struct PhotoFacts {
    PhotoFormat Format = PhotoFormat::Unknown;
    int Width = 0, Height = 0;  // as stored, before the orientation
    int Orientation = 1;        // still to be applied to the decoded pixels (1 when the decoder did)
    std::string TakenAt;        // EXIF "YYYY:MM:DD HH:MM:SS" when the photograph says so, else empty
    bool PlainColourJpeg = false;  // a JPEG in YCbCr: a lossless transform keeps it one the saver reads
    bool Cmyk = false;             // a JPEG of CMYK or YCCK
    bool SrgbColour = true;        // a JPEG's colours need no conversion (checked for JPEGs only)
};

// Pictures above this many pixels are refused before decoding: a broken or hostile header must not
// make us allocate gigabytes (the largest photographs people have are around 100 megapixels).
constexpr uint64_t kMostPhotoPixels = 400ull * 1000 * 1000;

// What the file says about itself, without decoding its pixels (the JPEG's header only; other
// formats are parsed by their libraries). False with `error` set when it is no picture we read,
// or one of more than `mostPixels`.
bool ReadPhotoFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error,
                    uint64_t mostPixels = kMostPhotoPixels);

// The most memory DecodePhoto takes for this picture with these least sizes, in bytes.
uint64_t DecodingBytes(const PhotoFacts& facts, int minWidth, int minHeight);

// Decodes the stored pixels (not yet turned upright) as sRGB, transparent parts laid over black in
// linear light. A damaged or truncated file is refused, never filled in. A JPEG
// is decoded at the smallest of libjpeg's reductions (1/8 steps) that still gives at least
// minWidth x minHeight pixels; other formats at full size. `image` may hold an earlier picture,
// whose buffer is reused.
bool DecodePhoto(const std::vector<uint8_t>& file, const PhotoFacts& facts, int minWidth,
                 int minHeight, RgbImage* image, std::string* error);

// The date and time an EXIF block (starting "Exif\0\0" or a JPEG file) gives as taken, and its
// orientation (1 when absent).
void ReadExif(const uint8_t* data, size_t size, std::string* takenAt, int* orientation);
