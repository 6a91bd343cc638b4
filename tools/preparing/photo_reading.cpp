/*
 * Reads photographs held in memory as JPEG, HEIF, PNG, WebP or TIFF and turns them into packed
 * 8-bit sRGB pictures. Work runs in two passes: ReadPhotoFacts sniffs the format from the leading
 * bytes and reads only what is cheap (size, orientation, date taken, colour traits), then
 * DecodePhoto decodes the pixels by the format recorded there. DecodingBytes estimates the memory
 * the second pass takes from the same facts, so ReadPhotoFacts must come first. Each decoder ends
 * in the same sRGB conversion, and any alpha is laid over black. minWidth and minHeight only let
 * the JPEG decoder decode at a reduced size.
 */
#include "photo_reading.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <libexif/exif-data.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "photo_colour.h"
#include "turbojpeg_handle.h"
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

// Stores the message only when the caller asked for one, and returns false so that a failing path
// can end in a single `return Fail(...)`.
bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

// The size test comes before memcmp so a short buffer is never read past its end: looking for
// "WEBP" at 8 needs at least 12 bytes.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, text, n) == 0;
}

// The product is taken in 64 bits so two large sides cannot overflow int before the limit is
// compared.
bool SizeAcceptable(int width, int height, std::string* error)
{
    if (width <= 0 || height <= 0)
        return Fail(error, "the picture has no size");
    if (uint64_t(width) * uint64_t(height) > kMostPhotoPixels)
        return Fail(error, "the picture is larger than 400 megapixels");
    return true;
}

// sRGB's 8-bit levels in linear light.
struct LinearLevels {
    // Built once for all 256 levels, so mixing costs a table lookup per channel instead of a pow.
    float Of[256];
    LinearLevels()
    {
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            // The sRGB decoding curve: level 128 gives about 0.216 in linear light, not 0.5.
            Of[v] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
    }
};

uint8_t SrgbLevel(float linear)
{
    // The inverse curve, rounded by the added 0.5 and clamped into a byte: white at half cover
    // (0.5 linear) comes back as about 188, not 128.
    const double c = linear <= 0.0031308f ? 12.92 * linear : 1.055 * std::pow(double(linear), 1 / 2.4) - 0.055;
    return uint8_t(std::clamp(c * 255.0 + 0.5, 0.0, 255.0));
}

// Straight-alpha sRGB pixels laid over black, the colour of the letterbox, so that transparent
// parts blend with it; mixed in linear light, as light mixes. `rgb` may be `rgba` itself: each
// pixel is read whole before its three bytes are written, and they never reach the next pixel.
void LayOverBlack(const uint8_t* rgba, size_t pixels, uint8_t* rgb)
{
    // A function-local static, so the table is built once, on the first call, even with several
    // workers calling at once.
    static const LinearLevels linear;
    for (size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        const uint8_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
        // Opaque pixels are copied untouched, so they lose nothing to the round trip through
        // linear light.
        if (a == 255) {
            rgb[0] = r, rgb[1] = g, rgb[2] = b;
            continue;
        }
        // Alpha 0 makes cover 0 and so black, whatever colour the pixel held.
        const float cover = a / 255.0f;
        rgb[0] = SrgbLevel(linear.Of[r] * cover);
        rgb[1] = SrgbLevel(linear.Of[g] * cover);
        rgb[2] = SrgbLevel(linear.Of[b] * cover);
    }
}

// Premultiplied pixels (colour times alpha, as libtiff's reader gives them) made straight.
void Unpremultiply(uint8_t* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        // Alpha 0 is skipped to avoid dividing by it; such a pixel turns black over the letterbox
        // anyway.
        if (a == 255 || a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            rgba[c] = uint8_t(std::min(255u, (rgba[c] * 255u + a / 2) / a));
    }
}

