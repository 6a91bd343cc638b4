// The banner's steps along the bottom of the screen.
#include <gtest/gtest.h>

#include "banner_step.h"

namespace {

TEST(NextBannerStep, FourPixelsLeftUntilTheLineHasPassed)
{
    // The first step of a process starts the line at the right edge.
    BannerStep step = NextBannerStep(kBannerStartOffset, 1100);
    EXPECT_TRUE(step.WipeStrip);
    EXPECT_EQ(step.Offset, 0);

    step = NextBannerStep(0, 1100);
    EXPECT_FALSE(step.WipeStrip);
    EXPECT_EQ(step.Offset, -4);

    // The line travels the whole span (offset down to -span) before the strip is wiped.
    step = NextBannerStep(-1096, 1100);
    EXPECT_FALSE(step.WipeStrip);
    EXPECT_EQ(step.Offset, -1100);
    step = NextBannerStep(-1100, 1100);
    EXPECT_TRUE(step.WipeStrip);
    EXPECT_EQ(step.Offset, 0);

    // A span beyond 30000 pixels keeps travelling from the start offset.
    step = NextBannerStep(kBannerStartOffset, 40000);
    EXPECT_FALSE(step.WipeStrip);
    EXPECT_EQ(step.Offset, kBannerStartOffset - 4);
}

TEST(NextBannerStep, ClearsWhatThePreviousStepDrewPastTheTextsNewEnd)
{
    // A 1024-pixel screen and a text 76 pixels wide: span 1100. The text's right end is at
    // offset + span; each step leaves the 4 columns between the new end and the old one.
    const struct {
        int Offset;
        int TrailLeft, TrailRight;
    } cases[] = {
        {0, 1096, 1100},       // the text enters from the right edge: the trail lies off screen
        {-100, 996, 1000},     // half way in
        {-1020, 76, 80},
        {-1096, 0, 4},         // the last step before the wipe: the text lies left of the edge
    };
    for (const auto& c : cases) {
        const BannerStep step = NextBannerStep(c.Offset, 1100);
        EXPECT_FALSE(step.WipeStrip) << c.Offset;
        EXPECT_EQ(step.TrailLeft, c.TrailLeft) << c.Offset;
        EXPECT_EQ(step.TrailRight, c.TrailRight) << c.Offset;
    }
    // A wipe clears the whole strip: no trail of its own.
    const BannerStep wipe = NextBannerStep(-1100, 1100);
    EXPECT_TRUE(wipe.WipeStrip);
    EXPECT_EQ(wipe.TrailLeft, wipe.TrailRight);
}

TEST(NextBannerStep, CountsStepsOfAWholePass)
{
    int offset = 0;
    int steps = 0;
    for (;;) {
        const BannerStep step = NextBannerStep(offset, 1024 + 200);
        ++steps;
        if (step.WipeStrip)
            break;
        offset = step.Offset;
    }
    EXPECT_EQ(steps, 1224 / 4 + 1);
}

}  // namespace
