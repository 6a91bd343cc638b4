// Which source pixel each texel of a texture image takes: the stretch of a picture into its square
// texture image, one axis at a time. The texture stretch and the sampled loading of a picture
// (bitmap_file.h) share it, so that a picture loaded sampled stretches to the same texels.
#pragma once
#include <cstdint>

// For each of `to` destination pixels along one axis, the source pixel of `from` (both above 0)
// that GDI's COLORONCOLOR stretch gives it; `map` gets `to` entries. Shrinking, several source
// pixels fall on one destination pixel: `keepFirst` keeps the first of them (GDI does so for rows),
// else the last (for columns). With `from` equal to `to` each pixel takes its own.
void MapStretchAxis(int32_t from, int32_t to, bool keepFirst, int32_t* map);