// RGBA pixels of the source's colours, already in `image` four bytes a pixel, made the sRGB
// picture over black.
void FinishRgba(const ColourSource& source, RgbImage* image)
{
    // The pointer is taken before the resize, which only shrinks the vector, so the three-byte
    // pixels LayOverBlack packed at the front are what stays.
    const size_t pixels = size_t(image->Width) * size_t(image->Height);
    uint8_t* data = image->Pixels.data();
    ConvertToSrgb(source, PixelLayout::Rgba, data, data, pixels);
    LayOverBlack(data, pixels, data);
    image->Pixels.resize(pixels * 3);
}

// ---- JPEG

// The smallest of libjpeg's reductions that keeps both sides at least minWidth x minHeight.
tjscalingfactor JpegReduction(int width, int height, int minWidth, int minHeight)
{
    // Candidates that enlarge are skipped. For 4000 x 3000 with a minimum of 1000 x 750, 1/4 (1000
    // x 750) is chosen and 1/8 (500 x 375) is too small; when no reduction fits, the full size {1,
    // 1} stays.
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
    return chosen;
}

// Reads only the header, the ICC profile and the EXIF, never the scans.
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
    // With Huffman coding every 8 x 8 block of the first component takes at least one bit, even
    // in the plainest progressive scan: a file shorter than that is cut short, whatever its header
    // claims.
    if (uint64_t(file.size()) * 512 < uint64_t(width) * uint64_t(height) &&
        !JpegArithmeticCoded(file.data(), file.size()))
        return Fail(error, "the JPEG is cut short (" + std::to_string(file.size()) +
                               " bytes cannot hold " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels)");
    facts->Width = width;
    facts->Height = height;
    // CMYK and YCCK both decode as four components and share the CMYK path.
    facts->Cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    ColourSource colour;
    colour.Icc = JpegIccProfile(file.data(), file.size());
    // A CMYK file never counts as sRGB, whatever profile it carries; this flag and the next gate
    // the lossless turn of the preparing step.
    facts->SrgbColour = !facts->Cmyk && IsSrgb(colour);
    // Only YCbCr counts as plain: greyscale, RGB and CMYK JPEGs are always decoded.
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
    // The same choice DecodingBytes makes from the facts, so the memory taken matches the
    // estimate.
    const tjscalingfactor chosen = JpegReduction(width, height, minWidth, minHeight);
    image->Width = TJSCALED(width, chosen);
    image->Height = TJSCALED(height, chosen);
    const size_t pixels = size_t(image->Width) * size_t(image->Height);
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    // Straight into the caller's pixels (a buffer of the same size is reused as it is), or, for
    // CMYK, into a buffer of its own.
    std::vector<uint8_t> fourComponents;
    // A reference that picks the buffer: three-component pictures decode into the caller's vector
    // with no copy.
    std::vector<uint8_t>& decoded = cmyk ? fourComponents : image->Pixels;
    decoded.resize(pixels * (cmyk ? 4 : 3));
    // libjpeg takes damaged or missing data as a warning and makes grey of it; a photograph cut
    // short by an interrupted copy is refused instead, and named.
    if (tjDecompress2(tj.Handle, file.data(), static_cast<unsigned long>(file.size()), decoded.data(),
                      image->Width, 0, image->Height, cmyk ? TJPF_CMYK : TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0)
        return Fail(error, std::string(tjGetErrorCode(tj.Handle) == TJERR_WARNING
                                           ? "the JPEG is damaged or cut short ("
                                           : "the JPEG does not decode (") +
                               tjGetErrorStr2(tj.Handle) + ")");
    ColourSource colour;
    colour.Icc = JpegIccProfile(file.data(), file.size());
    // The conversion is done in place; its result is not checked on this path.
    if (!cmyk) {
        ConvertToSrgb(colour, PixelLayout::Rgb, decoded.data(), decoded.data(), pixels);
        return true;
    }
    // CMYK JPEGs store their samples inverted (255 minus the ink), as Adobe's encoders write them
    // and every other encoder follows. With the file's profile they are converted as its printer
    // would print them; without one, by the plain product of each ink's absence.
    image->Pixels.resize(pixels * 3);
    // When it reports no conversion (no usable profile), the fallback below runs instead.
    if (ConvertToSrgb(colour, PixelLayout::InvertedCmyk, decoded.data(), image->Pixels.data(), pixels))
        return true;
    const uint8_t* in = decoded.data();
    uint8_t* out = image->Pixels.data();
    for (size_t i = 0; i < pixels; ++i, in += 4, out += 3)
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t((in[c] * in[3] + 127) / 255);
    return true;
}

