// The watch: a timer message or a worker's notice that never comes does not stop the show, and
// while they come the watch changes nothing.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "animation.h"
#include "fake_scene_platform.h"
#include "scene_watch.h"

namespace {

TEST(DecideWatchAction, ActsOnlyOnceTheAwaitedMessageIsWellOverdue)
{
    const uint32_t grace = kWatchGraceMs;
    const struct {
        const char* Name;
        SceneWait Waiting;
        uint32_t Since, Now, Period;
        WatchAction Expected;
    } cases[] = {
        {"a tick on time", SceneWait::Tick, 5000, 5025, 25, WatchAction::None},
        {"a tick late within the grace", SceneWait::Tick, 5000, 5000 + 25 + grace, 25,
         WatchAction::None},
        {"a tick lost", SceneWait::Tick, 5000, 5000 + 25 + grace + 1, 25,
         WatchAction::RestartAnimation},
        {"a slow tick not yet due", SceneWait::Tick, 5000, 5000 + 1200 + grace, 1200,
         WatchAction::None},
        {"a slow tick lost", SceneWait::Tick, 5000, 5000 + 1200 + grace + 1, 1200,
         WatchAction::RestartAnimation},
        {"a pause running", SceneWait::PauseEnd, 5000, 5000 + 3000, 3000, WatchAction::None},
        {"a pause's end lost", SceneWait::PauseEnd, 5000, 5000 + 3000 + grace + 1, 3000,
         WatchAction::EndPause},
        {"a pause of no time, its end lost", SceneWait::PauseEnd, 5000, 5000 + grace + 1, 0,
         WatchAction::EndPause},
        {"the longest pause running", SceneWait::PauseEnd, 0, 127000, 127000, WatchAction::None},
        {"pictures awaited: taken at every look", SceneWait::Pictures, 5000, 5000, 25,
         WatchAction::TakePictures},
        {"nothing awaited, for ever", SceneWait::Nothing, 5000, 4000000000u, 25,
         WatchAction::None},
        // The tick count wraps after 49.7 days.
        {"a tick on time across the wrap", SceneWait::Tick, 0xFFFFFFF0u, 0x10, 25,
         WatchAction::None},
        {"a tick lost across the wrap", SceneWait::Tick, 0xFFFFF000u, 0x200, 25,
         WatchAction::RestartAnimation},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideWatchAction(c.Waiting, c.Since, c.Now, c.Period), c.Expected) << c.Name;
}

// A book of six pictures in table order, created at tick count 1000 with its watch running.
struct WatchedBook {
    FakeScenePlatform Platform;
    SceneState State;

    explicit WatchedBook(bool holdPreparation = false)
    {
        Platform.Clock = 1000;
        Platform.HoldPreparation = holdPreparation;
        CreateBookInTableOrder(State, Platform, 6);
        StartSceneWatch(Platform);
    }
    // The watch's message, `ms` after the last thing that happened.
    void WatchAfter(uint32_t ms)
    {
        Platform.Clock += ms;
        OnSceneTimerMessage(State, Platform, kWatchTimer);
    }
};

TEST(SceneWatch, DoesNothingThatShowsWhileTheMessagesCome)
{
    WatchedBook book;
    EXPECT_EQ(book.Platform.RunningTimers, (std::set<unsigned>{kAnimationTimer, kWatchTimer}));
    EXPECT_EQ(book.Platform.TimerPeriods[kWatchTimer], kWatchPeriodMs);
    // Ticks every 25 ms through the first turn (180 ticks) and into the pause, a look every 40
    // ticks: the animation timer is never started again.
    int ticks = 0;
    while (book.State.AnimationTimerId != 0) {
        book.Platform.Clock += 25;
        OnSceneTimer(book.State, book.Platform, kAnimationTimer);
        if (++ticks % 40 == 0) {
            const uint32_t angle = book.State.SpinAngleY;
            const int repaints = book.Platform.Repaints;
            book.WatchAfter(0);
            EXPECT_EQ(book.State.SpinAngleY, angle);
            EXPECT_EQ(book.Platform.Repaints, repaints);
        }
    }
    EXPECT_EQ(book.Platform.TimerStarts[kAnimationTimer], 1);
    // In the pause, up to its end, the watch leaves the spread as it is.
    const std::vector<int32_t> spread = SlotPictures(book.State, book.Platform);
    book.WatchAfter(PausePeriod(book.State.Header));
    EXPECT_EQ(book.State.AnimationTimerId, 0u);
    EXPECT_EQ(SlotPictures(book.State, book.Platform), spread);
    EXPECT_EQ(book.Platform.RunningTimers, (std::set<unsigned>{kPauseTimer, kWatchTimer}));
    DestroyScene(book.State, book.Platform);
    EXPECT_TRUE(book.Platform.RunningTimers.empty());
    EXPECT_TRUE(book.Platform.Faults.empty()) << book.Platform.Faults.front();
}

TEST(SceneWatch, RestartsAnAnimationWhoseTicksStopped)
{
    for (const bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "cube" : "book");
        FakeScenePlatform platform;
        platform.Table = PictureTableOf(6);
        platform.Clock = 1000;
        ShowHeader header = TableOrderBookHeader(6);
        if (solid) {
            header.FaceCount = 6;
            header.SpinStepY = 2;
        }
        SceneState state;
        CreateScene(state, platform, header);
        StartSceneWatch(platform);
        OnSceneTimer(state, platform, kAnimationTimer);
        const uint32_t angle = state.SpinAngleY;
        // The timer stops sending: its message is lost for good.
        platform.StopTimer(kAnimationTimer);
        platform.Clock += 25 + kWatchGraceMs;
        OnSceneTimerMessage(state, platform, kWatchTimer);
        EXPECT_EQ(platform.RunningTimers.count(kAnimationTimer), 0u) << "not yet";
        platform.Clock += 1;
        OnSceneTimerMessage(state, platform, kWatchTimer);
        EXPECT_EQ(platform.RunningTimers.count(kAnimationTimer), 1u);
        EXPECT_EQ(platform.TimerPeriods[kAnimationTimer], 25u);
        EXPECT_EQ(state.SpinAngleY, angle) << "the watch itself moves nothing";
        // The ticks come again; the next look finds them on time.
        platform.Clock += 25;
        OnSceneTimer(state, platform, kAnimationTimer);
        EXPECT_NE(state.SpinAngleY, angle);
        platform.StopTimer(kAnimationTimer);   // a stop the next look must not yet see
        platform.Clock += kWatchPeriodMs;
        OnSceneTimerMessage(state, platform, kWatchTimer);
        EXPECT_EQ(platform.RunningTimers.count(kAnimationTimer), 0u);
        DestroyScene(state, platform);
        EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    }
}

