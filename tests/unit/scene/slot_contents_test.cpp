// Which picture lies where: the slots and the display lists after creation, after each end of a
// turn and after each end of a pause, checked against the book's table of spreads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "animation.h"
#include "fake_scene_platform.h"

namespace {

// P(x) of an order.
int32_t At(const std::vector<int32_t>& order, int64_t x)
{
    const int64_t n = int64_t(order.size());
    return order[size_t(((x % n) + n) % n)];
}

// The multiset `all` less the entries of `held`, in the order of `all`.
std::vector<int32_t> Without(const std::vector<int32_t>& all, std::vector<int32_t> held)
{
    std::vector<int32_t> rest;
    for (int32_t offset : all) {
        const auto found = std::find(held.begin(), held.end(), offset);
        if (found != held.end())
            held.erase(found);
        else
            rest.push_back(offset);
    }
    return rest;
}

// When the next spread's pictures are ready: before the pause runs out, or after.
enum class Worker { FinishesEarly, FinishesLate };

struct BookCase {
    const char* Name;
    int Pictures;
    bool Cover;
};

class BookSpreads : public testing::TestWithParam<std::tuple<BookCase, Worker>> {};

TEST_P(BookSpreads, EachMomentShowsThePicturesOfTheTable)
{
    const BookCase& c = std::get<0>(GetParam());
    const Worker worker = std::get<1>(GetParam());
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(c.Pictures);
    platform.HoldPreparation = true;
    ShowHeader header = TableOrderBookHeader(c.Pictures);
    header.CoverFirst = c.Cover ? 1 : 0;
    SceneState state;
    CreateScene(state, platform, header);

    // After creation: the turning page P(0) / P(1) lies flat on the right over P(2).
    std::vector<int32_t> order = platform.Table;
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{At(order, 0), At(order, 1), At(order, 2)}));
    EXPECT_EQ(platform.TempFileDeletes, 1);
    EXPECT_EQ(platform.ListShows[kTurningList],
              (std::vector<int32_t>{At(order, 0), At(order, 1)}));
    EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{At(order, 2)}));

    // The first turn leaves list 2 as it is: the turned page shows P(1) on the left over nothing.
    TurnUntilPause(state, platform);
    EXPECT_EQ(platform.Compiles[kUnderneathList], 1);
    int32_t pauseLeft = platform.ListShows[kTurningList][1];
    int32_t pauseRight = platform.ListShows[kUnderneathList][0];

    int64_t base = 0;
    if (c.Cover) {
        order.erase(order.begin());
        base = -1;
    }
    for (int pause = 0; pause < 4; ++pause) {
        SCOPED_TRACE(testing::Message() << "end of pause " << pause + 1 << ", base " << base);
        // The spread was asked for when the turn ended; a picture shown already is not decoded
        // again.
        const std::vector<int32_t> spread = {At(order, base + 1), At(order, base + 2),
                                             At(order, base + 3), At(order, base + 4)};
        const std::vector<int32_t> held = SlotPictures(state, platform);
        // A short order may have every picture of the spread on screen already.
        const bool awaited = !Without(spread, held).empty();
        EXPECT_EQ(platform.Preparing, awaited);
        platform.Decoded.clear();
        const auto listsDuringPause = platform.ListShows;
        if (worker == Worker::FinishesEarly || !awaited) {
            platform.FinishPreparation();
            ReceivePreparedPictures(state, platform);
            EXPECT_EQ(state.AnimationTimerId, 0u) << "the pause runs its time";
            EXPECT_EQ(platform.ListShows, listsDuringPause);
            OnSceneTimer(state, platform, kPauseTimer);
        } else {
            OnSceneTimer(state, platform, kPauseTimer);
            // The pause lasts until the last picture has come; the spread on screen stays.
            EXPECT_EQ(state.AnimationTimerId, 0u);
            EXPECT_TRUE(platform.RunningTimers.empty());
            EXPECT_EQ(platform.ListShows, listsDuringPause);
            platform.FinishPreparation();
            ReceivePreparedPictures(state, platform);
        }
        EXPECT_EQ(platform.Decoded, Without(spread, held));
        EXPECT_FALSE(platform.Preparing);
        EXPECT_EQ(platform.RunningTimers, (std::set<unsigned>{kAnimationTimer}));
        EXPECT_EQ(state.OrderIndex, base + 2);
        EXPECT_EQ(SlotPictures(state, platform),
                  (std::vector<int32_t>{0, spread[0], spread[1], spread[2], spread[3], 0}));
        // Left P(b+1); right the turning page P(b+2) / P(b+3), nearly flat, over P(b+4).
        const std::vector<int32_t>& turning = platform.ListShows[kTurningList];
        const std::vector<int32_t>& underneath = platform.ListShows[kUnderneathList];
        EXPECT_EQ(turning, (std::vector<int32_t>{At(order, base + 2), At(order, base + 3)}));
        EXPECT_EQ(underneath, (std::vector<int32_t>{At(order, base + 4), At(order, base + 1)}));
        // Nothing changes on screen at the end of a pause, unless the cover has just left an
        // order that wraps at once.
        if (!(c.Cover && c.Pictures == 2 && pause == 0)) {
            EXPECT_EQ(underneath[1], pauseLeft);
            EXPECT_EQ(turning[0], pauseRight);
        }

        // During the following pause the turned page shows P(b+3) on the left, and list 2 holds
        // the right-hand page alone.
        TurnUntilPause(state, platform);
        EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{At(order, base + 4)}));
        pauseLeft = platform.ListShows[kTurningList][1];
        pauseRight = platform.ListShows[kUnderneathList][0];
        EXPECT_EQ(pauseLeft, At(order, base + 3));
        base += 2;
    }
    EXPECT_EQ(platform.TempFileDeletes, 1);  // later reloads leave the file in place
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();

    DestroyScene(state, platform);
    EXPECT_EQ(platform.LivePictures, 0);
    EXPECT_EQ(platform.LiveBitmaps, 0);
    EXPECT_TRUE(platform.Textures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BookSpreads,
    testing::Combine(
        testing::Values(BookCase{"OnePicture", 1, false}, BookCase{"TwoPictures", 2, false},
                        BookCase{"FivePictures", 5, false}, BookCase{"TwoWithCover", 2, true},
                        BookCase{"ThreeWithCover", 3, true}, BookCase{"SevenWithCover", 7, true}),
        testing::Values(Worker::FinishesEarly, Worker::FinishesLate)),
    [](const testing::TestParamInfo<std::tuple<BookCase, Worker>>& tested) {
        return std::string(std::get<0>(tested.param).Name) +
               (std::get<1>(tested.param) == Worker::FinishesEarly ? "Early" : "Late");
    });

