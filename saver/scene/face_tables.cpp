/*
 * Holds the faces of the card, the pyramid, the cube and the book's pages, and maps a style to its
 * solid. In every solid the first face carries slot 0 and is always bound; each later face carries
 * the slot of its own index and is bound only when that slot is filled, so an empty slot leaves
 * the previously bound picture on that face.
 */
#include "face_tables.h"

namespace {

constexpr BindRule kAlways = BindRule::Always;
constexpr BindRule kIfFilled = BindRule::IfFilled;

}  // namespace

// Both faces lie in the plane z = 0, back to back; the back repeats the front's corners with s
// mirrored, so the picture reads correctly from either side.
const SolidFace kCardFaces[2] = {
    {{{0, 0, 1}, 4, {{1, 0, 2, -2, 0}, {1, 1, 2, 2, 0}, {0, 1, -2, 2, 0}, {0, 0, -2, -2, 0}}},
     0, kAlways},
    {{{0, 0, -1}, 4, {{1, 0, -2, -2, 0}, {1, 1, -2, 2, 0}, {0, 1, 2, 2, 0}, {0, 0, 2, -2, 0}}},
     1, kIfFilled},
};

// Four triangles meeting at the apex (0, 2, 0) over a square base at y = -2; each side shows its
// picture with the bottom edge along the base and the top edge squeezed into the apex.
const SolidFace kPyramidFaces[5] = {
    {{{0, 0.5f, 1}, 3, {{1, 0, 2, -2, 2}, {0.5f, 1, 0, 2, 0}, {0, 0, -2, -2, 2}}}, 0, kAlways},
    {{{0, 0.5f, -1}, 3, {{1, 0, -2, -2, -2}, {0.5f, 1, 0, 2, 0}, {0, 0, 2, -2, -2}}}, 1, kIfFilled},
    {{{-1, 0.5f, 0}, 3, {{1, 0, -2, -2, 2}, {0.5f, 1, 0, 2, 0}, {0, 0, -2, -2, -2}}}, 2, kIfFilled},
    {{{1, 0.5f, 0}, 3, {{1, 0, 2, -2, -2}, {0.5f, 1, 0, 2, 0}, {0, 0, 2, -2, 2}}}, 3, kIfFilled},
    {{{0, -1, 0}, 4, {{1, 0, 2, -2, -2}, {1, 1, 2, -2, 2}, {0, 1, -2, -2, 2}, {0, 0, -2, -2, -2}}},
     4, kIfFilled},
};

// Each face lies at 2 or -2 on its axis, so the cube spans 4 units along each axis.
const SolidFace kCubeFaces[6] = {
    {{{0, 0, 1}, 4, {{1, 0, 2, -2, 2}, {1, 1, 2, 2, 2}, {0, 1, -2, 2, 2}, {0, 0, -2, -2, 2}}},
     0, kAlways},
    {{{0, 0, -1}, 4, {{1, 0, -2, -2, -2}, {1, 1, -2, 2, -2}, {0, 1, 2, 2, -2}, {0, 0, 2, -2, -2}}},
     1, kIfFilled},
    {{{-1, 0, 0}, 4, {{1, 0, -2, -2, 2}, {1, 1, -2, 2, 2}, {0, 1, -2, 2, -2}, {0, 0, -2, -2, -2}}},
     2, kIfFilled},
    {{{1, 0, 0}, 4, {{1, 0, 2, -2, -2}, {1, 1, 2, 2, -2}, {0, 1, 2, 2, 2}, {0, 0, 2, -2, 2}}},
     3, kIfFilled},
    {{{0, 1, 0}, 4, {{1, 0, 2, 2, 2}, {1, 1, 2, 2, -2}, {0, 1, -2, 2, -2}, {0, 0, -2, 2, 2}}},
     4, kIfFilled},
    // The same polygon as the pyramid's base.
    {{{0, -1, 0}, 4, {{1, 0, 2, -2, -2}, {1, 1, 2, -2, 2}, {0, 1, -2, -2, 2}, {0, 0, -2, -2, -2}}},
     5, kIfFilled},
};

// The right page runs from the spine at x = 0 out to x = 4. Its back is the same rectangle wound
// the other way.
const FaceGeometry kRightPageFront = {
    {0, 0, 1}, 4, {{1, 0, 4, -2, 0}, {1, 1, 4, 2, 0}, {0, 1, 0, 2, 0}, {0, 0, 0, -2, 0}}};
const FaceGeometry kRightPageBack = {
    {0, 0, -1}, 4, {{1, 0, 0, -2, 0}, {1, 1, 0, 2, 0}, {0, 1, 4, 2, 0}, {0, 0, 4, -2, 0}}};
// The left page runs from the spine out to x = -4 and faces the viewer, like the right page's
// front.
const FaceGeometry kLeftPage = {
    {0, 0, 1}, 4, {{1, 0, 0, -2, 0}, {1, 1, 0, 2, 0}, {0, 1, -4, 2, 0}, {0, 0, -4, -2, 0}}};

SolidFaces SolidFacesFor(SceneStyle style)
{
    switch (style) {
    case SceneStyle::Card: return {kCardFaces, 2};
    case SceneStyle::Pyramid: return {kPyramidFaces, 5};
    case SceneStyle::Cube: return {kCubeFaces, 6};
    case SceneStyle::Book:
    case SceneStyle::SpinningPages: break;
    }
    // Reached by both book styles, and by any value that is not one of the listed styles.
    return {nullptr, 0};
}
