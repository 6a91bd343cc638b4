// Shows the scene must still play: settings outside what its tables and positions cover, a book
// without pictures or with one, entries without a picture, pictures that cannot become textures,
// and a show longer than the picture order.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "animation.h"
#include "fake_scene_platform.h"
#include "picture_order.h"

namespace {

TEST(UnusualShows, HeaderIsMadeSafeForTheTables)
{
    // Each row pairs the values read from a show with the ones ApplyShowHeader must leave in
    // state.Header, plus the style it picks.
    struct Case {
        int8_t FaceCount;
        int32_t PictureCount;
        int8_t DistanceIndex;
        int8_t PauseSeconds;
        int8_t SafeFaceCount;
        int32_t SafePictureCount;
        int8_t SafeDistanceIndex;
        int8_t SafePauseSeconds;
        SceneStyle Style;
    };
    // In these rows, face counts above 6 clamp to 6 and pick the cube, 0 picks the book, and -1 or
    // 3 spin pages. Picture counts clamp to 0..1024, distance index to 0..3, and negative pause
    // seconds to 0.
    const Case cases[] = {
        {0, 5, 2, 3, 0, 5, 2, 3, SceneStyle::Book},                            // as read
        {7, 1025, 4, -1, 6, 1024, 3, 0, SceneStyle::Cube},                     // just outside
        {127, INT32_MAX, 127, -128, 6, 1024, 3, 0, SceneStyle::Cube},          // far outside
        {-1, -1, -1, 0, -1, 0, 0, 0, SceneStyle::SpinningPages},               // negative
        {3, 1024, 0, 127, 3, 1024, 0, 127, SceneStyle::SpinningPages},         // at the edges
    };
    for (const Case& c : cases) {
        ShowHeader read;
        read.FaceCount = c.FaceCount;
        read.PictureCount = c.PictureCount;
        read.DistanceIndex = c.DistanceIndex;
        read.PauseSeconds = c.PauseSeconds;
        // A fresh state for each row, so no row inherits the previous row's style or header.
        SceneState state;
        ApplyShowHeader(state, read);
        const ShowHeader& safe = state.Header;
        EXPECT_EQ(safe.FaceCount, c.SafeFaceCount);
        EXPECT_EQ(safe.PictureCount, c.SafePictureCount);
        EXPECT_EQ(safe.DistanceIndex, c.SafeDistanceIndex);
        EXPECT_EQ(safe.PauseSeconds, c.SafePauseSeconds);
        EXPECT_EQ(state.Style, c.Style);
    }
}

TEST(UnusualShows, BookWithoutPicturesTurnsBlankPagesOnceAndStays)
{
    FakeScenePlatform platform;
    SceneState state;
    // With zero pictures nothing is decoded, yet the temporary file is still deleted once and both
    // lists are built.
    CreateScene(state, platform, BookHeader(0));
    EXPECT_TRUE(platform.Decoded.empty());
    EXPECT_EQ(platform.TempFileDeletes, 1);
    // Slots 0, 1, 2 without a remainder by zero, all empty: lit, untextured pages.
    EXPECT_EQ(platform.ListShows[kTurningList],
              (std::vector<int32_t>{kShowsUntextured, kShowsUntextured}));
    EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{kShowsUntextured}));

    // After the turn reaches 180 degrees, the pause timer finds no next spread, so the angle
    // stays, no timer restarts and the turning list is never compiled again.
    TurnUntilPause(state, platform);
    ASSERT_EQ(state.SpinAngleY, 180u);
    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(state.SpinAngleY, 180u);
    EXPECT_TRUE(platform.RunningTimers.empty());
    EXPECT_EQ(platform.Compiles[kTurningList], 1);
    EXPECT_TRUE(platform.Decoded.empty());
    StopSceneTimers(state, platform);  // destruction stops the (stopped) pause timer
    // The failure message reads front() only when the expectation fails, that is, only when Faults
    // is not empty.
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
}

TEST(UnusualShows, CoverAsTheOnlyPictureStaysOnItsLastSpread)
{
    FakeScenePlatform platform;
    platform.Table = {900};
    ShowHeader header = BookHeader(1);
    // The only picture goes on the cover, which leaves the order that later spreads draw from
    // empty.
    header.CoverFirst = 1;
    SceneState state;
    CreateScene(state, platform, header);
    TurnUntilPause(state, platform);
    // These copies let the later checks prove the pause timer redrew nothing.
    const std::vector<int32_t> turning = platform.ListShows[kTurningList];
    const std::vector<int32_t> underneath = platform.ListShows[kUnderneathList];

    // The cover leaves the order empty: no new spread, no timer, the pictures stay on screen.
    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(state.PictureCount, 0);
    EXPECT_EQ(state.SpinAngleY, 180u);
    EXPECT_TRUE(platform.RunningTimers.empty());
    EXPECT_EQ(platform.ListShows[kTurningList], turning);
    EXPECT_EQ(platform.ListShows[kUnderneathList], underneath);
    EXPECT_EQ(turning, (std::vector<int32_t>{900, 900}));
    // The three textures stay alive until DestroyScene, which must release every one of them.
    EXPECT_EQ(platform.Textures.size(), 3u);
    EXPECT_TRUE(platform.Preparations.empty()) << "no next spread to prepare";

    // A stray timer message changes nothing either.
    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(state.SpinAngleY, 180u);
    DestroyScene(state, platform);
    EXPECT_TRUE(platform.Textures.empty());
}