TEST(BookSpreads, OnePictureFillsEveryPageAndTwoAlternate)
{
    FakeScenePlatform platform;
    platform.Table = {500};
    SceneState state;
    CreateScene(state, platform, BookHeader(1));
    EXPECT_EQ(SlotPictures(state, platform), (std::vector<int32_t>{500, 500, 500, 0, 0, 0}));
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{500, 500, 500}));
    DestroyScene(state, platform);

    FakeScenePlatform two;
    two.Table = {500, 600};
    SceneState alternating;
    CreateScene(alternating, two, TableOrderBookHeader(2));
    EXPECT_EQ(two.Decoded, (std::vector<int32_t>{500, 600, 500}));  // slot 2 repeats slot 0
    DestroyScene(alternating, two);
}

TEST(BookSpreads, ThePicturesShownKeepTheirTexturesIntoTheNextSpread)
{
    FakeScenePlatform platform;
    SceneState state;
    CreateBookInTableOrder(state, platform, 8);
    for (int pause = 0; pause < 3; ++pause) {
        SCOPED_TRACE(pause);
        TurnUntilPause(state, platform);
        // Slots 3 and 4 of a spread (slots 1 and 2 of the first) become slots 1 and 2 of the next.
        const uint32_t left = state.Slots[pause == 0 ? 1 : 3].TextureName;
        const uint32_t right = state.Slots[pause == 0 ? 2 : 4].TextureName;
        ASSERT_EQ(platform.Preparations.back().size(), size_t(kSpreadSlots));
        EXPECT_EQ(platform.Preparations.back()[0], 0) << "kept, not prepared";
        EXPECT_EQ(platform.Preparations.back()[1], 0) << "kept, not prepared";
        OnSceneTimer(state, platform, kPauseTimer);
        EXPECT_EQ(state.Slots[1].TextureName, left);
        EXPECT_EQ(state.Slots[2].TextureName, right);
        EXPECT_EQ(platform.Textures.size(), 4u) << "the textures not kept are deleted";
    }
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    DestroyScene(state, platform);
    EXPECT_TRUE(platform.Textures.empty());
}

