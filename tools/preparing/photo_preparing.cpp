#include "photo_preparing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>
#include <unistd.h>

#include "caption_text.h"
#include "photo_colour.h"
#include "show_file.h"
#include "turbojpeg_handle.h"

namespace {

bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

int TransformFor(int orientation)
{
    switch (orientation) {
    case 2: return TJXOP_HFLIP;
    case 3: return TJXOP_ROT180;
    case 4: return TJXOP_VFLIP;
    case 5: return TJXOP_TRANSPOSE;
    case 6: return TJXOP_ROT90;
    case 7: return TJXOP_TRANSVERSE;
    case 8: return TJXOP_ROT270;
    default: return TJXOP_NONE;
    }
}

// The JPEG turned upright in the DCT domain: nothing is decoded, nothing lost. Refused (false) when
// edge blocks that are not whole would have to be dropped, or the data is damaged; the caller then
// decodes. The result is baseline (a progressive or arithmetic-coded source is rewritten as
// baseline Huffman) and carries no EXIF (whose orientation would turn it again) and no other
// application marker but the source's ICC profile, copied as it was.
bool TransformLosslessly(const std::vector<uint8_t>& file, int orientation, std::vector<uint8_t>* out)
{
    TjHandle tj(tjInitTransform());
    if (!tj.Handle)
        return false;
    tjtransform transform;
    std::memset(&transform, 0, sizeof transform);
    transform.op = TransformFor(orientation);
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result = tjTransform(tj.Handle, file.data(), static_cast<unsigned long>(file.size()), 1,
                                   &buffer, &size, &transform, TJFLAG_STOPONWARNING);
    const bool ok = result == 0 && buffer && size > 4;
    if (ok) {
        // The profile's segments go after the start marker and the JFIF segment, where readers
        // look for them.
        size_t at = 2;
        if (buffer[2] == 0xFF && buffer[3] == 0xE0 && size > 6)
            at = std::min<size_t>(size, 4 + (size_t(buffer[4]) << 8 | buffer[5]));
        const std::vector<uint8_t> icc = JpegIccSegments(file.data(), file.size());
        out->assign(buffer, buffer + at);
        out->insert(out->end(), icc.begin(), icc.end());
        out->insert(out->end(), buffer + at, buffer + size);
    }
    tjFree(buffer);
    return ok;
}

bool Encode(const RgbImage& image, int quality, std::vector<uint8_t>* out, std::string* error)
{
    TjHandle tj(tjInitCompress());
    if (!tj.Handle)
        return Fail(error, "no JPEG encoder");
    // The encoder's own buffer: it is sized for the worst case, and only what is written is touched.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(tj.Handle, image.Pixels.data(), image.Width, 0, image.Height,
                                   TJPF_RGB, &buffer, &size, TJSAMP_420, quality, 0);
    if (result == 0 && buffer)
        out->assign(buffer, buffer + size);
    tjFree(buffer);
    if (result != 0)
        return Fail(error, std::string("the JPEG encoder failed (") + tjGetErrorStr2(tj.Handle) + ")");
    return true;
}

// The drawn part of the upright picture, resampled into its rectangle of the canvas. `scale` maps
// the plan's picture pixels onto this (possibly reduced) decode.
bool DrawResampled(const RgbImage& upright, const FitPlan& plan, double scaleX, double scaleY,
                   RgbImage* canvas)
{
    const float s0 = float(plan.SourceX * scaleX / upright.Width);
    const float t0 = float(plan.SourceY * scaleY / upright.Height);
    const float s1 = float((plan.SourceX + plan.SourceWidth) * scaleX / upright.Width);
    const float t1 = float((plan.SourceY + plan.SourceHeight) * scaleY / upright.Height);
    uint8_t* out = canvas->Pixels.data() +
                   (size_t(plan.DrawY) * size_t(canvas->Width) + size_t(plan.DrawX)) * 3;
    // Filtered in linear light (sRGB decoded and encoded again), Mitchell when reducing.
    return stbir_resize_region(upright.Pixels.data(), upright.Width, upright.Height, upright.Width * 3,
                               out, plan.DrawWidth, plan.DrawHeight, canvas->Width * 3,
                               STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT,
                               STBIR_COLORSPACE_SRGB, nullptr, std::min(s0, 1.0f), std::min(t0, 1.0f),
                               std::min(s1, 1.0f), std::min(t1, 1.0f)) != 0;
}

// Holds a share of the budget until it goes out of scope.
struct BudgetShare {
    MemoryBudget* Budget = nullptr;
    uint64_t Bytes = 0;
    ~BudgetShare()
    {
        if (Budget)
            Budget->Give(Bytes);
    }
};

// Enough for a 24-megapixel photograph's buffers.
constexpr size_t kKeptWorkspaceBytes = size_t(128) << 20;

std::string Mebibytes(uint64_t bytes)
{
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

}  // namespace

bool MemoryBudget::Take(uint64_t bytes)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (bytes > total_)
        return false;
    freed_.wait(lock, [&] { return taken_ + bytes <= total_; });
    taken_ += bytes;
    return true;
}

void MemoryBudget::Give(uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ -= std::min(bytes, taken_);
    }
    freed_.notify_all();
}

uint64_t DefaultMemoryBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    const uint64_t physical = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    return std::max<uint64_t>(physical / 2, uint64_t(256) << 20);
}

