#include "banner_step.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
}

}  // namespace

BannerStep NextBannerStep(int offset, int span)
{
    // Widen before subtracting: an offset near INT_MIN never occurs, but must not overflow.
    const int64_t next = int64_t(offset) - kBannerStepPixels;
    if (next < -int64_t(span))
        return {0, true, 0, 0};
    const int64_t newEnd = next + span;
    return {int(next), false, ClampToInt(newEnd), ClampToInt(newEnd + kBannerStepPixels)};
}
