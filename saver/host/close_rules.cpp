/*
 * Both close-rule tests: summed axis distance of mouse travel, and a quiet period after a prompt.
 */
#include "close_rules.h"

namespace {

int64_t Distance(long a, long b)
{
    // Widened first, so the difference of two extreme longs cannot overflow.
    const int64_t d = int64_t(a) - int64_t(b);
    return d < 0 ? -d : d;
}

}  // namespace

bool MouseTravelCloses(CursorPoint anchor, CursorPoint now, int slop)
{
    return Distance(now.X, anchor.X) + Distance(now.Y, anchor.Y) > int64_t(slop);
}

bool CloseRequestTooSoon(uint32_t now, uint32_t lastPromptTick)
{
    return lastPromptTick != kNoPromptYet && uint32_t(now - lastPromptTick) < kPromptQuietMs;
}
