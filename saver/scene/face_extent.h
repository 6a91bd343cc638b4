// How large the faces of a show can appear in a window, and the texture side that follows: faces
// sample their textures with GL_NEAREST, so a texture with more texels across than its face ever
// covers pixels adds nothing a viewer can see, and costs memory, decoding, stretching and upload.
#pragma once
#include <cstdint>

#include "show_file.h"

// The largest extent, in pixels across or down, that a face of the show reaches in a width x
// height window: over every face the style draws (the book's pages, the solid's faces, on the main
// body and its orbiting copies) and every angle its animation takes (a solid's spins and orbit at
// each tick, every orbit tilt, the book's page at every whole degree of its turn), projected as the
// scene draws them. `header` is the one the scene draws from. 0 for a window without area.
double LargestFaceExtent(const ShowHeader& header, int32_t width, int32_t height);

// The texture limit of such a window: the smallest power of two at or above the largest extent, so
// that no face ever shows more pixels across than its texture has texels; but never above the
// window's own limit (WindowTextureLimit, the smallest power of two at or above its larger
// dimension), which no face can show more pixels across than: a face that comes so near that it
// reaches beyond the window's edges shows only part of its picture. 1 for a window without area.
int32_t FaceTextureLimit(const ShowHeader& header, int32_t width, int32_t height);
