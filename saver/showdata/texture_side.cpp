#include "texture_side.h"

#include <algorithm>

namespace {

// Every OpenGL implementation supports textures of this side.
constexpr int32_t kSmallestTextureLimit = 64;
constexpr int kMostHalvings = 16;
// The largest side TextureSide gives.
constexpr int32_t kLargestSide = int32_t(1) << (kMostHalvings - 1);
// Full size, in the decoder's eighths.
constexpr int kFullSizeEighths = 8;

// The largest power of two not above `value` (value > 0).
int32_t PowerOfTwoNotAbove(int32_t value)
{
    int32_t side = 1;
    while (side <= value / 2)
        side *= 2;
    return side;
}

// A GL limit as a usable side: one that is not a power of two is taken down to one, so that a side
// within it always is a power of two; an unknown limit (0 or below) is the smallest every
// implementation supports.
int32_t UsableLimit(int32_t limit)
{
    return PowerOfTwoNotAbove(limit > 0 ? limit : kSmallestTextureLimit);
}

}  // namespace

int32_t TextureSide(int32_t width, int32_t height, int32_t limit)
{
    // The mean rounds toward zero; the sum is taken in 64 bits so that no size can overflow it.
    int32_t mean = int32_t((int64_t(width) + height) / 2);
    // A picture with no positive mean has no texture (an arithmetic shift of a negative mean would
    // never reach 0 and would give the largest side).
    if (mean <= 0)
        return 0;

    int halvings = 0;
    while (mean != 0 && halvings < kMostHalvings) {
        mean >>= 1;
        ++halvings;
    }
    int32_t side = int32_t(1) << (halvings - 1);

    const int32_t powerLimit = UsableLimit(limit);
    if (side >= powerLimit)
        side = powerLimit;
    return side;
}

int32_t WindowTextureLimit(int32_t width, int32_t height)
{
    const int32_t larger = std::max(width, height);
    int32_t limit = 1;
    while (limit < larger && limit < kLargestSide)
        limit *= 2;
    return limit;
}

int32_t ContextTextureLimit(int32_t limit, int32_t maxTextureSize)
{
    const int32_t context = UsableLimit(maxTextureSize);
    return limit > 0 ? std::min(limit, context) : context;
}

int64_t ScaledDimension(int64_t dimension, int eighths)
{
    return (dimension * eighths + kFullSizeEighths - 1) / kFullSizeEighths;
}

int PictureScaleEighths(int32_t width, int32_t height, int32_t side)
{
    if (side <= 0)
        return kFullSizeEighths;
    for (int eighths = 1; eighths < kFullSizeEighths; ++eighths) {
        if (ScaledDimension(width, eighths) >= side && ScaledDimension(height, eighths) >= side)
            return eighths;
    }
    return kFullSizeEighths;
}
