// Captions drawn into prepared pictures: where they go (the letterbox bar, else a dark band; the
// part of the pyramid's triangle that shows), that text of several scripts is drawn with real
// glyphs, that nothing outside the band changes, and how a long text is fitted.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "photo_caption.h"

namespace {

// A picture with something in every pixel: a gradient, no two neighbouring rows alike.
RgbImage Gradient(int width, int height)
{
    RgbImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.Pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            p[0] = uint8_t(60 + 120 * x / width);
            p[1] = uint8_t(60 + 120 * y / height);
            p[2] = uint8_t(150);
        }
    return image;
}

// The gradient above a black letterbox bar of `bar` rows.
RgbImage WithBar(int width, int height, int bar)
{
    RgbImage image = Gradient(width, height);
    std::fill(image.Pixels.begin() + long(size_t(height - bar) * size_t(width) * 3), image.Pixels.end(),
              uint8_t(0));
    return image;
}

const uint8_t* At(const RgbImage& image, int x, int y)
{
    return image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(x)) * 3;
}

bool Light(const uint8_t* p)
{
    return p[0] >= 220 && p[1] >= 220 && p[2] >= 220;
}

// The first and last columns with a pixel that differs from the original, and their count.
struct Ink {
    int Left = -1, Right = -1, Light = 0;
};

Ink InkOf(const RgbImage& before, const RgbImage& after, const CaptionPlan& plan)
{
    Ink ink;
    for (int y = plan.BandTop; y < plan.BandTop + plan.BandHeight; ++y)
        for (int x = 0; x < after.Width; ++x) {
            if (Light(At(after, x, y)))
                ++ink.Light;
            if (std::equal(At(after, x, y), At(after, x, y) + 3, At(before, x, y)))
                continue;
            ink.Left = ink.Left < 0 ? x : std::min(ink.Left, x);
            ink.Right = std::max(ink.Right, x);
        }
    return ink;
}

class Caption : public ::testing::Test {
protected:
    std::shared_ptr<CaptionFonts> fonts = NewCaptionFonts();
    CaptionDrawn Draw(RgbImage* image, const std::string& text, const CaptionPlace& place)
    {
        CaptionDrawn drawn;
        std::string error;
        EXPECT_TRUE(DrawCaption(image, text, place, fonts.get(), &drawn, &error)) << error;
        return drawn;
    }
};

TEST(CaptionPlan, InTheBarWhenItIsTallEnoughElseOnABandAtTheBottom)
{
    const struct {
        const char* What;
        int Width, Height, Bar;
        bool Shaded;
        int Font;
    } cases[] = {
        {"a 4:3 photograph on a square page", 1600, 1600, 200, false, 64},
        {"a panorama's tall bar", 1000, 1000, 400, false, 40},
        {"a bar lower than the band", 1000, 1000, 60, true, 40},
        {"no bar (crop, stretch, a portrait's side bars)", 1200, 900, 0, true, 36},
        {"a small picture: 12 pixels at least", 200, 150, 0, true, 12},
        {"a tiny one: a third of it at most", 30, 24, 0, true, 8},
    };
    for (const auto& c : cases) {
        CaptionPlace place;
        place.BarHeight = c.Bar;
        const CaptionPlan plan = PlanCaption(c.Width, c.Height, place);
        EXPECT_EQ(plan.Shaded, c.Shaded) << c.What;
        EXPECT_EQ(plan.FontPixels, c.Font) << c.What;
        EXPECT_GE(plan.BandTop, c.Shaded ? 0 : c.Height - c.Bar) << c.What;
        EXPECT_LE(plan.BandTop + plan.BandHeight, c.Height) << c.What;
        if (c.Shaded) {
            EXPECT_EQ(plan.BandTop + plan.BandHeight, c.Height) << c.What;
        } else {  // near the photograph: at most half a band below it
            EXPECT_LE(plan.BandTop - (c.Height - c.Bar), plan.BandHeight / 2) << c.What;
        }
        EXPECT_GT(plan.TextWidth, 0) << c.What;
        EXPECT_LE(plan.TextLeft + plan.TextWidth, c.Width) << c.What;
    }
}

