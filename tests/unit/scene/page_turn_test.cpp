/*
 * Drives OnSceneTimer on a SceneState and checks the angles it leaves. RunTurn ticks a bare book
 * state, one without pictures, from a chosen SpinAngleY and TurnStep until it waits for PauseEnd.
 * Descending builds the expected runs of angles. The later tests build a whole scene with
 * CreateScene over FakeScenePlatform to check timer periods, the timer ids kept, pause and resume,
 * and how the spin and orbit angles of a solid wrap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation.h"
#include "fake_scene_platform.h"

namespace {

// The angles a turn draws from `start` until it ends, or `maxTicks` angles when it does not.
struct Turn {
    // SpinAngleY after each tick, including the angle of the tick that ends the turn.
    std::vector<uint32_t> Angles;
    // Set once the state waits for PauseEnd; stays false when maxTicks runs out first.
    bool Ends = false;
};

// Through the animation timer of a book without pictures, whose turn ends in its pause.
Turn RunTurn(uint32_t start, int step, int maxTicks = 2000)
{
    // Only Style, TurnStep and SpinAngleY are set. Nothing is loaded, so the ticks exercise the
    // turn alone.
    FakeScenePlatform platform;
    SceneState state;
    state.Style = SceneStyle::Book;
    state.Header.TurnStep = int8_t(step);
    state.SpinAngleY = start;
    Turn turn;
    for (int tick = 0; tick < maxTicks && !turn.Ends; ++tick) {
        OnSceneTimer(state, platform, kAnimationTimer);
        // Ends is set before the push, so the ending tick's angle is still recorded.
        turn.Ends = state.Waiting == SceneWait::PauseEnd;
        turn.Angles.push_back(state.SpinAngleY);
    }
    return turn;
}

std::vector<uint32_t> Descending(uint32_t from, uint32_t to, uint32_t by)
{
    std::vector<uint32_t> angles;
    // The a <= from test stops the loop once unsigned subtraction wraps below zero. With to = 0, a
    // >= to is always true. Descending(358, 271, 1) gives 88 angles.
    for (uint32_t a = from; a >= to && a <= from; a -= by)
        angles.push_back(a);
    return angles;
}

bool Contains(const std::vector<uint32_t>& angles, uint32_t angle)
{
    return std::find(angles.begin(), angles.end(), angle) != angles.end();
}

TEST(PageTurn, StepMinusOneSkips270)
{
    // After a pause the page starts at 359: 358 .. 271, 269 .. 180, 178 ticks.
    std::vector<uint32_t> expected = Descending(358, 271, 1);
    const std::vector<uint32_t> tail = Descending(269, 180, 1);
    expected.insert(expected.end(), tail.begin(), tail.end());
    // From 359, 88 angles down to 271 plus 90 from 269 to 180 make 178, and 270 is never drawn.
    const Turn afterPause = RunTurn(359, -1);
    EXPECT_TRUE(afterPause.Ends);
    EXPECT_EQ(afterPause.Angles, expected);
    EXPECT_EQ(afterPause.Angles.size(), 178u);

    // The first turn starts from 0 and goes to 359 at once.
    const Turn first = RunTurn(0, -1);
    EXPECT_TRUE(first.Ends);
    EXPECT_EQ(first.Angles.front(), 359u);
    EXPECT_FALSE(Contains(first.Angles, 270));
    EXPECT_EQ(first.Angles.size(), 179u);
}

TEST(PageTurn, StepMinusThreeDrawsItsPageAt271)
{
    const Turn turn = RunTurn(0, -3);
    // This gives 29 angles from 357 to 273. Then 271 stands where 270 would be, and the next
    // angle, 267, is three below 270 rather than 271.
    std::vector<uint32_t> expected = Descending(357, 273, 3);
    expected.push_back(271);
    const std::vector<uint32_t> tail = Descending(267, 180, 3);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_TRUE(turn.Ends);
    EXPECT_EQ(turn.Angles, expected);
}

TEST(PageTurn, StepMinusNinety)
{
    // After a pause: drawn at 270 (the start value), then 180 ends the turn.
    const Turn afterPause = RunTurn(360 - 90, -90);
    EXPECT_TRUE(afterPause.Ends);
    EXPECT_EQ(afterPause.Angles, (std::vector<uint32_t>{180}));

    // From 0: 271 instead of 270, then 180 as the step after 271 (270 - 90) without ending, and
    // round again for ever.
    const Turn first = RunTurn(0, -90, 12);
    EXPECT_FALSE(first.Ends);
    EXPECT_EQ(first.Angles,
              (std::vector<uint32_t>{271, 180, 90, 0, 271, 180, 90, 0, 271, 180, 90, 0}));
}

TEST(PageTurn, StepsThatMissExactly180NeverEnd)
{
    struct Case {
        uint32_t Start;
        int Step;
    };
    // Each pair reaches an angle that steps past 180. A step of 0 stays at its start. The
    // 5000-tick bound keeps each run finite.
    const Case cases[] = {{0, -7}, {353, -7}, {0, 0}, {360 + 5, 5}, {360 + 127, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << " step " << c.Step);
        const Turn turn = RunTurn(c.Start, c.Step, 5000);
        EXPECT_FALSE(turn.Ends);
        EXPECT_FALSE(Contains(turn.Angles, 270));
    }
}

TEST(PageTurn, PositiveStepCanEndOnlyTheFirstTurn)
{
    // 36 steps of 5 from 0 reach 180 exactly.
    const Turn first = RunTurn(0, 5);
    EXPECT_TRUE(first.Ends);
    EXPECT_EQ(first.Angles.size(), 36u);
    EXPECT_EQ(first.Angles.front(), 5u);
}

TEST(PageTurn, TurnThroughTheTimerPausesAndResumes)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(6);
    ShowHeader header = TableOrderBookHeader(6, -1);
    header.PauseSeconds = 4;
    SceneState state;
    CreateScene(state, platform, header);
    ASSERT_EQ(state.AnimationTimerId, kAnimationTimer);
    // PauseSeconds 4 should give the pause timer 4000 ms. The animation timer runs every 25 ms.
    EXPECT_EQ(platform.TimerPeriods[kAnimationTimer], 25u);

    const std::vector<uint32_t> first = TurnUntilPause(state, platform);
    EXPECT_EQ(first.size(), 179u);
    EXPECT_EQ(state.SpinAngleY, 180u);
    EXPECT_EQ(state.AnimationTimerId, 0u);
    EXPECT_EQ(platform.RunningTimers, (std::set<unsigned>{kPauseTimer}));
    EXPECT_EQ(platform.TimerPeriods[kPauseTimer], 4000u);
    // Each tick of the turn asks for exactly one repaint.
    EXPECT_EQ(platform.Repaints, 179);

    OnSceneTimer(state, platform, kPauseTimer);
    EXPECT_EQ(state.SpinAngleY, 359u);  // one step short of lying flat
    EXPECT_EQ(platform.RunningTimers, (std::set<unsigned>{kAnimationTimer}));
    EXPECT_EQ(state.AnimationTimerId, kAnimationTimer);
    EXPECT_EQ(TurnUntilPause(state, platform).size(), 178u);
    // gtest evaluates the streamed message only on failure, so front() is read only when Faults
    // has an entry.
    EXPECT_TRUE(platform.Faults.empty()) << platform.Faults.front();
    DestroyScene(state, platform);
}

TEST(PageTurn, SlowTicksAndTheTimerIdTheSystemGives)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(2);
    // StartTimer now returns 77 instead of the id it is given, and state must keep 77. SlowTicks
    // stretches the period to 1200 ms.
    platform.TimerIdResult = 77;
    ShowHeader header = BookHeader(2);
    header.SlowTicks = 1;
    SceneState state;
    CreateScene(state, platform, header);
    EXPECT_EQ(platform.TimerPeriods[kAnimationTimer], 1200u);
    EXPECT_EQ(state.AnimationTimerId, 77u);

    // Destroying the window stops the timer that runs, chosen by the recorded id.
    StopSceneTimers(state, platform);
    EXPECT_TRUE(platform.RunningTimers.empty());
    TurnUntilPause(state, platform);  // the id is now 0: the pause timer runs
    ASSERT_EQ(platform.RunningTimers, (std::set<unsigned>{kPauseTimer}));
    StopSceneTimers(state, platform);
    EXPECT_TRUE(platform.RunningTimers.empty());
    DestroyScene(state, platform);
}

TEST(SolidTick, AnglesWrapBothWays)
{
    struct Case {
        uint32_t Angle;
        int Step;
        uint32_t Next;
    };
    // Each next angle is wrapped into 0..359. For example, 3 - 5 gives 358, 300 + 127 gives 67,
    // and 100 - 128 gives 332.
    const Case cases[] = {
        {0, -5, 355}, {355, -5, 350}, {3, -5, 358}, {5, -5, 0},     {358, 5, 3},
        {359, 1, 0},  {0, 0, 0},      {0, -128, 232}, {300, 127, 67}, {100, -128, 332},
    };
    for (const Case& c : cases) {
        FakeScenePlatform platform;
        SceneState state;
        state.Style = SceneStyle::Cube;
        state.Header.SpinStepX = int8_t(c.Step);
        state.SpinAngleX = c.Angle;
        OnSceneTimer(state, platform, kAnimationTimer);
        EXPECT_EQ(state.SpinAngleX, c.Next) << c.Angle << " by " << c.Step;
    }
}

TEST(SolidTick, EveryTimerMovesAllFourAnglesAndNothingElse)
{
    FakeScenePlatform platform;
    platform.Table = PictureTableOf(6);
    ShowHeader header;
    header.FaceCount = 6;
    header.PictureCount = 6;
    header.SpinStepX = -5;
    header.SpinStepY = 7;
    header.SpinStepZ = 0;
    header.OrbitStep = -120;
    SceneState state;
    CreateScene(state, platform, header);
    const size_t decoded = platform.Decoded.size();

    const uint32_t expectedX[] = {355, 350, 345};
    const uint32_t expectedY[] = {7, 14, 21};
    const uint32_t expectedOrbit[] = {240, 120, 0};
    // Any timer id, even the unknown 99, moves the angles the same way. OrbitStep -120 takes 0 to
    // 240, 120, then 0.
    const unsigned timers[] = {kAnimationTimer, kPauseTimer, 99};
    for (int tick = 0; tick < 3; ++tick) {
        OnSceneTimer(state, platform, timers[tick]);
        EXPECT_EQ(state.SpinAngleX, expectedX[tick]);
        EXPECT_EQ(state.SpinAngleY, expectedY[tick]);
        EXPECT_EQ(state.SpinAngleZ, 0u);
        EXPECT_EQ(state.OrbitAngle, expectedOrbit[tick]);
    }
    // Ticks decode no pictures: only the angles change.
    EXPECT_EQ(platform.Decoded.size(), decoded);
    EXPECT_EQ(platform.RunningTimers, (std::set<unsigned>{kAnimationTimer}));
    EXPECT_EQ(platform.Repaints, 3);
    DestroyScene(state, platform);
}

}  // namespace
