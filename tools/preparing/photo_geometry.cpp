#include "photo_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "face_tables.h"

int NormalOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool OrientationSwapsSides(int orientation)
{
    return NormalOrientation(orientation) >= 5;
}

namespace {

// Where the upright pixel (x, y) comes from in the stored picture of w x h, as a start and a step
// in the stored pixel array: upright rows walk the stored picture along one axis, upright columns
// along the other.
struct StoredWalk {
    long Start;      // stored pixel index of upright (0, 0)
    long ColumnStep; // stored index change for x + 1
    long RowStep;    // stored index change for y + 1
};

StoredWalk WalkFor(int orientation, long w, long h)
{
    switch (NormalOrientation(orientation)) {
    case 2: return {w - 1, -1, w};                    // mirrored left to right
    case 3: return {w * h - 1, -1, -w};               // half round
    case 4: return {(h - 1) * w, 1, -w};              // mirrored top to bottom
    case 5: return {0, w, 1};                         // main diagonal
    case 6: return {(h - 1) * w, -w, 1};              // shown turned clockwise
    case 7: return {w * h - 1, -w, -1};               // other diagonal
    case 8: return {w - 1, w, -1};                    // shown turned anticlockwise
    default: return {0, 1, w};
    }
}

}  // namespace

void OrientInto(const RgbImage& stored, int orientation, RgbImage* canvas, int x0, int y0)
{
    const int o = NormalOrientation(orientation);
    const int width = OrientationSwapsSides(o) ? stored.Height : stored.Width;
    const int height = OrientationSwapsSides(o) ? stored.Width : stored.Height;
    const StoredWalk walk = WalkFor(o, stored.Width, stored.Height);
    const uint8_t* in = stored.Pixels.data();
    auto rowAt = [&](int y) {
        return canvas->Pixels.data() + (size_t(y0 + y) * size_t(canvas->Width) + size_t(x0)) * 3;
    };
    if (!OrientationSwapsSides(o)) {
        for (int y = 0; y < height; ++y) {
            uint8_t* out = rowAt(y);
            long at = walk.Start + long(y) * walk.RowStep;
            if (walk.ColumnStep == 1) {
                std::memcpy(out, in + size_t(at) * 3, size_t(width) * 3);
                continue;
            }
            for (int x = 0; x < width; ++x, at += walk.ColumnStep, out += 3)
                std::memcpy(out, in + size_t(at) * 3, 3);
        }
        return;
    }
    // An upright row is a stored column: walked one at a time, each pixel read would be a stored
    // row apart. A band of upright rows together reads neighbouring stored pixels instead.
    constexpr int kBand = 16;
    for (int band = 0; band < height; band += kBand) {
        const int rows = std::min(kBand, height - band);
        uint8_t* out[kBand];
        for (int r = 0; r < rows; ++r)
            out[r] = rowAt(band + r);
        for (int x = 0; x < width; ++x) {
            const long at = walk.Start + long(x) * walk.ColumnStep + long(band) * walk.RowStep;
            for (int r = 0; r < rows; ++r)
                std::memcpy(out[r] + size_t(x) * 3, in + size_t(at + long(r) * walk.RowStep) * 3, 3);
        }
    }
}

RgbImage OrientImage(const RgbImage& stored, int orientation)
{
    const int o = NormalOrientation(orientation);
    if (o == 1)
        return stored;
    RgbImage upright;
    upright.Width = OrientationSwapsSides(o) ? stored.Height : stored.Width;
    upright.Height = OrientationSwapsSides(o) ? stored.Width : stored.Height;
    upright.Pixels.resize(size_t(upright.Width) * size_t(upright.Height) * 3);
    OrientInto(stored, o, &upright, 0, 0);
    return upright;
}

namespace {

double Distance(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

double AspectOf(const FaceGeometry& face)
{
    // Bottom edge: the corners at t = 0; top: the corners at t = 1 (one for a triangle's apex).
    double bottom[2][3] = {}, top[3] = {};
    int bottomCount = 0, topCount = 0;
    for (int i = 0; i < face.CornerCount; ++i) {
        const FaceCorner& c = face.Corners[i];
        if (c.T == 0 && bottomCount < 2) {
            bottom[bottomCount][0] = c.X, bottom[bottomCount][1] = c.Y, bottom[bottomCount][2] = c.Z;
            ++bottomCount;
        } else if (c.T == 1) {
            top[0] += c.X, top[1] += c.Y, top[2] += c.Z;
            ++topCount;
        }
    }
    if (bottomCount != 2 || topCount == 0)
        return 1.0;
    for (double& v : top)
        v /= topCount;
    const double width = Distance(bottom[0][0], bottom[0][1], bottom[0][2], bottom[1][0],
                                  bottom[1][1], bottom[1][2]);
    const double height = Distance((bottom[0][0] + bottom[1][0]) / 2, (bottom[0][1] + bottom[1][1]) / 2,
                                   (bottom[0][2] + bottom[1][2]) / 2, top[0], top[1], top[2]);
    return height > 0 ? width / height : 1.0;
}

}  // namespace

double FaceAspect(int faceCount)
{
    // The front face: it always carries a picture, and the other sides of each solid share its
    // shape (only the pyramid's square base differs).
    const SolidFaces solid = SolidFacesFor(SceneStyleOf(faceCount));
    return AspectOf(solid.Count > 0 ? solid.Faces[0].Geometry : kRightPageFront);
}

namespace {

int Rounded(double v)
{
    return std::max(1, int(std::lround(v)));
}

}  // namespace

FitPlan PlanFit(int width, int height, FitMode mode, double faceAspect, int maxSide)
{
    FitPlan plan;
    const double w = width, h = height;
    double canvasW = w, canvasH = h;
    plan.SourceWidth = w, plan.SourceHeight = h;
    if (mode == FitMode::Pad) {
        if (w / h > faceAspect)
            canvasH = w / faceAspect;
        else
            canvasW = h * faceAspect;
    } else if (mode == FitMode::Crop) {
        if (w / h > faceAspect)
            plan.SourceWidth = canvasW = h * faceAspect;
        else
            plan.SourceHeight = canvasH = w / faceAspect;
        plan.SourceX = (w - plan.SourceWidth) / 2;
        plan.SourceY = (h - plan.SourceHeight) / 2;
    }
    const double scale = std::min(1.0, double(maxSide) / std::max(canvasW, canvasH));
    plan.CanvasWidth = std::min(maxSide, Rounded(canvasW * scale));
    plan.CanvasHeight = std::min(maxSide, Rounded(canvasH * scale));
    if (mode == FitMode::Pad) {
        plan.DrawWidth = std::min(plan.CanvasWidth, Rounded(w * scale));
        plan.DrawHeight = std::min(plan.CanvasHeight, Rounded(h * scale));
        plan.DrawX = (plan.CanvasWidth - plan.DrawWidth) / 2;
        plan.DrawY = (plan.CanvasHeight - plan.DrawHeight) / 2;
    } else {
        plan.DrawWidth = plan.CanvasWidth;
        plan.DrawHeight = plan.CanvasHeight;
    }
    return plan;
}

bool PlanKeepsPicture(const FitPlan& plan, int width, int height)
{
    return plan.CanvasWidth == width && plan.CanvasHeight == height && plan.DrawX == 0 &&
           plan.DrawY == 0 && plan.DrawWidth == width && plan.DrawHeight == height &&
           plan.SourceX == 0 && plan.SourceY == 0 && plan.SourceWidth == width &&
           plan.SourceHeight == height;
}
