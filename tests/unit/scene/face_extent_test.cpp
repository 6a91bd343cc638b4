// The texture limit a window asks for, checked against the frames the animation really draws: the
// angles come from the animation's own timer steps, the faces from the display lists' plans, and
// each face's corners are projected as the scene's projection and viewport place them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation.h"
#include "face_extent.h"
#include "fake_scene_platform.h"
#include "paint_replay.h"
#include "scene_lists.h"
#include "texture_side.h"

namespace {

struct Window {
    int Width, Height;
};

// The preview pane, common screens, a wide one (aspect 2), 4K, and screens turned upright.
const Window kWindows[] = {{152, 112},  {640, 480},   {1024, 768}, {1280, 1024}, {1920, 1080},
                           {2560, 1080}, {3840, 2160}, {768, 1024}, {1080, 1920}};

// Every frame's angles the animation draws for the show: a solid through 360 of its ticks (its
// angles then repeat); the book's page through its first turn and through a turn after a pause,
// or 800 ticks of a turn that never ends.
std::vector<SceneState> AnimatedFrames(const ShowHeader& header)
{
    FakeScenePlatform platform;
    SceneState state;
    ApplyShowHeader(state, header);
    std::vector<SceneState> frames;
    if (!IsBook(state)) {
        for (int tick = 0; tick < 360; ++tick) {
            frames.push_back(state);
            OnSceneTimer(state, platform, kAnimationTimer);
        }
        return frames;
    }
    const uint32_t starts[] = {0, uint32_t(header.TurnStep + 360)};
    for (uint32_t start : starts) {
        state.SpinAngleY = start;
        state.Waiting = SceneWait::Tick;
        frames.push_back(state);
        for (int tick = 0; tick < 800 && state.Waiting != SceneWait::PauseEnd; ++tick) {
            OnSceneTimer(state, platform, kAnimationTimer);
            frames.push_back(state);
        }
    }
    return frames;
}

// The faces each display list can hold: the creation lists, and for the book its lists after a
// pause (whose list 2 adds the left-hand page).
std::vector<const FaceGeometry*> FacesOfList(const SceneState& state, int list)
{
    std::vector<SceneListPlans> plans = {PlanSceneLists(state)};
    if (IsBook(state))
        plans.push_back(PlanBookListsAfterPause(state));
    std::vector<const FaceGeometry*> faces;
    for (const SceneListPlans& planned : plans) {
        for (int i = 0; i < planned.Count; ++i) {
            const DisplayListPlan& l = planned.Lists[i];
            for (int f = 0; f < l.FaceCount && l.Number == list; ++f)
                faces.push_back(l.Faces[f].Face);
        }
    }
    return faces;
}

// The largest extents seen in each window: a face's whole extent, and the part of it inside the
// window, which is what it shows.
struct Extents {
    std::vector<double> Whole = std::vector<double>(std::size(kWindows), 0);
    std::vector<double> Shown = std::vector<double>(std::size(kWindows), 0);
};

// Each face's extent on the screen of every window, for one frame: the corners through the
// model-view matrix, the projection (gluPerspective: 55 degrees, the scene's aspect) and the
// viewport, and the larger side of their bounding box in pixels, whole and within the window.
void MeasureFrame(const SceneState& frame, const std::vector<const FaceGeometry*> (&listFaces)[3],
                  Extents& largest)
{
    const double f = 1 / std::tan(kFieldOfView * kPi / 360);
    for (const Body& body : Replay(PlanScenePaint(frame))) {
        ASSERT_TRUE(body.List == kTurningList || body.List == kUnderneathList) << body.List;
        for (const FaceGeometry* face : listFaces[body.List]) {
            for (size_t w = 0; w < std::size(kWindows); ++w) {
                const Window& window = kWindows[w];
                const double aspect = ProjectionAspect(window.Width, window.Height);
                double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
                for (int c = 0; c < face->CornerCount; ++c) {
                    const FaceCorner& corner = face->Corners[c];
                    const Point eye = Apply(body.AtCall, {corner.X, corner.Y, corner.Z});
                    ASSERT_LT(eye.Z, -kNearPlane) << "a corner before the near plane";
                    const double x = (f / aspect * eye.X / -eye.Z + 1) * window.Width / 2;
                    const double y = (f * eye.Y / -eye.Z + 1) * window.Height / 2;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::min(bottom, y);
                    top = std::max(top, y);
                }
                largest.Whole[w] = std::max(largest.Whole[w], std::max(right - left, top - bottom));
                const double shownAcross = std::min(right, double(window.Width)) - std::max(left, 0.0);
                const double shownDown = std::min(top, double(window.Height)) - std::max(bottom, 0.0);
                largest.Shown[w] = std::max(largest.Shown[w], std::max(shownAcross, shownDown));
            }
        }
    }
}

struct Show {
    const char* Name;
    int8_t FaceCount, DistanceIndex, OrbitMain, OrbitCopies;
    int8_t SpinStepX, SpinStepY, SpinStepZ, OrbitStep;
    int8_t BookTilt, TurnStep;
};

const Show kShows[] = {
    // Solids: still, spinning, on orbits, with copies, at every distance.
    {"card spinning", 2, 0, 0, 0, 0, 2, 0, 0, 0, 0},
    {"card, two copies", 2, 2, 0, 2, 0, 0, 4, 5, 0, 0},
    {"pyramid spinning", 5, 0, 0, 0, 2, 3, 1, 0, 0, 0},
    {"pyramid on its orbit, one copy", 5, 1, 1, 1, -5, 0, 7, -3, 0, 0},
    {"cube still", 6, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"cube spinning", 6, 0, 0, 0, 2, 3, 1, 0, 0, 0},
    {"cube on its orbit, two copies, nearest", 6, 0, 1, 2, 2, 3, 1, 2, 0, 0},
    {"cube on its orbit, two copies, farthest", 6, 3, 1, 2, 2, 3, 1, 2, 0, 0},
    {"page drawn as a solid, on its orbit", 1, 0, 1, 0, 0, 3, 0, 1, 0, 0},
    {"page drawn as a solid, two copies", 3, 3, 0, 2, 1, 0, 0, 7, 0, 0},
    // Books: every distance, leaning either way, steps that end their turns and ones that do not.
    {"book", 0, 0, 0, 0, 0, 0, 0, 0, 0, -1},
    {"book leaning back", 0, 1, 0, 0, 0, 0, 0, 0, 20, -3},
    {"book leaning forward", 0, 2, 0, 0, 0, 0, 0, 0, -30, -1},
    {"book far, steep", 0, 3, 0, 0, 0, 0, 0, 0, 60, -7},
    {"book lying back", 0, 0, 0, 0, 0, 0, 0, 0, -128, -90},
    {"book turning away", 0, 1, 0, 0, 0, 0, 0, 0, 45, 2},
};

ShowHeader HeaderOf(const Show& show)
{
    ShowHeader header;
    header.FaceCount = show.FaceCount;
    header.PictureCount = 8;
    header.DistanceIndex = show.DistanceIndex;
    header.OrbitMain = show.OrbitMain;
    header.OrbitCopies = show.OrbitCopies;
    header.SpinStepX = show.SpinStepX;
    header.SpinStepY = show.SpinStepY;
    header.SpinStepZ = show.SpinStepZ;
    header.OrbitStep = show.OrbitStep;
    header.BookTilt = show.BookTilt;
    header.TurnStep = show.TurnStep;
    return header;
}

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// No face ever shows more pixels across than its texture has texels, and the limit is the smallest
// power of two that keeps it so: at or above every face's whole extent, unless that would pass the
// window's own limit (a face that reaches beyond the window's edges shows only part of itself). The
// orbit tilt (drawn at random when the window is made) turns the orbits about the view axis: it is
// sampled every 30 degrees, so the largest extent over every tilt is at most the sampled one /
// cos 15 degrees, and the limit must be below twice that.
TEST(FaceExtent, NoFaceShowsMorePixelsAcrossThanItsTextureHasTexels)
{
    const double tiltSampling = std::cos(15 * kPi / 180);
    for (const Show& show : kShows) {
        SCOPED_TRACE(show.Name);
        const ShowHeader header = HeaderOf(show);
        const bool onOrbit = show.FaceCount != 0 && (show.OrbitMain != 0 || show.OrbitCopies > 0);
        const std::vector<SceneState> frames = AnimatedFrames(header);
        const std::vector<const FaceGeometry*> listFaces[3] = {
            {}, FacesOfList(frames[0], kTurningList), FacesOfList(frames[0], kUnderneathList)};
        Extents largest;
        for (SceneState frame : frames) {
            for (uint32_t tilt = 0; tilt < 360; tilt += onOrbit ? 30 : 360) {
                frame.OrbitTilt = tilt + 4;
                MeasureFrame(frame, listFaces, largest);
            }
        }
        for (size_t w = 0; w < std::size(kWindows); ++w) {
            const Window& window = kWindows[w];
            SCOPED_TRACE(std::to_string(window.Width) + " x " + std::to_string(window.Height));
            const int32_t limit = FaceTextureLimit(header, window.Width, window.Height);
            const int32_t windowLimit = WindowTextureLimit(window.Width, window.Height);
            EXPECT_TRUE(IsPowerOfTwo(limit)) << limit;
            EXPECT_LE(limit, windowLimit);
            EXPECT_LE(largest.Shown[w], limit);
            if (limit < windowLimit) {
                EXPECT_LE(largest.Whole[w], limit);
            }
            EXPECT_GT(largest.Whole[w] / (onOrbit ? tiltSampling : 1.0), limit / 2.0);
        }
    }
}

TEST(FaceExtent, AWindowWithoutAreaAsksForTheSmallestTexture)
{
    ShowHeader book;
    EXPECT_EQ(LargestFaceExtent(book, 0, 768), 0);
    EXPECT_EQ(FaceTextureLimit(book, 1024, 0), 1);
    EXPECT_EQ(FaceTextureLimit(book, -5, -5), 1);
}

}  // namespace