TEST(BookSpreads, WithoutAPreparationTheEndOfThePauseLoadsTheSpread)
{
    FakeScenePlatform platform;
    platform.PreparationFails = true;
    SceneState state;
    CreateBookInTableOrder(state, platform, 6);
    TurnUntilPause(state, platform);
    platform.Decoded.clear();
    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{200, 300, 400, 500}));
    EXPECT_EQ(SlotPictures(state, platform), (std::vector<int32_t>{0, 200, 300, 400, 500, 0}));
    EXPECT_EQ(platform.ListShows[kTurningList], (std::vector<int32_t>{300, 400}));
    EXPECT_EQ(platform.RunningTimers, (std::set<unsigned>{kAnimationTimer}));
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    DestroyScene(state, platform);
    EXPECT_TRUE(platform.Textures.empty());
}

TEST(BookSpreads, DestroyedWhileTheNextSpreadIsPreparedLeavesNothing)
{
    // Destroyed while the window waits for the pictures: before any came, after one came and the
    // other was made, and after both were made but not taken.
    for (int arrived : {0, 1, 2}) {
        SCOPED_TRACE(arrived);
        FakeScenePlatform platform;
        platform.HoldPreparation = true;
        SceneState state;
        CreateBookInTableOrder(state, platform, 6);
        TurnUntilPause(state, platform);
        OnSceneTimer(state, platform, kPauseTimer);  // the pause runs out first
        ASSERT_TRUE(platform.Preparing);
        // The spread P(1)..P(4) asks for P(3) and P(4) in spread slots 2 and 3.
        if (arrived == 1) {
            platform.FinishPicture(2);
            ReceivePreparedPictures(state, platform);
            ASSERT_EQ(platform.Textures.size(), 4u);
            platform.FinishPicture(3);  // made but not taken
        }
        if (arrived == 2) {
            platform.FinishPreparation();
            ASSERT_EQ(platform.LiveBitmaps, 2);
        }
        DestroyScene(state, platform);
        EXPECT_FALSE(platform.Preparing);
        EXPECT_EQ(platform.LivePictures, 0);
        EXPECT_EQ(platform.LiveBitmaps, 0);
        EXPECT_TRUE(platform.Textures.empty());
        EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    }
}

TEST(BookSpreads, ShuffledOrderIsWalkedFromTheFront)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(9);
    SceneState state;
    CreateScene(state, platform, BookHeader(9), 4242);
    const std::vector<int32_t> order(state.PictureOrder, state.PictureOrder + 9);
    EXPECT_NE(order, platform.Table);  // this seed moves the pictures
    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{order[0], order[1], order[2]}));
    TurnUntilPause(state, platform);
    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(platform.ListShows[kTurningList], (std::vector<int32_t>{order[2], order[3]}));
    EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{order[4], order[1]}));
    DestroyScene(state, platform);
}

