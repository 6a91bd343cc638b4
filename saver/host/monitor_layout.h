// Where the scenes of a full-screen run lie: one scene window per monitor, each over its monitor,
// placed relative to the host window, which covers the virtual screen; the banner along the bottom
// of the primary monitor. The host owns what there is once per run (the banner, the songs), so it
// says which scene plays the songs and where in the show each scene starts.
#pragma once
#include <cstdint>
#include <vector>

#include "picture_order.h"  // kShowShareWhole

struct ScreenBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// A monitor as the platform lists it, in screen coordinates (the primary's top-left is 0,0; a
// monitor left of or above it has negative coordinates).
struct MonitorBox {
    ScreenBox Area;
    bool Primary = false;
};

// The most scene windows a run makes; monitors beyond these stay black.
constexpr int kMostScenes = 16;

struct ScenePlan {
    ScreenBox Area;           // relative to the host window's top-left corner
    uint32_t ShowShare = 0;   // where in the show it starts (0 .. kShowShareWhole - 1)
    bool PlaysSongs = false;  // the one scene that plays the show's songs
    unsigned Ordinal = 0;     // 0 for the primary's scene, then 1, 2, ... in the platform's order
};

struct SaverLayout {
    std::vector<ScenePlan> Scenes;  // the primary's first; empty when no monitor lies on the host
    ScreenBox BannerStrip;          // relative to the host; empty without a banner
};

// The scenes and the banner strip of a full-screen run. `host` is the host window's area on the
// screen; `monitors` as the platform lists them (none: the primary alone, `primarySize` at 0,0).
// Each monitor's part of the host gets a scene (with `everyMonitor` false only the primary's);
// the primary's scene leaves `bannerHeight` rows at the monitor's bottom to the banner. The scenes
// start evenly spread over the show, the primary's at its start; only the primary's plays songs.
SaverLayout PlanSaverLayout(const ScreenBox& host, const std::vector<MonitorBox>& monitors,
                            int32_t primaryWidth, int32_t primaryHeight, int32_t bannerHeight,
                            bool everyMonitor);