namespace {

bool PrepareWithin(const std::vector<uint8_t>& file, const PrepareOptions& options,
                   PreparedPhoto* prepared, std::string* error, PhotoWorkspace* workspace)
{
    *prepared = PreparedPhoto();
    PhotoFacts facts;
    if (!ReadPhotoFacts(file, &facts, error, options.MostPixels))
        return false;
    prepared->TakenAt = facts.TakenAt;
    prepared->Turned = facts.Orientation != 1;
    const bool swaps = OrientationSwapsSides(facts.Orientation);
    const int uprightW = swaps ? facts.Height : facts.Width;
    const int uprightH = swaps ? facts.Width : facts.Height;
    const FitPlan plan = PlanFit(uprightW, uprightH, options.Fit, FaceAspect(options.FaceCount),
                                 options.MaxSide);
    prepared->Width = plan.CanvasWidth;
    prepared->Height = plan.CanvasHeight;

    // Decode no larger than the drawn rectangle needs, in stored orientation.
    const double drawScaleX = plan.DrawWidth / plan.SourceWidth;
    const double drawScaleY = plan.DrawHeight / plan.SourceHeight;
    const int needW = int(std::ceil(uprightW * drawScaleX)), needH = int(std::ceil(uprightH * drawScaleY));
    const int minWidth = swaps ? needH : needW, minHeight = swaps ? needW : needH;

    // What this photograph takes at most: the decoded picture, a turned copy of it, the canvas and
    // the encoder's buffer (a lossless turn takes less: the coefficients and the file twice).
    BudgetShare share;
    if (options.Budget) {
        const uint64_t canvas = uint64_t(plan.CanvasWidth) * uint64_t(plan.CanvasHeight) * 3;
        const uint64_t turned = facts.Orientation != 1 ? uint64_t(facts.Width) * facts.Height * 3 : 0;
        share.Bytes = DecodingBytes(facts, minWidth, minHeight) + turned + canvas * 2 + file.size() * 2;
        if (!options.Budget->Take(share.Bytes))
            return Fail(error, "decoding it takes " + Mebibytes(share.Bytes) + ", more than the " +
                                   Mebibytes(options.Budget->Total()) + " kvprepare may use here");
        share.Budget = options.Budget;
    }

    const std::string caption = options.Caption == CaptionSource::Date ? DateCaption(facts.TakenAt)
                                : options.Caption == CaptionSource::Given ? options.CaptionText
                                                                          : std::string();
    // A caption changes the pixels: no lossless path then.
    if (caption.empty() && facts.Format == PhotoFormat::Jpeg && facts.PlainColourJpeg &&
        facts.SrgbColour && PlanKeepsPicture(plan, uprightW, uprightH) &&
        TransformLosslessly(file, facts.Orientation, &prepared->Jpeg)) {
        prepared->Lossless = true;
        return true;
    }

    RgbImage& stored = workspace->Stored;
    if (!DecodePhoto(file, facts, minWidth, minHeight, &stored, error))
        return false;

    RgbImage& canvas = workspace->Canvas;
    canvas.Width = plan.CanvasWidth;
    canvas.Height = plan.CanvasHeight;
    canvas.Pixels.resize(size_t(canvas.Width) * size_t(canvas.Height) * 3);
    std::fill(canvas.Pixels.begin(), canvas.Pixels.end(), uint8_t(0));
    const int decodedW = swaps ? stored.Height : stored.Width;
    const int decodedH = swaps ? stored.Width : stored.Height;
    const bool wholeUnscaled = plan.SourceX == 0 && plan.SourceY == 0 && decodedW == plan.DrawWidth &&
                               decodedH == plan.DrawHeight;
    if (wholeUnscaled) {
        // The common case of a letterbox without resizing: turned straight into place.
        OrientInto(stored, facts.Orientation, &canvas, plan.DrawX, plan.DrawY);
    } else {
        RgbImage turned;
        if (facts.Orientation != 1)
            turned = OrientImage(stored, facts.Orientation);
        const RgbImage& upright = facts.Orientation != 1 ? turned : stored;
        if (!DrawResampled(upright, plan, double(decodedW) / uprightW, double(decodedH) / uprightH,
                           &canvas))
            return Fail(error, "the picture could not be resampled");
    }
    if (!caption.empty()) {
        CaptionPlace place;
        place.BarHeight = plan.CanvasHeight - (plan.DrawY + plan.DrawHeight);
        place.Triangle = SceneStyleOf(options.FaceCount) == SceneStyle::Pyramid;
        place.PixelAspect = FaceAspect(options.FaceCount) * plan.CanvasHeight / plan.CanvasWidth;
        if (!workspace->Fonts)
            workspace->Fonts = NewCaptionFonts();
        CaptionDrawn drawn;
        if (!DrawCaption(&canvas, caption, place, workspace->Fonts.get(), &drawn, error))
            return false;
        prepared->Captioned = true;
        prepared->CaptionMissingGlyphs = drawn.MissingGlyphs;
    }
    return Encode(canvas, options.Quality, &prepared->Jpeg, error);
}

}  // namespace

bool PreparePhoto(const std::vector<uint8_t>& file, const PrepareOptions& options,
                  PreparedPhoto* prepared, std::string* error, PhotoWorkspace* workspace)
{
    PhotoWorkspace ownWorkspace;
    if (!workspace)
        workspace = &ownWorkspace;
    const bool ok = PrepareWithin(file, options, prepared, error, workspace);
    // The buffers of a photograph's size are kept for the next; those of a panorama are not, so
    // that memory the budget has been given back is free again.
    for (RgbImage* image : {&workspace->Stored, &workspace->Canvas})
        if (image->Pixels.capacity() > kKeptWorkspaceBytes)
            image->Pixels = std::vector<uint8_t>();
    return ok;
}
