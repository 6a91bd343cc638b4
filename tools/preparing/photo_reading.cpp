#include "photo_reading.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "turbojpeg_handle.h"
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, text, n) == 0;
}

bool SizeAcceptable(int width, int height, std::string* error)
{
    if (width <= 0 || height <= 0)
        return Fail(error, "the picture has no size");
    if (uint64_t(width) * uint64_t(height) > kMostPhotoPixels)
        return Fail(error, "the picture is larger than 400 megapixels");
    return true;
}

// Over black, the colour of the letterbox, so transparent parts blend with it.
void LayOverBlack(const uint8_t* rgba, size_t pixels, uint8_t* rgb)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        rgb[0] = uint8_t((rgba[0] * a + 127) / 255);
        rgb[1] = uint8_t((rgba[1] * a + 127) / 255);
        rgb[2] = uint8_t((rgba[2] * a + 127) / 255);
    }
}

// ---- JPEG

bool JpegFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error)
{
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!tj.Handle ||
        tjDecompressHeader3(tj.Handle, file.data(), static_cast<unsigned long>(file.size()), &width,
                            &height, &subsampling, &colourspace) != 0)
        return Fail(error, std::string("not a JPEG picture that decodes (") +
                               (tj.Handle ? tjGetErrorStr2(tj.Handle) : "no decoder") + ")");
    if (!SizeAcceptable(width, height, error))
        return false;
    facts->Width = width;
    facts->Height = height;
    facts->PlainColourJpeg = colourspace == TJCS_YCbCr;
    ReadExif(file.data(), file.size(), &facts->TakenAt, &facts->Orientation);
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& file, int minWidth, int minHeight, RgbImage* image,
                std::string* error)
{
    TjHandle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!tj.Handle ||
        tjDecompressHeader3(tj.Handle, file.data(), static_cast<unsigned long>(file.size()), &width,
                            &height, &subsampling, &colourspace) != 0)
        return Fail(error, "not a JPEG picture that decodes");
    // The smallest reduction that keeps both sides large enough; the factors are ordered largest
    // first.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor chosen = {1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        if (TJSCALED(width, f) >= minWidth && TJSCALED(height, f) >= minHeight &&
            double(f.num) / f.denom < double(chosen.num) / chosen.denom)
            chosen = f;
    }
    image->Width = TJSCALED(width, chosen);
    image->Height = TJSCALED(height, chosen);
    const size_t pixels = size_t(image->Width) * size_t(image->Height);
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    // Straight into the caller's pixels (a buffer of the same size is reused as it is), or, for
    // CMYK, into a buffer of its own.
    std::vector<uint8_t> fourComponents;
    std::vector<uint8_t>& decoded = cmyk ? fourComponents : image->Pixels;
    decoded.resize(pixels * (cmyk ? 4 : 3));
    // Corrupt data is a warning in libjpeg: the picture decodes with what could be made of it, as
    // the saver would show it.
    if (tjDecompress2(tj.Handle, file.data(), static_cast<unsigned long>(file.size()), decoded.data(),
                      image->Width, 0, image->Height, cmyk ? TJPF_CMYK : TJPF_RGB, 0) != 0 &&
        tjGetErrorCode(tj.Handle) != TJERR_WARNING)
        return Fail(error, std::string("the JPEG does not decode (") + tjGetErrorStr2(tj.Handle) + ")");
    if (!cmyk)
        return true;
    // CMYK JPEGs store their samples inverted (255 minus the ink), as Adobe's encoders write them
    // and every other encoder follows; without a colour management system, the plain product.
    image->Pixels.resize(pixels * 3);
    const uint8_t* in = decoded.data();
    uint8_t* out = image->Pixels.data();
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 3)
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t((in[c] * in[3] + 127) / 255);
    return true;
}

// ---- HEIF

struct HeifContext {
    heif_context* Context = heif_context_alloc();
    heif_image_handle* Handle = nullptr;
    heif_image* Image = nullptr;
    ~HeifContext()
    {
        if (Image)
            heif_image_release(Image);
        if (Handle)
            heif_image_handle_release(Handle);
        heif_context_free(Context);
    }
};

