// How large a picture's texture image is, and how small its JPEG stream may be decoded for it.
#pragma once
#include <cstdint>

// Side of the square texture for a picture: the largest power of two not above the mean of width
// and height (at most 32768), limited to `limit` (taken down to a power of two; a limit of 0 or
// below, which no query gives, is taken as 64, the smallest every implementation supports).
int32_t TextureSide(int32_t width, int32_t height, int32_t limit);

// The largest texture side worth making for a window: the smallest power of two at or above its
// larger dimension, so that a face never holds more texels than the window has pixels (1024 for
// 1024 x 768; a preview pane of 152 x 112 gets 256). A window without area gets 1.
int32_t WindowTextureLimit(int32_t width, int32_t height);
// `limit` further limited by the rendering context's GL_MAX_TEXTURE_SIZE, as TextureSide takes it.
int32_t ContextTextureLimit(int32_t limit, int32_t maxTextureSize);

// The decoder scales a picture by eighths: at N/8 a dimension d becomes d x N / 8, rounded up.
int64_t ScaledDimension(int64_t dimension, int eighths);

// The eighths (1 to 8) to decode a width x height picture at for a texture of `side`: the fewest
// that leave both decoded dimensions at or above the side, so that the stretch to the texture only
// shrinks; 8 (full size) when the full size does not reach the side in both dimensions, since
// decoding larger than the stream only costs memory. A side of 0 or below gives 8.
int PictureScaleEighths(int32_t width, int32_t height, int32_t side);
