#include "photo_preparing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#include <turbojpeg.h>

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
// edge blocks that are not whole would have to be dropped; the caller then re-encodes. The result
// is baseline (a progressive or arithmetic-coded source is rewritten as baseline Huffman) and
// carries no EXIF or other application marker.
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
                                   &buffer, &size, &transform, 0);
    const bool ok = result == 0 && buffer && size > 0;
    if (ok)
        out->assign(buffer, buffer + size);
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

}  // namespace

bool PreparePhoto(const std::vector<uint8_t>& file, const PrepareOptions& options,
                  PreparedPhoto* prepared, std::string* error, PhotoWorkspace* workspace)
{
    PhotoWorkspace ownWorkspace;
    if (!workspace)
        workspace = &ownWorkspace;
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

    if (facts.Format == PhotoFormat::Jpeg && facts.PlainColourJpeg &&
        PlanKeepsPicture(plan, uprightW, uprightH) &&
        TransformLosslessly(file, facts.Orientation, &prepared->Jpeg)) {
        prepared->Lossless = true;
        return true;
    }

    // Decode no larger than the drawn rectangle needs, in stored orientation.
    const double drawScaleX = plan.DrawWidth / plan.SourceWidth;
    const double drawScaleY = plan.DrawHeight / plan.SourceHeight;
    const int needW = int(std::ceil(uprightW * drawScaleX)), needH = int(std::ceil(uprightH * drawScaleY));
    RgbImage& stored = workspace->Stored;
    if (!DecodePhoto(file, facts, swaps ? needH : needW, swaps ? needW : needH, &stored, error))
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
    return Encode(canvas, options.Quality, &prepared->Jpeg, error);
}
