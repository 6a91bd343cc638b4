#include "texture_side.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TextureSide, LargestPowerOfTwoNotAboveTheMeanWithinTheLimit)
{
    const struct {
        int32_t Width, Height, Limit, Side;
    } cases[] = {
        {640, 480, 1024, 512},
        {480, 640, 1024, 512},       // portrait: the same side
        {800, 600, 1024, 512},
        {1024, 768, 1024, 512},
        {1280, 1024, 1024, 1024},    // equal to the limit
        {1280, 1024, 16384, 1024},
        {300, 200, 1024, 128},
        {256, 256, 1024, 256},
        {1, 1, 1024, 1},
        {3, 2, 1024, 2},             // mean 2.5 rounds toward zero
        {1, 2, 1024, 1},             // mean 1.5
        {1, 0, 1024, 0},             // mean 0.5: no texture
        {1600, 1200, 256, 256},      // 1024, limited
        {1600, 1200, 16384, 1024},
        {40000, 40000, 65536, 32768},
        {65535, 65535, 65536, 32768},  // at most 16 halvings
        {INT32_MAX, INT32_MAX, 65536, 32768},  // no overflow in the sum
        {0, 0, 1024, 0},
        {-640, -480, 1024, 0},       // a negative mean has no texture
        {INT32_MIN, INT32_MIN, 1024, 0},
        {1600, 1200, 1000, 512},     // a limit that is not a power of two is taken down to one
        {1600, 1200, 0, 64},         // no usable limit: the smallest every implementation has
        {1600, 1200, -1, 64},
        {40, 40, 0, 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextureSide(c.Width, c.Height, c.Limit), c.Side)
            << c.Width << " x " << c.Height << ", limit " << c.Limit;
    }
}

TEST(TextureSide, WindowLimitIsThePowerOfTwoAtOrAboveItsLargerDimension)
{
    const struct {
        int32_t Width, Height, Limit;
    } cases[] = {
        {1024, 768, 1024}, {768, 1024, 1024}, {1280, 1024, 2048}, {1920, 1080, 2048},
        {1025, 10, 2048},  {640, 480, 1024},  {152, 112, 256},    {1, 1, 1},
        {0, 0, 1},         {-5, -5, 1},       {INT32_MAX, 1, 32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTextureLimit(c.Width, c.Height), c.Limit) << c.Width << " x " << c.Height;
}

TEST(TextureSide, ContextLimitTakesTheSmallerOfWindowAndImplementation)
{
    const struct {
        int32_t Limit, MaxTextureSize, Result;
    } cases[] = {
        {1024, 16384, 1024}, {2048, 1024, 1024}, {2048, 1000, 512},
        {2048, 0, 64},       {0, 16384, 16384},   {256, 256, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextTextureLimit(c.Limit, c.MaxTextureSize), c.Result)
            << c.Limit << " within " << c.MaxTextureSize;
}

// The fewest eighths that leave both decoded dimensions (rounded up, as the decoder rounds) at or
// above the side; never more than full size.
TEST(TextureSide, ScaleKeepsBothDimensionsAtOrAboveTheSide)
{
    const struct {
        int32_t Width, Height, Side;
        int Eighths;
    } cases[] = {
        {6000, 4000, 2048, 5},   {4000, 6000, 2048, 5},    // 4/8 leaves 2000 rows
        {6000, 4000, 4096, 8},   {4032, 3024, 1024, 3},    {12000, 9000, 1024, 1},
        {8192, 8192, 1024, 1},   {8185, 8185, 1024, 1},    {8184, 8192, 1024, 2},
        {1600, 1200, 1024, 7},   {2047, 4096, 1024, 4},    {2048, 2048, 2048, 8},
        {3000, 1000, 1024, 8},   {65500, 65500, 32768, 5}, {20000, 15000, 4096, 3},
        {100, 100, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << " for " << c.Side);
        const int eighths = PictureScaleEighths(c.Width, c.Height, c.Side);
        EXPECT_EQ(eighths, c.Eighths);
        if (c.Side > 0 && eighths < 8) {
            EXPECT_GE(ScaledDimension(c.Width, eighths), c.Side);
            EXPECT_GE(ScaledDimension(c.Height, eighths), c.Side);
        }
    }
}

}  // namespace
