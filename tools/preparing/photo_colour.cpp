#include "photo_colour.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <lcms2.h>

namespace {

// LittleCMS reports through one global handler; a bad profile is taken as sRGB without a word.
void QuietLittleCms()
{
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(nullptr); });
}

// Owners of LittleCMS's handles (both are plain pointers).
struct CloseProfile {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct DeleteTransform {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, CloseProfile>;
using Transform = std::unique_ptr<void, DeleteTransform>;

cmsToneCurve* SrgbCurve()
{
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, srgb);
}

// The profile the source describes, or null when it describes none we can use.
cmsHPROFILE OpenSource(const ColourSource& source)
{
    QuietLittleCms();
    if (!source.Icc.empty())
        return cmsOpenProfileFromMem(source.Icc.data(), cmsUInt32Number(source.Icc.size()));
    if (source.Gamma <= 0 && !source.HasChromaticities)
        return nullptr;
    // sRGB's own primaries and white unless the file gives others.
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    if (source.HasChromaticities) {
        white = {source.WhiteX, source.WhiteY, 1.0};
        primaries = {{source.RedX, source.RedY, 1.0}, {source.GreenX, source.GreenY, 1.0},
                     {source.BlueX, source.BlueY, 1.0}};
        for (double v : {source.WhiteY, source.RedY, source.GreenY, source.BlueY})
            if (!(v > 0 && v <= 1))
                return nullptr;
    }
    cmsToneCurve* curve = nullptr;
    // A PNG's gAMA of 1/2.2 is what encoders write for sRGB (libpng and web browsers read it so).
    if (source.Gamma > 0 && std::abs(source.Gamma - 1 / 2.2) < 0.005)
        curve = SrgbCurve();
    else if (source.Gamma > 0)
        curve = source.Gamma >= 0.1 && source.Gamma <= 10 ? cmsBuildGamma(nullptr, 1.0 / source.Gamma)
                                                          : nullptr;
    else if (source.NclxTransfer == 8)
        curve = cmsBuildGamma(nullptr, 1.0);
    else if (source.NclxTransfer == 4)
        curve = cmsBuildGamma(nullptr, 2.2);
    else if (source.NclxTransfer == 5)
        curve = cmsBuildGamma(nullptr, 2.8);
    else
        curve = SrgbCurve();
    if (!curve)
        return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

cmsUInt32Number FormatOf(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::Rgba: return TYPE_RGBA_8;
    case PixelLayout::InvertedCmyk: return TYPE_CMYK_8_REV;
    case PixelLayout::Rgb: break;
    }
    return TYPE_RGB_8;
}

// A transform from the source to sRGB for the layout, or null.
cmsHTRANSFORM ToSrgb(const ColourSource& source, PixelLayout layout)
{
    Profile in(OpenSource(source));
    if (!in.get())
        return nullptr;
    // The profile's colour space is whatever four bytes its header holds, not always one of the
    // enumeration's values: compare it as a number.
    const cmsUInt32Number space = cmsGetColorSpace(in.get());
    const cmsUInt32Number wanted = layout == PixelLayout::InvertedCmyk ? cmsSigCmykData : cmsSigRgbData;
    if (space != wanted)
        return nullptr;
    Profile srgb(cmsCreate_sRGBProfile());
    const cmsUInt32Number outFormat = layout == PixelLayout::Rgba ? TYPE_RGBA_8 : TYPE_RGB_8;
    return cmsCreateTransform(in.get(), FormatOf(layout), srgb.get(), outFormat,
                              INTENT_RELATIVE_COLORIMETRIC,
                              cmsFLAGS_BLACKPOINTCOMPENSATION |
                                  (layout == PixelLayout::Rgba ? cmsFLAGS_COPY_ALPHA : 0));
}

}  // namespace