TEST(BookSpreads, FailedPicturesFallBackAsTheListsSay)
{
    FakeScenePlatform platform;
    // After the first pause slot 3 gets P(3) = 400 and slot 4 gets P(4) = 500.
    platform.Undecodable = {400, 500};
    SceneState state;
    CreateBookInTableOrder(state, platform, 6);
    TurnUntilPause(state, platform);
    OnSceneTimer(state, platform, kPauseTimer);
    // The back of the turning page keeps the front's image; the page underneath is lit but
    // untextured, since its bind happens even for an empty slot.
    EXPECT_EQ(platform.ListShows[kTurningList], (std::vector<int32_t>{300, 300}));
    EXPECT_EQ(platform.ListShows[kUnderneathList], (std::vector<int32_t>{kShowsUntextured, 200}));
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    DestroyScene(state, platform);
}

TEST(BookSpreads, NoPictureDecodesAndTheBookStillTurns)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "pictures come late" : "pictures come early");
        FakeScenePlatform platform;
        platform.Table = PictureTableOf(5);
        platform.Undecodable = {100, 200, 300, 400, 500};
        platform.HoldPreparation = true;
        SceneState state;
        CreateScene(state, platform, BookHeader(5));
        for (int pause = 0; pause < 3; ++pause) {
            TurnUntilPause(state, platform);
            if (!late)
                platform.FinishPreparation();
            OnSceneTimer(state, platform, kPauseTimer);
            platform.FinishPreparation();
            ReceivePreparedPictures(state, platform);
            EXPECT_EQ(state.AnimationTimerId, kAnimationTimer);
            // Every page is lit but untextured; the back of the turning page keeps the front's.
            EXPECT_EQ(platform.ListShows[kTurningList],
                      (std::vector<int32_t>{kShowsUntextured, kShowsUntextured}));
            EXPECT_EQ(platform.ListShows[kUnderneathList],
                      (std::vector<int32_t>{kShowsUntextured, kShowsUntextured}));
        }
        EXPECT_EQ(state.OrderIndex, 6);
        EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
        DestroyScene(state, platform);
        EXPECT_EQ(platform.LiveBitmaps, 0);
    }
}

TEST(SolidPictures, FacesTakeTheFirstTableEntriesInTableOrder)
{
    struct Case {
        const char* Name;
        int8_t FaceCount;
        std::vector<int32_t> Table;
        std::vector<int32_t> Decoded;
        std::vector<int32_t> Shows;
    };
    const Case cases[] = {
        // Entries 0 and 3 only: back and left show the front's picture, top and bottom slot 3's.
        {"CubeWithTwoPictures", 6, {100, 0, 0, 400, 0, 0, 700}, {100, 400},
         {100, 100, 100, 400, 400, 400}},
        {"FullCube", 6, {100, 200, 300, 400, 500, 600, 700}, {100, 200, 300, 400, 500, 600},
         {100, 200, 300, 400, 500, 600}},
        {"Pyramid", 5, {100, 200, 300, 400, 500, 600}, {100, 200, 300, 400, 500},
         {100, 200, 300, 400, 500}},
        // The back failed to load: it shows the front's picture.
        {"CardWithoutBack", 2, {100}, {100}, {100, 100}},
        // No front picture: the front is untextured and so is the back that has none either.
        {"CubeWithoutFront", 6, {0, 0, 300}, {300},
         {kShowsUntextured, kShowsUntextured, 300, 300, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeScenePlatform platform;
        platform.Table = c.Table;
        ShowHeader header;
        header.FaceCount = c.FaceCount;
        header.PictureCount = 1;  // solids take FaceCount entries whatever this says
        header.KeepOrder = 0;
        SceneState state;
        CreateScene(state, platform, header);
        EXPECT_EQ(platform.Decoded, c.Decoded);
        EXPECT_EQ(platform.ListShows[kTurningList], c.Shows);
        EXPECT_EQ(platform.ListShows.count(kUnderneathList), 0u);
        EXPECT_EQ(platform.TempFileDeletes, 1);
        EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
        EXPECT_FALSE(platform.Preparing) << "a solid prepares nothing";
        DestroyScene(state, platform);
        EXPECT_EQ(platform.LiveBitmaps, 0);
        EXPECT_TRUE(platform.Textures.empty());
    }
}

TEST(SlotTextures, EachPictureBecomesAnOpaqueTextureObjectAndIsFreed)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(6);
    ShowHeader header;
    header.FaceCount = 6;
    SceneState state;
    CreateScene(state, platform, header);
    EXPECT_EQ(platform.AlphaTestDisables, 1);
    // Each picture freed once its texture image exists, each image once it is uploaded; the fake
    // reports an upload that is not opaque.
    EXPECT_EQ(platform.LivePictures, 0);
    EXPECT_EQ(platform.LiveBitmaps, 0);
    EXPECT_EQ(SlotPictures(state, platform), platform.Table);
    for (const PictureSlot& slot : state.Slots) {
        EXPECT_EQ(slot.Picture, nullptr);
        EXPECT_EQ(slot.TextureBitmap, nullptr);
    }
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    DestroyScene(state, platform);
    EXPECT_TRUE(platform.Textures.empty());
}

}  // namespace

