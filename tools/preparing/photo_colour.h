// What a photograph's numbers mean, and the same colours in sRGB: the saver shows a picture's
// numbers as sRGB and knows no colour management, so every prepared picture must hold sRGB.
// Conversions are LittleCMS's, relative colorimetric with black-point compensation: colours that
// sRGB can show keep their measured values (skin, sky and greys stay exactly as photographed),
// colours beyond it are clipped to its edge, and the source's darkest black becomes sRGB's black
// (shadows neither block up nor turn grey, which matters for CMYK profiles whose black is paper
// grey). Phone and camera profiles (Display P3, Adobe RGB, ProPhoto) are matrix-shaper profiles
// without perceptual tables, for which a perceptual intent would be this same conversion anyway.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ColourSource {
    std::vector<uint8_t> Icc;  // an embedded ICC profile, when the file carries one
    // PNG's gAMA and cHRM, used when there is no profile: the file's encoding exponent (0: not
    // given; 0.45455, 1/2.2, is taken as sRGB's curve, as encoders mean it) and its white point
    // and primaries (CIE xy).
    double Gamma = 0;
    bool HasChromaticities = false;
    double WhiteX = 0, WhiteY = 0, RedX = 0, RedY = 0, GreenX = 0, GreenY = 0, BlueX = 0, BlueY = 0;
    // HEIF's nclx: a transfer of 8 is linear light, 4 gamma 2.2, 5 gamma 2.8; anything else is
    // taken as sRGB's curve. Only with HasChromaticities.
    int NclxTransfer = 0;
};

enum class PixelLayout { Rgb, Rgba, InvertedCmyk };

// True when the colours are sRGB's already: no profile, an unusable one, or one that converts to
// sRGB without changing any 8-bit value by more than one level.
bool IsSrgb(const ColourSource& source);

// `pixels` pixels of `layout` at `in` written to `out` as sRGB (three bytes a pixel, four for Rgba,
// whose alpha is copied; `in` may be `out` except for CMYK). False, with nothing written, when the
// source has no usable profile of the layout's colour space, or RGB is sRGB already (IsSrgb); CMYK
// without one is for the caller to convert.
bool ConvertToSrgb(const ColourSource& source, PixelLayout layout, const uint8_t* in, uint8_t* out,
                   size_t pixels);

// The ICC profile a JPEG carries in its APP2 "ICC_PROFILE" segments, joined in their order; empty
// when there is none or the segments do not make a whole profile.
std::vector<uint8_t> JpegIccProfile(const uint8_t* data, size_t size);

// The same segments, whole, as they stand in the file, to be copied into a picture made from it.
std::vector<uint8_t> JpegIccSegments(const uint8_t* data, size_t size);

// True when the JPEG's frame is arithmetic-coded, whose flat blocks can take less than a bit each.
bool JpegArithmeticCoded(const uint8_t* data, size_t size);