bool OpenHeif(const std::vector<uint8_t>& file, HeifContext* heif, std::string* error)
{
    heif_error e = heif_context_read_from_memory_without_copy(heif->Context, file.data(), file.size(),
                                                              nullptr);
    if (e.code == heif_error_Ok)
        e = heif_context_get_primary_image_handle(heif->Context, &heif->Handle);
    if (e.code != heif_error_Ok)
        return Fail(error, std::string("not a HEIF picture that reads (") + e.message + ")");
    return true;
}

bool HeifFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error)
{
    HeifContext heif;
    if (!OpenHeif(file, &heif, error))
        return false;
    // libheif applies the file's own rotation and mirroring while decoding; its EXIF orientation
    // repeats them and must not be applied again.
    facts->Width = heif_image_handle_get_width(heif.Handle);
    facts->Height = heif_image_handle_get_height(heif.Handle);
    if (!SizeAcceptable(facts->Width, facts->Height, error))
        return false;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(heif.Handle, "Exif", &id, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(heif.Handle, id);
        std::vector<uint8_t> block(size);
        // The block starts with a 4-byte offset to the TIFF header; libexif wants "Exif\0\0" there.
        if (size > 4 && heif_image_handle_get_metadata(heif.Handle, id, block.data()).code == heif_error_Ok) {
            const uint32_t skip = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) |
                                  (uint32_t(block[2]) << 8) | block[3];
            if (skip <= size - 4) {
                std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
                exif.insert(exif.end(), block.begin() + 4 + skip, block.end());
                int ignored = 1;
                ReadExif(exif.data(), exif.size(), &facts->TakenAt, &ignored);
            }
        }
    }
    return true;
}

bool DecodeHeif(const std::vector<uint8_t>& file, RgbImage* image, std::string* error)
{
    HeifContext heif;
    if (!OpenHeif(file, &heif, error))
        return false;
    const bool alpha = heif_image_handle_has_alpha_channel(heif.Handle) != 0;
    heif_error e = heif_decode_image(heif.Handle, &heif.Image, heif_colorspace_RGB,
                                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                     nullptr);
    if (e.code != heif_error_Ok)
        return Fail(error, std::string("the HEIF picture does not decode (") + e.message + ")");
    const int width = heif_image_get_width(heif.Image, heif_channel_interleaved);
    const int height = heif_image_get_height(heif.Image, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(heif.Image, heif_channel_interleaved, &stride);
    if (!plane || !SizeAcceptable(width, height, error))
        return Fail(error, "the HEIF picture does not decode");
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = plane + size_t(y) * size_t(stride);
        uint8_t* out = image->Pixels.data() + size_t(y) * size_t(width) * 3;
        if (alpha)
            LayOverBlack(row, size_t(width), out);
        else
            std::memcpy(out, row, size_t(width) * 3);
    }
    return true;
}

// ---- PNG

bool ReadPng(const std::vector<uint8_t>& file, bool pixels, PhotoFacts* facts, RgbImage* image,
             std::string* error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size()))
        return Fail(error, std::string("not a PNG picture that reads (") + png.message + ")");
    const int width = int(std::min<png_uint_32>(png.width, 1u << 30));
    const int height = int(std::min<png_uint_32>(png.height, 1u << 30));
    if (!SizeAcceptable(width, height, error)) {
        png_image_free(&png);
        return false;
    }
    if (!pixels) {
        png_image_free(&png);
        facts->Width = width;
        facts->Height = height;
        return true;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
        return Fail(error, std::string("the PNG picture does not decode (") + png.message + ")");
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(size_t(width) * size_t(height) * 3);
    LayOverBlack(rgba.data(), size_t(width) * size_t(height), image->Pixels.data());
    return true;
}

// ---- WebP