TEST(SceneWatch, EndsAPauseWhoseTimerMessageWasLost)
{
    WatchedBook book;
    TurnUntilPause(book.State, book.Platform);
    ASSERT_EQ(SlotPictures(book.State, book.Platform),
              (std::vector<int32_t>{100, 200, 300, 0, 0, 0}));
    book.Platform.StopTimer(kPauseTimer);   // its message never comes
    book.WatchAfter(PausePeriod(book.State.Header) + kWatchGraceMs);
    EXPECT_EQ(book.State.AnimationTimerId, 0u) << "still within the grace";
    const int repaints = book.Platform.Repaints;
    book.WatchAfter(1);
    // The pause ended as its timer would have ended it: the next spread, the animation again.
    EXPECT_EQ(SlotPictures(book.State, book.Platform),
              (std::vector<int32_t>{0, 200, 300, 400, 500, 0}));
    EXPECT_EQ(book.Platform.RunningTimers, (std::set<unsigned>{kAnimationTimer, kWatchTimer}));
    EXPECT_GT(book.Platform.Repaints, repaints);
    DestroyScene(book.State, book.Platform);
    EXPECT_TRUE(book.Platform.Faults.empty()) << book.Platform.Faults.front();
}

TEST(SceneWatch, TakesTheLastPicturesWhenTheirNoticeWasLost)
{
    WatchedBook book(/*holdPreparation=*/true);
    TurnUntilPause(book.State, book.Platform);
    OnSceneTimer(book.State, book.Platform, kPauseTimer);   // the pause runs out first
    ASSERT_TRUE(book.State.Next.PauseOver);
    // Looks while the worker still works change nothing.
    book.WatchAfter(kWatchPeriodMs);
    EXPECT_TRUE(book.State.Next.PauseOver);
    EXPECT_EQ(book.Platform.RunningTimers, (std::set<unsigned>{kWatchTimer}));
    // The worker finishes, but its notices never reach the window.
    book.Platform.FinishPreparation();
    book.WatchAfter(kWatchPeriodMs);
    EXPECT_FALSE(book.State.Next.PauseOver);
    EXPECT_EQ(SlotPictures(book.State, book.Platform),
              (std::vector<int32_t>{0, 200, 300, 400, 500, 0}));
    EXPECT_EQ(book.Platform.RunningTimers, (std::set<unsigned>{kAnimationTimer, kWatchTimer}));
    DestroyScene(book.State, book.Platform);
    EXPECT_TRUE(book.Platform.Faults.empty()) << book.Platform.Faults.front();
    EXPECT_EQ(book.Platform.LiveBitmaps, 0);
}

}  // namespace