TEST_F(Caption, TwoScriptsAreDrawnWithRealGlyphsAndOnlyTheBandChanges)
{
    // Latin with Japanese, Latin with Arabic (right to left), Greek, Cyrillic.
    const char* const texts[] = {
        "Nature Tour \xC2\xB7 \xE8\x87\xAA\xE7\x84\xB6\xE3\x81\xAE\xE6\x97\x85",
        "Nature Tour \xC2\xB7 \xD8\xAC\xD9\x88\xD9\x84\xD8\xA9 \xD9\x81\xD9\x8A "
        "\xD8\xA7\xD9\x84\xD8\xB7\xD8\xA8\xD9\x8A\xD8\xB9\xD8\xA9",
        "\xCE\x9F\xCE\xB9 \xCE\xBB\xCE\xAF\xCE\xBC\xCE\xBD\xCE\xB5\xCF\x82",
        "\xD0\x9E\xD0\xB7\xD1\x91\xD1\x80\xD0\xB0 \xD0\xB8 \xD0\xBB\xD0\xB5\xD1\x81",
    };
    for (const char* text : texts) {
        const RgbImage before = Gradient(1200, 900);
        RgbImage after = before;
        const CaptionDrawn drawn = Draw(&after, text, CaptionPlace());
        const CaptionPlan plan = PlanCaption(1200, 900, CaptionPlace());
        EXPECT_EQ(drawn.MissingGlyphs, 0) << text;
        EXPECT_FALSE(drawn.Ellipsized) << text;
        EXPECT_DOUBLE_EQ(drawn.FontPixels, 36) << text;
        ASSERT_TRUE(plan.Shaded);
        // Above the band: every byte as it was.
        const size_t above = size_t(plan.BandTop) * 1200 * 3;
        EXPECT_TRUE(std::equal(after.Pixels.begin(), after.Pixels.begin() + long(above),
                               before.Pixels.begin()))
            << text;
        // In the band, away from the text: 40% darker.
        const uint8_t* was = At(before, 2, plan.BandTop + 1);
        const uint8_t* is = At(after, 2, plan.BandTop + 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(is[k], was[k] * 0.6, 1) << text;
        // The text: white strokes, a good many of them, centred.
        const Ink ink = InkOf(before, after, plan);
        EXPECT_GT(ink.Light, 300) << text;
        int lightLeft = 1200, lightRight = -1;
        for (int y = plan.BandTop; y < 900; ++y)
            for (int x = 0; x < 1200; ++x)
                if (Light(At(after, x, y)))
                    lightLeft = std::min(lightLeft, x), lightRight = std::max(lightRight, x);
        EXPECT_NEAR((lightLeft + lightRight) / 2.0, 600, 40) << text;
    }
}

TEST_F(Caption, InTheBarTheBarStaysBlackAroundTheText)
{
    const RgbImage before = WithBar(1000, 1000, 160);
    RgbImage after = before;
    CaptionPlace place;
    place.BarHeight = 160;
    Draw(&after, "Lake at dawn", place);
    const CaptionPlan plan = PlanCaption(1000, 1000, place);
    ASSERT_FALSE(plan.Shaded);
    // The photograph untouched; the text inside the bar, white on black.
    EXPECT_TRUE(std::equal(after.Pixels.begin(), after.Pixels.begin() + long(size_t(840) * 1000 * 3),
                           before.Pixels.begin()));
    const Ink ink = InkOf(before, after, plan);
    EXPECT_GT(ink.Light, 100);
    EXPECT_GT(ink.Left, 300);  // a short text: the bar's ends stay black
    EXPECT_LT(ink.Right, 700);
    for (int y = 840; y < 1000; ++y)
        for (int x : {0, 5, 995})
            EXPECT_EQ(At(after, x, y)[0] + At(after, x, y)[1] + At(after, x, y)[2], 0) << x << "," << y;
}

TEST_F(Caption, ALongLineShrinksToSeventyPercentThenEndsWithAnEllipsis)
{
    CaptionPlace place;
    place.BarHeight = 200;
    const CaptionPlan plan = PlanCaption(800, 800, place);
    const struct {
        const char* What;
        std::string Text;
        bool Ellipsized;
        double LeastSize, MostSize;
    } cases[] = {
        {"fits", "Hills", false, 32, 32},
        {"a little too long: smaller", "The lake below the hills on an early summer morning", false, 22.4, 31.9},
        {"far too long: cut", std::string(40, 'W') + " and " + std::string(4000, 'x'), true, 22.4, 22.4},
    };
    for (const auto& c : cases) {
        const RgbImage before = WithBar(800, 800, 200);
        RgbImage after = before;
        const CaptionDrawn drawn = Draw(&after, c.Text, place);
        EXPECT_EQ(drawn.Ellipsized, c.Ellipsized) << c.What;
        EXPECT_GE(drawn.FontPixels, c.LeastSize - 0.01) << c.What;
        EXPECT_LE(drawn.FontPixels, c.MostSize + 0.01) << c.What;
        const Ink ink = InkOf(before, after, plan);
        EXPECT_GE(ink.Left, plan.TextLeft) << c.What;
        EXPECT_LT(ink.Right, plan.TextLeft + plan.TextWidth) << c.What;
    }
}

TEST_F(Caption, OnThePyramidTheTextStaysInsideTheTriangle)
{
    // A pyramid side's picture (width 0.894 of its height) with a landscape photograph: the text,
    // as long as fits, sits in the bar, where the triangle is already much narrower than its base.
    const int width = 894, height = 1000;
    CaptionPlace place;
    place.Triangle = true;
    place.BarHeight = 300;
    const RgbImage before = WithBar(width, height, 300);
    RgbImage after = before;
    const CaptionDrawn drawn = Draw(&after, std::string(200, 'M'), place);
    EXPECT_TRUE(drawn.Ellipsized);
    const CaptionPlan plan = PlanCaption(width, height, place);
    int inside = 0;
    for (int y = plan.BandTop; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!Light(At(after, x, y)))
                continue;
            // The triangle's half width at row y: its base is the bottom row, its apex the top's middle.
            EXPECT_LE(std::abs(x + 0.5 - width / 2.0), width / 2.0 * (y + 1) / height) << x << "," << y;
            ++inside;
        }
    EXPECT_GT(inside, 500);
}