bool WebpFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error)
{
    WebPData data = {file.data(), file.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux)
        return Fail(error, "not a WebP picture that reads");
    facts->Width = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
    facts->Height = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        std::vector<uint8_t> exif;
        const uint8_t* bytes = chunk.chunk.bytes;
        if (chunk.chunk.size < 6 || std::memcmp(bytes, "Exif\0\0", 6) != 0)
            exif = {'E', 'x', 'i', 'f', 0, 0};
        exif.insert(exif.end(), bytes, bytes + chunk.chunk.size);
        ReadExif(exif.data(), exif.size(), &facts->TakenAt, &facts->Orientation);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return SizeAcceptable(facts->Width, facts->Height, error);
}

bool DecodeWebp(const std::vector<uint8_t>& file, RgbImage* image, std::string* error)
{
    int width = 0, height = 0;
    uint8_t* rgba = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
    if (!rgba)
        return Fail(error, "the WebP picture does not decode");
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(size_t(width) * size_t(height) * 3);
    LayOverBlack(rgba, size_t(width) * size_t(height), image->Pixels.data());
    WebPFree(rgba);
    return true;
}

// ---- TIFF, read from memory through libtiff's client procedures.

struct MemoryFile {
    const std::vector<uint8_t>* Bytes;
    toff_t At = 0;
};

tsize_t MemoryRead(thandle_t h, tdata_t buffer, tsize_t size)
{
    MemoryFile* f = static_cast<MemoryFile*>(h);
    const toff_t left = f->At < f->Bytes->size() ? f->Bytes->size() - f->At : 0;
    const toff_t n = std::min<toff_t>(left, toff_t(size));
    std::memcpy(buffer, f->Bytes->data() + f->At, size_t(n));
    f->At += n;
    return tsize_t(n);
}
tsize_t MemoryWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t MemorySeek(thandle_t h, toff_t offset, int whence)
{
    MemoryFile* f = static_cast<MemoryFile*>(h);
    const toff_t base = whence == SEEK_CUR ? f->At : whence == SEEK_END ? f->Bytes->size() : 0;
    f->At = base + offset;
    return f->At;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<MemoryFile*>(h)->Bytes->size(); }
int MemoryMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, tdata_t, toff_t) {}

struct Tiff {
    MemoryFile File;
    TIFF* Handle;
    explicit Tiff(const std::vector<uint8_t>& bytes) : File{&bytes}
    {
        // libtiff reports through global handlers; the caller gets one line of its own instead.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        Handle = TIFFClientOpen("photo", "rm", &File, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                MemorySize, MemoryMap, MemoryUnmap);
    }
    ~Tiff()
    {
        if (Handle)
            TIFFClose(Handle);
    }
};

bool ReadTiff(const std::vector<uint8_t>& file, bool pixels, PhotoFacts* facts, RgbImage* image,
              std::string* error)
{
    Tiff tiff(file);
    if (!tiff.Handle)
        return Fail(error, "not a TIFF picture that reads");
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.Handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.Handle, TIFFTAG_IMAGELENGTH, &height);
    if (width > (1u << 30) || height > (1u << 30) || !SizeAcceptable(int(width), int(height), error))
        return Fail(error, "the TIFF picture has no usable size");
    if (!pixels) {
        facts->Width = int(width);
        facts->Height = int(height);
        uint16_t orientation = 1;
        if (TIFFGetField(tiff.Handle, TIFFTAG_ORIENTATION, &orientation))
            facts->Orientation = NormalOrientation(orientation);
        char* taken = nullptr;
        if (TIFFGetField(tiff.Handle, TIFFTAG_DATETIME, &taken) && taken)
            facts->TakenAt = taken;
        return true;
    }
    TIFFRGBAImage reader;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff.Handle, message) || !TIFFRGBAImageBegin(&reader, tiff.Handle, 0, message))
        return Fail(error, std::string("the TIFF picture does not decode (") + message + ")");
    // Rows as stored: the orientation tag is applied afterwards, like every other format's.
    reader.req_orientation = reader.orientation;
    std::vector<uint32_t> raster(size_t(width) * size_t(height));
    const int ok = TIFFRGBAImageGet(&reader, raster.data(), width, height);
    TIFFRGBAImageEnd(&reader);
    if (!ok)
        return Fail(error, "the TIFF picture does not decode");
    std::vector<uint8_t> rgba(raster.size() * 4);
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t p = raster[i];
        rgba[i * 4 + 0] = uint8_t(TIFFGetR(p));
        rgba[i * 4 + 1] = uint8_t(TIFFGetG(p));
        rgba[i * 4 + 2] = uint8_t(TIFFGetB(p));
        rgba[i * 4 + 3] = uint8_t(TIFFGetA(p));
    }
    image->Width = int(width);
    image->Height = int(height);
    image->Pixels.resize(raster.size() * 3);
    LayOverBlack(rgba.data(), raster.size(), image->Pixels.data());
    return true;
}

}  // namespace