// ---- HEIF

struct HeifContext {
    // The context is allocated as the object is made; the destructor releases image, handle and
    // context in the reverse order of their making.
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
    // Read without a copy: libheif keeps pointing into `file`, which outlives the HeifContext in
    // each caller.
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
    // Only the first Exif block is asked for.
    if (heif_image_handle_get_list_of_metadata_block_IDs(heif.Handle, "Exif", &id, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(heif.Handle, id);
        std::vector<uint8_t> block(size);
        // The block starts with a 4-byte offset to the TIFF header; libexif wants "Exif\0\0" there.
        if (size > 4 && heif_image_handle_get_metadata(heif.Handle, id, block.data()).code == heif_error_Ok) {
            // The offset is big-endian; size > 4 keeps `size - 4` below from wrapping round.
            const uint32_t skip = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) |
                                  (uint32_t(block[2]) << 8) | block[3];
            // The bound keeps `block.begin() + 4 + skip` inside the block: with a block of 20
            // bytes an offset up to 16 is accepted.
            if (skip <= size - 4) {
                std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
                exif.insert(exif.end(), block.begin() + 4 + skip, block.end());
                // The orientation read here is thrown away, so facts->Orientation keeps its
                // default from ReadPhotoFacts.
                int ignored = 1;
                ReadExif(exif.data(), exif.size(), &facts->TakenAt, &ignored);
            }
        }
    }
    return true;
}

