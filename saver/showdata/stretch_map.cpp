#include "stretch_map.h"

// For each of `to` destination pixels along one axis, the source pixel of `from` that GDI's
// COLORONCOLOR stretch gives it: the midpoint line from the first pixel centre to the last, as its
// Bresenham stepping goes. Shrinking, several source pixels fall on one destination pixel;
// `keepFirst` keeps the first of them (GDI does so for rows), else the last (for columns).
void MapStretchAxis(int32_t from, int32_t to, bool keepFirst, int32_t* map)
{
    const int64_t dx = from;
    const int64_t dy = to;
    if (from > to) {
        int64_t error = 3 * dy - 2 * dx;
        int32_t d = 0;
        bool taken = false;
        for (int32_t s = 0; s < from && d < to; ++s) {
            if (!keepFirst || !taken)
                map[d] = s;
            taken = true;
            if (error > 0) {
                ++d;
                taken = false;
                error += 2 * dy - 2 * dx;
            } else {
                error += 2 * dy;
            }
        }
        for (; d < to; ++d)   // not reached: the line ends on the last pixel
            map[d] = from - 1;
    } else {
        int64_t error = 3 * dx - 2 * dy;
        int32_t s = 0;
        for (int32_t d = 0; d < to; ++d) {
            map[d] = s < from ? s : from - 1;
            if (error > 0) {
                ++s;
                error += 2 * dx - 2 * dy;
            } else {
                error += 2 * dx;
            }
        }
    }
}
