#include "monitor_layout.h"

#include <algorithm>

namespace {

ScreenBox Intersect(const ScreenBox& a, const ScreenBox& b)
{
    ScreenBox box;
    box.Left = std::max(a.Left, b.Left);
    box.Top = std::max(a.Top, b.Top);
    box.Right = std::min(a.Right, b.Right);
    box.Bottom = std::min(a.Bottom, b.Bottom);
    if (box.Empty())
        return ScreenBox();
    return box;
}

ScreenBox RelativeTo(const ScreenBox& box, const ScreenBox& origin)
{
    ScreenBox relative;
    relative.Left = box.Left - origin.Left;
    relative.Top = box.Top - origin.Top;
    relative.Right = box.Right - origin.Left;
    relative.Bottom = box.Bottom - origin.Top;
    return relative;
}

// The primary first, the others in the platform's order; at most kMostScenes.
std::vector<MonitorBox> PrimaryFirst(const std::vector<MonitorBox>& monitors, int32_t primaryWidth,
                                     int32_t primaryHeight)
{
    std::vector<MonitorBox> ordered;
    for (const MonitorBox& monitor : monitors) {
        if (monitor.Primary && ordered.empty())
            ordered.push_back(monitor);
    }
    if (ordered.empty()) {
        // No monitor is called the primary (or none is listed): the primary is the screen at 0,0.
        MonitorBox primary;
        primary.Area = {0, 0, primaryWidth, primaryHeight};
        primary.Primary = true;
        ordered.push_back(primary);
    }
    for (const MonitorBox& monitor : monitors) {
        if (!monitor.Primary && int(ordered.size()) < kMostScenes)
            ordered.push_back(monitor);
    }
    return ordered;
}

}  // namespace

SaverLayout PlanSaverLayout(const ScreenBox& host, const std::vector<MonitorBox>& monitors,
                            int32_t primaryWidth, int32_t primaryHeight, int32_t bannerHeight,
                            bool everyMonitor)
{
    SaverLayout layout;
    std::vector<MonitorBox> ordered = PrimaryFirst(monitors, primaryWidth, primaryHeight);
    if (!everyMonitor)
        ordered.resize(1);
    // Only the monitors that show a part of the host count; a scene never reaches past the host.
    std::vector<ScreenBox> areas;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const ScreenBox shown = Intersect(ordered[i].Area, host);
        if (shown.Empty()) {
            if (i == 0)
                return layout;  // no primary on the host: nothing plays, nothing scrolls
            continue;
        }
        areas.push_back(RelativeTo(shown, host));
    }
    ScreenBox& primary = areas[0];
    if (bannerHeight > 0) {
        const int32_t strip = std::min(bannerHeight, primary.Height());
        layout.BannerStrip = {primary.Left, primary.Bottom - strip, primary.Right, primary.Bottom};
        primary.Bottom -= strip;
    }
    const uint32_t count = uint32_t(areas.size());
    for (uint32_t i = 0; i < count; ++i) {
        ScenePlan scene;
        scene.Area = areas[i];
        scene.ShowShare = uint32_t(uint64_t(i) * kShowShareWhole / count);
        scene.PlaysSongs = i == 0;
        scene.Ordinal = i;
        layout.Scenes.push_back(scene);
    }
    return layout;
}