// The colours a HEIF says it holds: an ICC profile (iPhone photographs carry Display P3's), or
// the primaries and transfer of its nclx box.
ColourSource HeifColour(heif_image_handle* handle)
{
    ColourSource colour;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    // An ICC profile takes precedence; an empty or unreadable one is cleared and the picture is
    // converted as if it carried none.
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        colour.Icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
        if (colour.Icc.empty() ||
            heif_image_handle_get_raw_color_profile(handle, colour.Icc.data()).code != heif_error_Ok)
            colour.Icc.clear();
        return colour;
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (type != heif_color_profile_type_nclx ||
        heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return colour;
    // BT.709's primaries are sRGB's, and so is an unspecified choice; only other primaries or a
    // transfer that is not sRGB's make a profile.
    const int primaries = nclx->color_primaries, transfer = nclx->transfer_characteristics;
    // Primaries 1 and 2 with any transfer other than the three listed leave the source without
    // chromaticities; anything else passes the box's primaries, white point and transfer on to the
    // conversion.
    if (!(primaries == 1 || primaries == 2) || transfer == 4 || transfer == 5 || transfer == 8) {
        colour.HasChromaticities = true;
        colour.NclxTransfer = transfer;
        colour.WhiteX = nclx->color_primary_white_x, colour.WhiteY = nclx->color_primary_white_y;
        colour.RedX = nclx->color_primary_red_x, colour.RedY = nclx->color_primary_red_y;
        colour.GreenX = nclx->color_primary_green_x, colour.GreenY = nclx->color_primary_green_y;
        colour.BlueX = nclx->color_primary_blue_x, colour.BlueY = nclx->color_primary_blue_y;
    }
    heif_nclx_color_profile_free(nclx);
    return colour;
}

bool DecodeHeif(const std::vector<uint8_t>& file, RgbImage* image, std::string* error)
{
    HeifContext heif;
    if (!OpenHeif(file, &heif, error))
        return false;
    // The chroma follows the alpha, so the copy below takes three or four bytes a pixel.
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
    // A missing plane or an unusable size both end in the same message, replacing
    // SizeAcceptable's.
    if (!plane || !SizeAcceptable(width, height, error))
        return Fail(error, "the HEIF picture does not decode");
    const size_t bytes = alpha ? 4 : 3;
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(size_t(width) * size_t(height) * bytes);
    // Row by row, because libheif's stride may be wider than the row: the padding is dropped.
    for (int y = 0; y < height; ++y)
        std::memcpy(image->Pixels.data() + size_t(y) * size_t(width) * bytes,
                    plane + size_t(y) * size_t(stride), size_t(width) * bytes);
    const ColourSource colour = HeifColour(heif.Handle);
    if (!alpha) {
        ConvertToSrgb(colour, PixelLayout::Rgb, image->Pixels.data(), image->Pixels.data(),
                      size_t(width) * size_t(height));
        return true;
    }
    // FinishRgba expects straight alpha, so premultiplied colours are divided back first.
    if (heif_image_handle_is_premultiplied_alpha(heif.Handle))
        Unpremultiply(image->Pixels.data(), size_t(width) * size_t(height));
    FinishRgba(colour, image);
    return true;
}

// ---- PNG, through libpng's full interface: its simplified one takes a 16-bit file that says
// nothing of its colours as linear light, and hides the chunks that do say.

struct PngReader {
    // A reference: the file must outlive the reader. At is the read position; Message keeps
    // "damaged" when libpng fails without a text.
    const std::vector<uint8_t>& Bytes;
    size_t At = 0;
    std::string Message = "damaged";
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<png_bytep> Rows;
    png_uint_32 Width = 0, Height = 0;
    int Depth = 0, Type = 0;
    explicit PngReader(const std::vector<uint8_t>& bytes) : Bytes(bytes) {}
    // Destroys the info struct only when it was made.
    ~PngReader()
    {
        if (Png)
            png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

void PngRead(png_structp png, png_bytep out, size_t n)
{
    PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
    // At never passes the size, so the subtraction cannot wrap; png_error does not return, it
    // jumps back through PngError.
    if (n > r->Bytes.size() - r->At)
        png_error(png, "the file is cut short");
    std::memcpy(out, r->Bytes.data() + r->At, n);
    r->At += n;
}

void PngError(png_structp png, png_const_charp message)
{
    // Keeps libpng's text for the caller, then jumps back to the setjmp in PngReadInto.
    static_cast<PngReader*>(png_get_error_ptr(png))->Message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop a read.
void PngWarning(png_structp, png_const_charp) {}

// The header, and with `image` the pixels as RGBA of the file's own colours, which `colour`
// describes. libpng's errors jump back here: nothing that needs destroying lives in this frame.
bool PngReadInto(PngReader& r, RgbImage* image, ColourSource* colour)
{
    // Returns false when an error jumps back here.
    if (setjmp(png_jmpbuf(r.Png)))
        return false;
    png_set_read_fn(r.Png, &r, PngRead);
    png_read_info(r.Png, r.Info);
    int interlace = 0;
    png_get_IHDR(r.Png, r.Info, &r.Width, &r.Height, &r.Depth, &r.Type, &interlace, nullptr, nullptr);
    // Without a picture only the header is wanted: no transforms are set up.
    if (!image)
        return true;
    // An sRGB chunk wins over a profile, and gAMA and cHRM are looked at only when neither is
    // present.
    if (png_get_valid(r.Png, r.Info, PNG_INFO_sRGB)) {
        // sRGB: nothing to convert.
    } else if (png_get_valid(r.Png, r.Info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(r.Png, r.Info, &name, &compression, &profile, &length) && profile)
            colour->Icc.assign(profile, profile + length);
    } else {
        double gamma = 0;
        if (png_get_gAMA(r.Png, r.Info, &gamma))
            colour->Gamma = gamma;
        ColourSource& c = *colour;
        c.HasChromaticities = png_get_cHRM(r.Png, r.Info, &c.WhiteX, &c.WhiteY, &c.RedX, &c.RedY,
                                           &c.GreenX, &c.GreenY, &c.BlueX, &c.BlueY) != 0;
    }
    // These transforms bring every colour type and depth to 8-bit RGBA: palettes and low-depth
    // grey expanded, tRNS made alpha, grey copied to three channels, 16 bits scaled down, and an
    // opaque alpha added where there is none.
    if (r.Type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.Png);
    if (r.Type == PNG_COLOR_TYPE_GRAY && r.Depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.Png);
    if (png_get_valid(r.Png, r.Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.Png);
    if (r.Type == PNG_COLOR_TYPE_GRAY || r.Type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.Png);
    if (r.Depth == 16)
        png_set_scale_16(r.Png);
    png_set_filler(r.Png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image run all passes of an interlaced file into the full rows.
    png_set_interlace_handling(r.Png);
    png_read_update_info(r.Png, r.Info);
    // The buffer below holds exactly four bytes a pixel; any other row length is refused through
    // libpng's error jump.
    if (png_get_rowbytes(r.Png, r.Info) != size_t(r.Width) * 4)
        png_error(r.Png, "an unexpected pixel layout");
    image->Width = int(r.Width);
    image->Height = int(r.Height);
    image->Pixels.resize(size_t(r.Width) * size_t(r.Height) * 4);
    r.Rows.resize(r.Height);
    for (png_uint_32 y = 0; y < r.Height; ++y)
        r.Rows[y] = image->Pixels.data() + size_t(y) * size_t(r.Width) * 4;
    png_read_image(r.Png, r.Rows.data());
    return true;
}

// The bytes of compressed picture data (the IDAT chunks) the file holds.
uint64_t PngDataBytes(const std::vector<uint8_t>& file)
{
    uint64_t total = 0;
    // Starts after the 8-byte signature. Each chunk is 4 bytes of length, 4 of type, its data and
    // 4 of CRC, hence 12 + length; a 64-bit position keeps a huge length from wrapping round.
    for (uint64_t at = 8; at + 8 <= file.size();) {
        const uint8_t* chunk = file.data() + at;
        const uint64_t length = uint64_t(chunk[0]) << 24 | uint64_t(chunk[1]) << 16 |
                                uint64_t(chunk[2]) << 8 | chunk[3];
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0)
            total += length;
        at += 12 + length;
    }
    return total;
}

bool ReadPng(const std::vector<uint8_t>& file, bool pixels, PhotoFacts* facts, RgbImage* image,
             std::string* error)
{
    PngReader r(file);
    // `&r` is both the error pointer read by PngError and, through png_set_read_fn, the reader
    // PngRead uses.
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
    r.Info = r.Png ? png_create_info_struct(r.Png) : nullptr;
    if (!r.Info)
        return Fail(error, "no PNG reader");
    ColourSource colour;
    if (!PngReadInto(r, pixels ? image : nullptr, &colour))
        return Fail(error, std::string(pixels ? "the PNG picture does not decode ("
                                              : "not a PNG picture that reads (") + r.Message + ")");
    // Sides above 2^30 are refused before the cast to int could make them negative.
    if (r.Width > (1u << 30) || r.Height > (1u << 30) || !SizeAcceptable(int(r.Width), int(r.Height), error))
        return Fail(error, "the PNG picture has no usable size");
    if (pixels) {
        FinishRgba(colour, image);
        return true;
    }
    // Deflate makes at most 1032 bytes of 1: a file whose data is shorter than that allows is cut
    // short or lies about its size, and is refused before anything is allocated for it.
    const int channels = r.Type == PNG_COLOR_TYPE_RGB ? 3 : r.Type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : r.Type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // One filter byte per row besides the pixels: 1000 x 1000 RGB at 8 bits is 1000 x 3001 =
    // 3,001,000 bytes, so at least 2,908 bytes of IDAT are needed.
    const uint64_t raw = uint64_t(r.Height) * ((uint64_t(r.Width) * channels * r.Depth + 7) / 8 + 1);
    if (PngDataBytes(file) * 1032 < raw)
        return Fail(error, "the PNG is cut short (its data cannot hold " + std::to_string(r.Width) +
                               " x " + std::to_string(r.Height) + " pixels)");
    facts->Width = int(r.Width);
    facts->Height = int(r.Height);
    return true;
}

// ---- WebP

bool WebpFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error)
{
    // The demuxer checks the container and gives the canvas size, without decoding the picture.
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
        // The chunk is handed to libexif with an "Exif\0\0" prefix when it lacks one, and as it is
        // when it has it.
        if (chunk.chunk.size < 6 || std::memcmp(bytes, "Exif\0\0", 6) != 0)
            exif = {'E', 'x', 'i', 'f', 0, 0};
        exif.insert(exif.end(), bytes, bytes + chunk.chunk.size);
        ReadExif(exif.data(), exif.size(), &facts->TakenAt, &facts->Orientation);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    // Checked after the demuxer is freed, so refusing leaks nothing.
    return SizeAcceptable(facts->Width, facts->Height, error);
}

bool DecodeWebp(const std::vector<uint8_t>& file, RgbImage* image, std::string* error)
{
    int width = 0, height = 0;
    if (!WebPGetInfo(file.data(), file.size(), &width, &height) || !SizeAcceptable(width, height, error))
        return Fail(error, "the WebP picture does not decode");
    image->Width = width;
    image->Height = height;
    image->Pixels.resize(size_t(width) * size_t(height) * 4);
    // The stride of width * 4 matches the buffer just sized, so the decoder fills it without
    // padding.
    if (!WebPDecodeRGBAInto(file.data(), file.size(), image->Pixels.data(), image->Pixels.size(),
                            width * 4))
        return Fail(error, "the WebP picture does not decode");
    ColourSource colour;
    WebPData data = {file.data(), file.size()};
    // A second demuxer only to find the ICC profile; without one the colour source stays empty.
    if (WebPDemuxer* demux = WebPDemux(&data)) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            colour.Icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }
    FinishRgba(colour, image);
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
    // A seek may leave At past the end; `left` is then 0 and the read gives nothing.
    const toff_t left = f->At < f->Bytes->size() ? f->Bytes->size() - f->At : 0;
    const toff_t n = std::min<toff_t>(left, toff_t(size));
    std::memcpy(buffer, f->Bytes->data() + f->At, size_t(n));
    f->At += n;
    return tsize_t(n);
}
// The file is opened for reading only, so every write fails.
tsize_t MemoryWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t MemorySeek(thandle_t h, toff_t offset, int whence)
{
    MemoryFile* f = static_cast<MemoryFile*>(h);
    // Offsets are unsigned: a backward SEEK_CUR arrives as a huge value and wraps round to the
    // right place.
    const toff_t base = whence == SEEK_CUR ? f->At : whence == SEEK_END ? f->Bytes->size() : 0;
    f->At = base + offset;
    return f->At;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<MemoryFile*>(h)->Bytes->size(); }
// Reports no mapping; the "m" in the open mode also tells libtiff not to map, so everything goes
// through MemoryRead.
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
        // The address of File is the client data every procedure above receives.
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
    // Unchecked: a missing tag leaves 0, which SizeAcceptable refuses.
    TIFFGetField(tiff.Handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.Handle, TIFFTAG_IMAGELENGTH, &height);
    // A side above 2^30 would turn negative as int; all three refusals end in the same message.
    if (width > (1u << 30) || height > (1u << 30) || !SizeAcceptable(int(width), int(height), error))
        return Fail(error, "the TIFF picture has no usable size");
    if (!pixels) {
        facts->Width = int(width);
        facts->Height = int(height);
        uint16_t orientation = 1;
        // Values outside 1 to 8 become 1.
        if (TIFFGetField(tiff.Handle, TIFFTAG_ORIENTATION, &orientation))
            facts->Orientation = NormalOrientation(orientation);
        // The date taken is in the EXIF directory; the main directory's DateTime is when the file
        // was written, by an export as often as by the camera.
        toff_t exif = 0;
        if (TIFFGetField(tiff.Handle, TIFFTAG_EXIFIFD, &exif) && exif &&
            TIFFReadEXIFDirectory(tiff.Handle, exif)) {
            for (const ttag_t tag : {EXIFTAG_DATETIMEORIGINAL, EXIFTAG_DATETIMEDIGITIZED}) {
                char* taken = nullptr;
                // The EXIF date format, "YYYY:MM:DD HH:MM:SS", is 19 characters; the original date
                // wins over the digitized one.
                if (TIFFGetField(tiff.Handle, tag, &taken) && taken && std::strlen(taken) >= 19) {
                    facts->TakenAt.assign(taken, 19);
                    break;
                }
            }
        }
        return true;
    }
    ColourSource colour;
    uint32_t profileSize = 0;
    const uint8_t* profile = nullptr;
    if (TIFFGetField(tiff.Handle, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
        colour.Icc.assign(profile, profile + profileSize);
    TIFFRGBAImage reader;
    char message[1024] = "";
    // OK checks the photometric and sample layout the RGBA reader can handle; Begin prepares it.
    // Either fills `message` on failure.
    if (!TIFFRGBAImageOK(tiff.Handle, message) || !TIFFRGBAImageBegin(&reader, tiff.Handle, 0, message))
        return Fail(error, std::string("the TIFF picture does not decode (") + message + ")");
    // Rows as stored: the orientation tag is applied afterwards, like every other format's.
    reader.req_orientation = reader.orientation;
    // The reader's packed pixels, made bytes R, G, B, A in the same buffer.
    image->Width = int(width);
    image->Height = int(height);
    const size_t count = size_t(width) * size_t(height);
    image->Pixels.resize(count * 4);
    // Four bytes a pixel hold exactly one packed 32-bit value each, so the same buffer serves as
    // the raster.
    uint32_t* raster = reinterpret_cast<uint32_t*>(image->Pixels.data());
    const int ok = TIFFRGBAImageGet(&reader, raster, width, height);
    // With an alpha channel, associated or not, the reader gives colours already multiplied by it.
    const bool premultiplied = reader.alpha != 0;
    TIFFRGBAImageEnd(&reader);
    if (!ok)
        return Fail(error, "the TIFF picture does not decode");
    uint8_t* bytes = image->Pixels.data();
    // In place: each packed pixel is read whole before its own four bytes are rewritten, and no
    // write reaches another pixel; the TIFFGet macros unpack regardless of byte order.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = raster[i];
        bytes[i * 4 + 0] = uint8_t(TIFFGetR(p));
        bytes[i * 4 + 1] = uint8_t(TIFFGetG(p));
        bytes[i * 4 + 2] = uint8_t(TIFFGetB(p));
        bytes[i * 4 + 3] = uint8_t(TIFFGetA(p));
    }
    if (premultiplied)
        Unpremultiply(bytes, count);
    FinishRgba(colour, image);
    return true;
}

}  // namespace

// Checks the signatures from most to least specific bytes; HEIF is left to libheif, given at most
// the first 64 bytes.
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

// Only the part after the last dot counts, lowered in ASCII: "IMG.JPG" gives "jpg" and is
// accepted, while a name ending in a dot gives an empty extension and is not.
bool HasPhotoExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* known : {"jpg", "jpeg", "jpe", "heic", "heif", "hif", "png", "webp", "tif", "tiff"})
        if (ext == known)
            return true;
    return false;
}

