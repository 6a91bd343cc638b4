// The scenes of a full-screen run: one per monitor, at its place relative to the host window.
#include <gtest/gtest.h>

#include "monitor_layout.h"

namespace {

struct Box {
    int32_t L, T, R, B;
};

void ExpectBox(const ScreenBox& box, Box want)
{
    EXPECT_EQ(box.Left, want.L);
    EXPECT_EQ(box.Top, want.T);
    EXPECT_EQ(box.Right, want.R);
    EXPECT_EQ(box.Bottom, want.B);
}

MonitorBox Monitor(Box b, bool primary)
{
    MonitorBox monitor;
    monitor.Area = {b.L, b.T, b.R, b.B};
    monitor.Primary = primary;
    return monitor;
}

struct TwoMonitorCase {
    const char* Name;
    Box Host;              // the virtual screen
    Box Second;            // the other monitor beside an 800 x 600 primary at 0,0
    Box PrimaryScene;      // relative to the host, banner of 16 rows taken off
    Box SecondScene;
    Box Strip;
};

TEST(PlanSaverLayout, EachMonitorGetsASceneAtItsPlaceWhereverItLies)
{
    const TwoMonitorCase cases[] = {
        {"right", {0, 0, 1440, 600}, {800, 0, 1440, 480},
         {0, 0, 800, 584}, {800, 0, 1440, 480}, {0, 584, 800, 600}},
        // Left of the primary, the virtual screen's origin is negative: the host's top-left is
        // the second monitor's, and the primary's scene lies right of it.
        {"left", {-640, 0, 800, 600}, {-640, 0, 0, 480},
         {640, 0, 1440, 584}, {0, 0, 640, 480}, {640, 584, 1440, 600}},
        {"above", {0, -480, 800, 600}, {0, -480, 640, 0},
         {0, 480, 800, 1064}, {0, 0, 640, 480}, {0, 1064, 800, 1080}},
        {"below", {0, 0, 800, 1080}, {100, 600, 740, 1080},
         {0, 0, 800, 584}, {100, 600, 740, 1080}, {0, 584, 800, 600}},
    };
    for (const TwoMonitorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The platform may list the primary anywhere: it comes first all the same.
        const SaverLayout layout = PlanSaverLayout({c.Host.L, c.Host.T, c.Host.R, c.Host.B},
                                                   {Monitor(c.Second, false),
                                                    Monitor({0, 0, 800, 600}, true)},
                                                   800, 600, 16, true);
        ASSERT_EQ(layout.Scenes.size(), 2u);
        ExpectBox(layout.Scenes[0].Area, c.PrimaryScene);
        ExpectBox(layout.Scenes[1].Area, c.SecondScene);
        ExpectBox(layout.BannerStrip, c.Strip);
        EXPECT_TRUE(layout.Scenes[0].PlaysSongs);
        EXPECT_FALSE(layout.Scenes[1].PlaysSongs);
        EXPECT_EQ(layout.Scenes[0].Ordinal, 0u);
        EXPECT_EQ(layout.Scenes[1].Ordinal, 1u);
    }
}

TEST(PlanSaverLayout, ScenesStartSpreadEvenlyOverTheShow)
{
    std::vector<MonitorBox> monitors = {Monitor({0, 0, 100, 100}, true)};
    for (int i = 1; i < 3; ++i)
        monitors.push_back(Monitor({100 * i, 0, 100 * i + 100, 100}, false));
    const SaverLayout layout = PlanSaverLayout({0, 0, 300, 100}, monitors, 100, 100, 0, true);
    ASSERT_EQ(layout.Scenes.size(), 3u);
    EXPECT_EQ(layout.Scenes[0].ShowShare, 0u);
    EXPECT_EQ(layout.Scenes[1].ShowShare, kShowShareWhole / 3);
    EXPECT_EQ(layout.Scenes[2].ShowShare, 2 * kShowShareWhole / 3);
    // No banner: no strip, and the primary's scene covers its whole monitor.
    EXPECT_TRUE(layout.BannerStrip.Empty());
    ExpectBox(layout.Scenes[0].Area, {0, 0, 100, 100});
}

TEST(PlanSaverLayout, OffPlaysThePrimaryAloneAtTheShowsStart)
{
    const SaverLayout layout = PlanSaverLayout({-640, 0, 800, 600},
                                               {Monitor({0, 0, 800, 600}, true),
                                                Monitor({-640, 0, 0, 480}, false)},
                                               800, 600, 0, false);
    ASSERT_EQ(layout.Scenes.size(), 1u);
    ExpectBox(layout.Scenes[0].Area, {640, 0, 1440, 600});
    EXPECT_EQ(layout.Scenes[0].ShowShare, 0u);
    EXPECT_TRUE(layout.Scenes[0].PlaysSongs);
}

TEST(PlanSaverLayout, WithoutAMonitorListThePrimaryIsTheScreenAtTheOrigin)
{
    // An old platform lists no monitors: the screen's size, as before.
    const SaverLayout layout = PlanSaverLayout({0, 0, 1024, 768}, {}, 1024, 768, 20, true);
    ASSERT_EQ(layout.Scenes.size(), 1u);
    ExpectBox(layout.Scenes[0].Area, {0, 0, 1024, 748});
    ExpectBox(layout.BannerStrip, {0, 748, 1024, 768});
}

TEST(PlanSaverLayout, MonitorsOffTheHostAreLeftOutAndScenesStayOnIt)
{
    // A monitor partly off the host is cut to it; one wholly off gets no scene; a banner taller
    // than the primary takes all of it and no more.
    const SaverLayout layout = PlanSaverLayout({0, 0, 1000, 50},
                                               {Monitor({0, 0, 500, 50}, true),
                                                Monitor({400, 0, 1200, 600}, false),
                                                Monitor({2000, 0, 2100, 100}, false)},
                                               500, 50, 80, true);
    ASSERT_EQ(layout.Scenes.size(), 2u);
    ExpectBox(layout.Scenes[1].Area, {400, 0, 1000, 50});
    EXPECT_EQ(layout.Scenes[0].Area.Height(), 0);
    ExpectBox(layout.BannerStrip, {0, 0, 500, 50});
    // No primary on the host: nothing to play on.
    EXPECT_TRUE(PlanSaverLayout({5000, 0, 5100, 100}, {Monitor({0, 0, 500, 50}, true)}, 500, 50,
                                0, true).Scenes.empty());
}

}  // namespace