PhotoFormat SniffPhotoFormat(const std::vector<uint8_t>& head)
{
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return PhotoFormat::Jpeg;
    if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n"))
        return PhotoFormat::Png;
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP"))
        return PhotoFormat::Webp;
    if (head.size() >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                             (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)))
        return PhotoFormat::Tiff;
    if (head.size() >= 12 && heif_check_filetype(head.data(), int(std::min<size_t>(head.size(), 64))) ==
                                 heif_filetype_yes_supported)
        return PhotoFormat::Heif;
    return PhotoFormat::Unknown;
}

bool HasPhotoExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* known : {"jpg", "jpeg", "jpe", "heic", "heif", "png", "webp", "tif", "tiff"})
        if (ext == known)
            return true;
    return false;
}

namespace {

bool ReadFactsOfFormat(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error)
{
    switch (facts->Format) {
    case PhotoFormat::Jpeg: return JpegFacts(file, facts, error);
    case PhotoFormat::Heif: return HeifFacts(file, facts, error);
    case PhotoFormat::Png: return ReadPng(file, false, facts, nullptr, error);
    case PhotoFormat::Webp: return WebpFacts(file, facts, error);
    case PhotoFormat::Tiff: return ReadTiff(file, false, facts, nullptr, error);
    case PhotoFormat::Unknown: break;
    }
    return Fail(error, "not a JPEG, HEIF, PNG, WebP or TIFF picture");
}

}  // namespace

bool ReadPhotoFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error,
                    uint64_t mostPixels)
{
    *facts = PhotoFacts();
    facts->Format = SniffPhotoFormat(file);
    if (!ReadFactsOfFormat(file, facts, error))
        return false;
    if (uint64_t(facts->Width) * uint64_t(facts->Height) > mostPixels)
        return Fail(error, "the picture has more than " + std::to_string(mostPixels) + " pixels");
    return true;
}

bool DecodePhoto(const std::vector<uint8_t>& file, const PhotoFacts& facts, int minWidth,
                 int minHeight, RgbImage* image, std::string* error)
{
    PhotoFacts ignored;
    switch (facts.Format) {
    case PhotoFormat::Jpeg: return DecodeJpeg(file, minWidth, minHeight, image, error);
    case PhotoFormat::Heif: return DecodeHeif(file, image, error);
    case PhotoFormat::Png: return ReadPng(file, true, &ignored, image, error);
    case PhotoFormat::Webp: return DecodeWebp(file, image, error);
    case PhotoFormat::Tiff: return ReadTiff(file, true, &ignored, image, error);
    case PhotoFormat::Unknown: break;
    }
    return Fail(error, "not a JPEG, HEIF, PNG, WebP or TIFF picture");
}

void ReadExif(const uint8_t* data, size_t size, std::string* takenAt, int* orientation)
{
    *orientation = 1;
    if (size > 0xFFFFFFFFu)
        return;
    ExifData* exif = exif_data_new_from_data(data, unsigned(size));
    if (!exif)
        return;
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
            *orientation = NormalOrientation(exif_get_short(entry->data, exif_data_get_byte_order(exif)));
    }
    for (ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED}) {
        ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], tag);
        if (entry && entry->format == EXIF_FORMAT_ASCII && entry->size >= 19) {
            *takenAt = std::string(reinterpret_cast<const char*>(entry->data), 19);
            break;
        }
    }
    exif_data_unref(exif);
}