TEST(UnusualShows, NegativePauseEndsAtTheNextTimerOpportunity)
{
    ShowHeader header = BookHeader(3);
    // A negative pause must not wrap into a huge unsigned period.
    header.PauseSeconds = -20;
    SceneState state;
    ApplyShowHeader(state, header);
    // PausePeriod turns seconds into milliseconds, for example 127 into 127000, and any negative
    // value gives 0 whether or not the header has been made safe.
    EXPECT_EQ(PausePeriod(state.Header), 0u);
    EXPECT_EQ(PausePeriod(header), 0u);  // even before the header is made safe
    header.PauseSeconds = 127;
    EXPECT_EQ(PausePeriod(header), 127000u);
}

TEST(UnusualShows, FaceCountAboveSixIsTheCube)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(10);
    ShowHeader header;
    header.FaceCount = 100;
    SceneState state;
    CreateScene(state, platform, header);
    // 100 faces clamp to the cube's six, so only the first six of the ten table entries are
    // decoded, one per face, in table order.
    EXPECT_EQ(state.Header.FaceCount, 6);
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(platform.ListShows[kTurningList],
              (std::vector<int32_t>{100, 200, 300, 400, 500, 600}));
    DestroyScene(state, platform);
}

TEST(UnusualShows, OtherFaceCountsSpinTheBookPage)
{
    struct Case {
        int8_t FaceCount;
        size_t Decoded;
    };
    // Face counts 1, 3 and 4 decode that many pictures for the spinning page, while -5 decodes
    // none.
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{-5, 0}}) {
        SCOPED_TRACE(int(c.FaceCount));
        FakeScenePlatform platform;
        platform.Table = PictureTableOf(8);
        ShowHeader header;
        header.FaceCount = c.FaceCount;
        header.PictureCount = 0;  // no remainder by zero in the page's slots
        header.SpinStepY = 10;
        SceneState state;
        CreateScene(state, platform, header);
        EXPECT_EQ(platform.Decoded.size(), c.Decoded);
        EXPECT_EQ(platform.Compiles[kTurningList], 1);
        EXPECT_EQ(platform.Compiles[kUnderneathList], 1);
        // An animation tick adds SpinStepY to the angle, 0 + 10 = 10, which shows a solid spin
        // rather than a page turn.
        OnSceneTimer(state, platform, kAnimationTimer);
        EXPECT_EQ(state.SpinAngleY, 10u);  // a solid tick, not a page turn
        DestroyScene(state, platform);
    }
}

TEST(UnusualShows, TextureImageOrObjectThatCannotBeMadeLeavesTheSlotEmpty)
{
    // Runs once with the texture image failing and once with the texture object failing; both must
    // leave slot 0 empty.
    for (const bool objectFails : {false, true}) {
        SCOPED_TRACE(objectFails ? "no texture object" : "no texture image");
        FakeScenePlatform platform;
        platform.Table = PictureTableOf(2);
        platform.TextureBitmapFails = !objectFails;
        platform.TextureObjectFails = objectFails;
        ShowHeader header;
        header.FaceCount = 2;
        SceneState state;
        CreateScene(state, platform, header);
        EXPECT_EQ(state.Slots[0].TextureSide, 0);
        EXPECT_FALSE(SlotFilled(state.Slots[0]));
        EXPECT_EQ(state.Slots[0].Picture, nullptr);
        // The live counters show that whatever was made before the failure was released again.
        EXPECT_EQ(platform.LivePictures, 0);
        EXPECT_EQ(platform.LiveBitmaps, 0);
        EXPECT_EQ(platform.ListShows[kTurningList],
                  (std::vector<int32_t>{kShowsUntextured, kShowsUntextured}));
        EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    }
}

TEST(UnusualShows, BookEntriesWithoutAPictureAreNotDecoded)
{
    FakeScenePlatform platform;
    // Entries 0 and -7 are skipped without decoding, and only 300 is decoded; it lands in the
    // underneath list while both sides of the turning page stay untextured.
    platform.Table = {0, -7, 300};
    SceneState state;
    CreateScene(state, platform, TableOrderBookHeader(3));
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{300}));
    EXPECT_EQ(platform.ListShows[kTurningList],
              (std::vector<int32_t>{kShowsUntextured, kShowsUntextured}));
    EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{300}));
    DestroyScene(state, platform);
}

TEST(UnusualShows, OrderIndexStaysInRangeOnAVeryLongShow)
{
    FakeScenePlatform platform;
    SceneState state;
    CreateBookInTableOrder(state, platform, 5);

    // Fold point: the next index 2^30 is brought back to 2^30 mod 5 + 5 = 9, the same positions.
    const int32_t base = (1 << 30) - 2;
    // Starting at 2^30 - 2 reaches the fold point without turning a billion pages first.
    state.OrderIndex = base;
    TurnUntilPause(state, platform);
    OnSceneTimer(state, platform, kPauseTimer);
    // The expected spread is an empty slot, the four pictures after base, then another empty slot;
    // PictureAt reads them at unfolded 64-bit indexes.
    std::vector<int32_t> spread = {0};
    for (int k = 1; k <= 4; ++k)
        spread.push_back(PictureAt(state, int64_t(base) + k));
    spread.push_back(0);
    EXPECT_EQ(SlotPictures(state, platform), spread);
    // base + 2 = 2^30, and 2^30 mod 5 is 4, so the fold gives 4 + 5 = 9.
    EXPECT_EQ(state.OrderIndex, 9);
    // 9 and 2^30 leave the same remainder by 5, so they name the same picture.
    EXPECT_EQ(PictureAt(state, state.OrderIndex), PictureAt(state, int64_t(base) + 2));

    // The fold never makes the index 0, which would read as the first spread again.
    TurnUntilPause(state, platform);
    EXPECT_EQ(platform.Compiles[kUnderneathList], 4);  // rebuilt after this turn
    DestroyScene(state, platform);
}

}  // namespace