TEST_F(Caption, AStretchedPictureGetsTextThatReadsUndistortedOnceShown)
{
    // The saver shows each pixel of this picture twice as wide as tall: the text is drawn half as
    // wide, in the same height.
    int widths[2] = {};
    for (int i = 0; i < 2; ++i) {
        CaptionPlace place;
        place.BarHeight = 200;
        place.PixelAspect = i == 0 ? 1 : 2;
        const RgbImage before = WithBar(1000, 1000, 200);
        RgbImage after = before;
        Draw(&after, "Hills", place);
        const Ink ink = InkOf(before, after, PlanCaption(1000, 1000, place));
        widths[i] = ink.Right - ink.Left + 1;
    }
    EXPECT_NEAR(double(widths[1]) / widths[0], 0.5, 0.05) << widths[0] << " " << widths[1];
}

TEST_F(Caption, PicturesOfAnyShapeAreDrawnWithinTheirBand)
{
    // The smallest pictures, slivers, and the extremes of stretching: the text stays inside the
    // picture (the sanitizers watch every write) and nothing above the band changes.
    const struct {
        int Width, Height, Bar;
        bool Triangle;
        double PixelAspect;
    } cases[] = {
        {1, 1, 0, false, 1},     {16, 16, 0, true, 1},   {3, 200, 0, false, 1},
        {2000, 40, 0, false, 1}, {400, 300, 299, false, 1}, {64, 4096, 0, true, 40},
        {4096, 64, 0, false, 0.01}, {600, 600, 0, false, 1e-6},
    };
    for (const auto& c : cases) {
        CaptionPlace place;
        place.BarHeight = c.Bar;
        place.Triangle = c.Triangle;
        place.PixelAspect = c.PixelAspect;
        const RgbImage before = Gradient(c.Width, c.Height);
        RgbImage after = before;
        Draw(&after, "Nature Tour \xC2\xB7 \xE8\x87\xAA\xE7\x84\xB6\xE3\x81\xAE\xE6\x97\x85", place);
        const CaptionPlan plan = PlanCaption(c.Width, c.Height, place);
        ASSERT_EQ(after.Pixels.size(), before.Pixels.size());
        EXPECT_GE(plan.BandTop, 0) << c.Width << "x" << c.Height;
        EXPECT_LE(plan.BandTop + plan.BandHeight, c.Height) << c.Width << "x" << c.Height;
        const size_t above = size_t(plan.BandTop) * size_t(c.Width) * 3;
        EXPECT_TRUE(std::equal(after.Pixels.begin(), after.Pixels.begin() + long(above),
                               before.Pixels.begin()))
            << c.Width << "x" << c.Height;
    }
}

}  // namespace