namespace {

// Facts-only reads: PNG and TIFF share their decoders with a flag that stops before the pixels.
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

// Facts are reset first so nothing from an earlier photograph survives, and Format is set before
// the dispatch reads it.
bool ReadPhotoFacts(const std::vector<uint8_t>& file, PhotoFacts* facts, std::string* error,
                    uint64_t mostPixels)
{
    *facts = PhotoFacts();
    facts->Format = SniffPhotoFormat(file);
    if (!ReadFactsOfFormat(file, facts, error))
        return false;
    // The caller's own limit, on top of the fixed one each format reader already applied.
    if (uint64_t(facts->Width) * uint64_t(facts->Height) > mostPixels)
        return Fail(error, "the picture has more than " + std::to_string(mostPixels) + " pixels");
    return true;
}

uint64_t DecodingBytes(const PhotoFacts& facts, int minWidth, int minHeight)
{
    // Pixels of the whole stored picture, whatever reduction is decoded.
    const uint64_t pixels = uint64_t(facts.Width) * uint64_t(facts.Height);
    switch (facts.Format) {
    case PhotoFormat::Jpeg: {
        // The reduced picture (and CMYK's own buffer), and libjpeg's coefficients of the whole
        // picture when it is progressive.
        const tjscalingfactor f = JpegReduction(facts.Width, facts.Height, minWidth, minHeight);
        const uint64_t reduced = uint64_t(TJSCALED(facts.Width, f)) * uint64_t(TJSCALED(facts.Height, f));
        // 4000 x 3000 reduced to 1000 x 750 is 750,000 x 3 plus 12,000,000 x 3 bytes; CMYK adds
        // its four-byte buffer to the three-byte output, hence 7.
        return reduced * (facts.Cmyk ? 7 : 3) + pixels * 3;
    }
    case PhotoFormat::Heif:
        // libheif's planes and its RGB picture, and ours.
        return pixels * 10;
    case PhotoFormat::Png:
    case PhotoFormat::Webp:
    // The RGBA buffer the decoder fills, later compacted in place.
    case PhotoFormat::Tiff: return pixels * 4;
    case PhotoFormat::Unknown: break;
    }
    // Unknown formats take nothing; ReadPhotoFacts has already refused them.
    return 0;
}

bool DecodePhoto(const std::vector<uint8_t>& file, const PhotoFacts& facts, int minWidth,
                 int minHeight, RgbImage* image, std::string* error)
{
    // PNG and TIFF take facts to fill even when decoding; these are discarded.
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

// Orientation is set to 1 before anything can fail, so every early return leaves upright; takenAt
// is left untouched when no date is found.
void ReadExif(const uint8_t* data, size_t size, std::string* takenAt, int* orientation)
{
    *orientation = 1;
    // libexif takes an unsigned size, so larger data is not read at all.
    if (size > 0xFFFFFFFFu)
        return;
    ExifData* exif = exif_data_new_from_data(data, unsigned(size));
    if (!exif)
        return;
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION)) {
        // Read only when the entry really holds a SHORT of two bytes, in the EXIF's own byte
        // order.
        if (entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
            *orientation = NormalOrientation(exif_get_short(entry->data, exif_data_get_byte_order(exif)));
    }
    for (ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED}) {
        ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], tag);
        // At least 19 bytes of ASCII; only the first 19 are kept, dropping the terminator and
        // anything after.
        if (entry && entry->format == EXIF_FORMAT_ASCII && entry->size >= 19) {
            *takenAt = std::string(reinterpret_cast<const char*>(entry->data), 19);
            break;
        }
    }
    // Frees the parsed EXIF on every path that made it.
    exif_data_unref(exif);
}
