// Photographs for the preparation's tests, made with the formats' own libraries, and prepared
// pictures decoded independently of the code under test.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <libheif/heif.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "photo_geometry.h"
#include "test_files.h"

inline RgbImage DecodeJpeg(const std::vector<uint8_t>& jpeg)
{
    RgbImage image;
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &image.Width,
                            &image.Height, &subsampling, &colourspace) == 0) {
        image.Pixels.resize(size_t(image.Width) * size_t(image.Height) * 3);
        if (tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), image.Pixels.data(),
                          image.Width, 0, image.Height, TJPF_RGB, 0) != 0)
            image = RgbImage();
    }
    tjDestroy(tj);
    return image;
}

struct TiffSpec {
    int Width = 64, Height = 48;
    uint16_t Extra = 0;  // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA: four channels (associated: multiplied)
    int Orientation = 1;
    std::vector<uint8_t> Icc;
    std::string DateTime, TakenAt;  // the main directory's and the EXIF directory's, when not empty
};

inline std::vector<uint8_t> MakeTestTiff(const uint8_t* pixels, const TiffSpec& spec)
{
    ScratchFolder folder;
    const std::string path = folder.Path("p.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    const uint16_t channels = spec.Extra ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(spec.Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(spec.Height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(spec.Orientation));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(spec.Height));
    if (spec.Extra)
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &spec.Extra);
    if (!spec.Icc.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(spec.Icc.size()), spec.Icc.data());
    if (!spec.DateTime.empty())
        TIFFSetField(tiff, TIFFTAG_DATETIME, spec.DateTime.c_str());
    const size_t row = size_t(spec.Width) * channels;
    for (int y = 0; y < spec.Height; ++y)
        TIFFWriteScanline(tiff, const_cast<uint8_t*>(pixels) + size_t(y) * row, uint32_t(y), 0);
    if (!spec.TakenAt.empty()) {
        // The EXIF directory is written after the main one, which then points to it.
        uint64_t exif = 0;
        TIFFWriteDirectory(tiff);
        TIFFCreateEXIFDirectory(tiff);
        TIFFSetField(tiff, EXIFTAG_DATETIMEORIGINAL, spec.TakenAt.c_str());
        TIFFWriteCustomDirectory(tiff, &exif);
        TIFFSetDirectory(tiff, 0);
        TIFFSetField(tiff, TIFFTAG_EXIFIFD, exif);
        TIFFRewriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return ReadFileBytes(path);
}

// An 8-bit HEIC of the RGB pixels, with an ICC profile when one is given; empty when libheif has
// no HEVC encoder here.
inline std::vector<uint8_t> MakeTestHeic(const uint8_t* rgb, int width, int height,
                                         const std::vector<uint8_t>& icc = {})
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 98);
    // Full chroma, so that flat colours survive the encoding.
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    if (!icc.empty())
        heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        std::memcpy(plane + y * stride, rgb + size_t(y) * size_t(width) * 3, size_t(width) * 3);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    ScratchFolder folder;
    heif_context_write_to_file(context, folder.Path("p.heic").c_str());
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return ReadFileBytes(folder.Path("p.heic"));
}