bool IsSrgb(const ColourSource& source)
{
    if (source.Icc.empty() && source.Gamma <= 0 && !source.HasChromaticities)
        return true;
    Transform transform(ToSrgb(source, PixelLayout::Rgb));
    if (!transform.get())
        return true;
    // Every level of each channel and grey, and a coarse grid of the colours between.
    std::vector<uint8_t> probe;
    for (int v = 0; v < 256; ++v) {
        const uint8_t b = uint8_t(v);
        probe.insert(probe.end(), {b, 0, 0, 0, b, 0, 0, 0, b, b, b, b});
    }
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51)
                probe.insert(probe.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    std::vector<uint8_t> out(probe.size());
    cmsDoTransform(transform.get(), probe.data(), out.data(), cmsUInt32Number(probe.size() / 3));
    for (size_t i = 0; i < probe.size(); ++i)
        if (std::abs(int(probe[i]) - int(out[i])) > 1)
            return false;
    return true;
}

bool ConvertToSrgb(const ColourSource& source, PixelLayout layout, const uint8_t* in, uint8_t* out,
                   size_t pixels)
{
    // Cameras and phones that write sRGB's profile: a transform that would change nothing is not
    // run over every pixel.
    if (layout != PixelLayout::InvertedCmyk && IsSrgb(source))
        return false;
    Transform transform(ToSrgb(source, layout));
    if (!transform.get())
        return false;
    const size_t inBytes = layout == PixelLayout::Rgb ? 3 : 4;
    const size_t outBytes = layout == PixelLayout::Rgba ? 4 : 3;
    // LittleCMS counts pixels in 32 bits.
    const size_t step = size_t(1) << 24;
    for (size_t done = 0; done < pixels; done += step) {
        const size_t n = std::min(step, pixels - done);
        cmsDoTransform(transform.get(), in + done * inBytes, out + done * outBytes, cmsUInt32Number(n));
    }
    return true;
}

namespace {

// Calls `segment(marker, start, size)` for each marker segment before the picture's data.
template <typename Visit>
void ForEachJpegSegment(const uint8_t* data, size_t size, Visit segment)
{
    size_t i = 2;
    while (i + 4 <= size && data[i] == 0xFF) {
        const uint8_t marker = data[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return;
        const size_t length = size_t(data[i + 2]) << 8 | data[i + 3];
        if (length < 2 || i + 2 + length > size)
            return;
        segment(marker, data + i, length + 2);
        i += 2 + length;
    }
}

// Calls `segment(start, size)` for each APP2 "ICC_PROFILE" segment.
template <typename Visit>
void ForEachIccSegment(const uint8_t* data, size_t size, Visit segment)
{
    static const char kName[] = "ICC_PROFILE";  // with its terminating zero
    ForEachJpegSegment(data, size, [&](uint8_t marker, const uint8_t* start, size_t length) {
        if (marker == 0xE2 && length >= 4 + sizeof kName + 2 &&
            std::memcmp(start + 4, kName, sizeof kName) == 0)
            segment(start, length);
    });
}

}  // namespace

std::vector<uint8_t> JpegIccProfile(const uint8_t* data, size_t size)
{
    // Each segment: its sequence number (from 1) and the count of segments, then its part.
    const size_t header = 4 + 12 + 2;
    std::vector<std::vector<uint8_t>> parts;
    bool whole = true;
    ForEachIccSegment(data, size, [&](const uint8_t* segment, size_t length) {
        const int number = segment[4 + 12], count = segment[4 + 13];
        if (parts.empty())
            parts.resize(size_t(count));
        if (number < 1 || number > count || count != int(parts.size()) || !parts[size_t(number - 1)].empty()) {
            whole = false;
            return;
        }
        parts[size_t(number - 1)].assign(segment + header, segment + length);
    });
    std::vector<uint8_t> profile;
    for (const std::vector<uint8_t>& part : parts) {
        if (part.empty())
            return {};
        profile.insert(profile.end(), part.begin(), part.end());
    }
    return whole ? profile : std::vector<uint8_t>();
}

std::vector<uint8_t> JpegIccSegments(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> segments;
    ForEachIccSegment(data, size, [&](const uint8_t* segment, size_t length) {
        segments.insert(segments.end(), segment, segment + length);
    });
    return segments;
}

bool JpegArithmeticCoded(const uint8_t* data, size_t size)
{
    bool arithmetic = false;
    ForEachJpegSegment(data, size, [&](uint8_t marker, const uint8_t*, size_t) {
        arithmetic = arithmetic || marker == 0xC9 || marker == 0xCA || marker == 0xCB ||
                     marker == 0xCD || marker == 0xCE || marker == 0xCF;
    });
    return arithmetic;
}
