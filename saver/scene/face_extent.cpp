#include "face_extent.h"

#include <algorithm>
#include <cmath>

#include "face_tables.h"
#include "paint_matrix.h"
#include "scene_drawing.h"
#include "scene_state.h"
#include "texture_side.h"

namespace {

constexpr int kFullTurn = 360;

// Pixels per unit of x / -z and of y / -z in the eye's frame: the projection's scale (55 degrees
// down, the aspect ratio the scene takes) times half the viewport.
struct ScreenScale {
    double X, Y;
};

ScreenScale ScaleOf(int32_t width, int32_t height)
{
    const double f = 1 / std::tan(kFieldOfView * kPi / 360);
    return {f * width / (2 * ProjectionAspect(width, height)), f * height / 2};
}

// The faces display list `list` can hold in the show's style: a solid's faces (list 1 only), or
// the book's pages, which the book and the spinning pages draw.
struct ListGeometry {
    const FaceGeometry* Faces[kSlotCount];
    int Count;
};

ListGeometry FacesOfList(SceneStyle style, int list)
{
    ListGeometry faces = {};
    const SolidFaces solid = SolidFacesFor(style);
    if (solid.Count > 0) {
        if (list == kTurningList) {
            for (int i = 0; i < solid.Count && i < kSlotCount; ++i)
                faces.Faces[faces.Count++] = &solid.Faces[i].Geometry;
        }
        return faces;
    }
    if (list == kTurningList) {
        faces.Faces[faces.Count++] = &kRightPageFront;
        faces.Faces[faces.Count++] = &kRightPageBack;
    } else if (list == kUnderneathList) {
        faces.Faces[faces.Count++] = &kRightPageFront;
        faces.Faces[faces.Count++] = &kLeftPage;
    }
    return faces;
}

// The extent of a face drawn with `m`, in pixels. A face on an orbit is also turned about the view
// axis by OrbitTilt, which may be any angle: its extent is then the largest over every turn, the
// longest distance between two of its corners on the screen, laid along the screen's longer scale.
// No face of the tables comes near the near plane (the closest lies about 1.5 units beyond it);
// its depth is kept beyond it all the same.
double FaceExtent(const FaceGeometry& face, const Matrix& m, bool turnsAboutViewAxis,
                  const ScreenScale& scale)
{
    double u[4], v[4];
    const int count = std::min(face.CornerCount, 4);
    for (int i = 0; i < count; ++i) {
        const FaceCorner& c = face.Corners[i];
        const Point eye = Apply(m, {c.X, c.Y, c.Z});
        const double depth = std::max(-eye.Z, kNearPlane);
        u[i] = eye.X / depth;
        v[i] = eye.Y / depth;
    }
    double extent = 0;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const double du = std::fabs(u[i] - u[j]), dv = std::fabs(v[i] - v[j]);
            extent = std::max(extent, turnsAboutViewAxis
                                          ? std::hypot(du, dv) * std::max(scale.X, scale.Y)
                                          : std::max(du * scale.X, dv * scale.Y));
        }
    }
    return extent;
}

bool SameOp(const PaintOp& a, const PaintOp& b)
{
    return a.Kind == b.Kind && a.Angle == b.Angle && a.X == b.X && a.Y == b.Y && a.Z == b.Z &&
           a.List == b.List;
}

// The largest face extent of one frame. The frame is planned twice, with OrbitTilt 0 and 90: a
// body whose moves differ between the two (since the plan's start or its last load of the
// identity) lies on an orbit, which the tilt turns.
double FrameExtent(SceneState& state, const ScreenScale& scale)
{
    state.OrbitTilt = 0;
    const PaintPlan plan = PlanScenePaint(state);
    state.OrbitTilt = 90;
    const PaintPlan turned = PlanScenePaint(state);

    double extent = 0;
    Matrix m = Matrix::Identity();
    bool onOrbit = false;
    for (int i = 0; i < plan.Count; ++i) {
        const PaintOp& op = plan.Ops[i];
        if (op.Kind == PaintOpKind::LoadIdentity)
            onOrbit = false;
        onOrbit = onOrbit || i >= turned.Count || !SameOp(op, turned.Ops[i]);
        ApplyMove(m, op);
        if (op.Kind != PaintOpKind::CallList)
            continue;
        const ListGeometry faces = FacesOfList(state.Style, op.List);
        for (int f = 0; f < faces.Count; ++f)
            extent = std::max(extent, FaceExtent(*faces.Faces[f], m, onOrbit, scale));
    }
    return extent;
}

// An angle after `ticks` solid steps of `step` from 0: within 0..359 whichever way it runs.
uint32_t AngleAfter(int ticks, int step)
{
    return uint32_t(((ticks * step) % kFullTurn + kFullTurn) % kFullTurn);
}

}  // namespace

double LargestFaceExtent(const ShowHeader& header, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const ScreenScale scale = ScaleOf(width, height);
    SceneState state;
    state.Header = header;
    state.Style = SceneStyleOf(header.FaceCount);
    double extent = 0;
    if (IsBook(state)) {
        // The page turns about its spine; every whole degree covers each angle a turn draws.
        for (int angle = 0; angle < kFullTurn; ++angle) {
            state.SpinAngleY = uint32_t(angle);
            extent = std::max(extent, FrameExtent(state, scale));
        }
        return extent;
    }
    // The four angles of a solid move together, one step each per tick, so 360 ticks reach every
    // frame it draws.
    for (int tick = 0; tick < kFullTurn; ++tick) {
        state.SpinAngleX = AngleAfter(tick, header.SpinStepX);
        state.SpinAngleY = AngleAfter(tick, header.SpinStepY);
        state.SpinAngleZ = AngleAfter(tick, header.SpinStepZ);
        state.OrbitAngle = AngleAfter(tick, header.OrbitStep);
        extent = std::max(extent, FrameExtent(state, scale));
    }
    return extent;
}

int32_t FaceTextureLimit(const ShowHeader& header, int32_t width, int32_t height)
{
    const double extent = LargestFaceExtent(header, width, height);
    const int32_t windowLimit = WindowTextureLimit(width, height);
    int32_t limit = 1;
    while (limit < extent && limit < windowLimit)
        limit *= 2;
    return limit;
}