// A context whose texture limit is below the window's: the first pictures' texture images, made
// before the context existed, are made again within it; images already within it stay, and a
// picture that no longer decodes leaves its slot empty. Nothing is leaked on the way.
TEST(FirstTextureImages, ThoseLargerThanTheContextsLimitAreDecodedAgain)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(6);
    platform.Side = 8;
    ShowHeader header;
    header.FaceCount = 6;
    header.PictureCount = 6;
    header.KeepOrder = 1;
    SceneState state;
    ResetAnimation(state, 1);
    ApplyShowHeader(state, header);
    BuildPictureOrder(state, platform);
    LoadFirstPictures(state, platform);
    ASSERT_EQ(platform.LiveBitmaps, 6);
    state.Slots[2].TextureSide = 4;   // one image already within the limit
    PlatformTextureBitmap* kept = state.Slots[2].TextureBitmap;

    platform.Decoded.clear();
    platform.Side = 4;                 // what a decode for the context's limit gives
    platform.Undecodable.insert(500);  // slot 4's picture fails this time
    state.TextureLimit = 4;
    RemakeLargeTextureImages(state, platform);

    EXPECT_EQ(platform.Decoded, (std::vector<int32_t>{100, 200, 400, 500, 600}));
    EXPECT_EQ(state.Slots[2].TextureBitmap, kept);
    for (int k : {0, 1, 3, 5}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(state.Slots[k].TextureSide, 4);
        EXPECT_EQ(state.Slots[k].JpegOffset, 100 * (k + 1));
        EXPECT_NE(state.Slots[k].TextureBitmap, nullptr);
    }
    EXPECT_EQ(state.Slots[4].TextureBitmap, nullptr);
    EXPECT_EQ(state.Slots[4].Picture, nullptr);
    EXPECT_EQ(platform.LiveBitmaps, 5);
    EXPECT_EQ(platform.LivePictures, 0);

    // No limit known: nothing is made again.
    platform.Decoded.clear();
    state.TextureLimit = 0;
    RemakeLargeTextureImages(state, platform);
    EXPECT_TRUE(platform.Decoded.empty());

    platform.MakeContextCurrent();
    UploadSlotTextures(state, platform, 0, FirstSlotCount(state));
    platform.ReleaseContext();
    EXPECT_EQ(platform.LiveBitmaps, 0);
    EXPECT_EQ(platform.Textures.size(), 5u);
    DestroyScene(state, platform);
    EXPECT_TRUE(platform.Faults.empty());
}
