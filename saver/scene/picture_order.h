// The book's picture order: the JpegOffsets of the picture table, shuffled unless the show keeps
// its order, walked two pictures per turn and wrapped around at its end.
#pragma once
#include <cstdint>

#include "scene_platform.h"
#include "scene_state.h"
#include "shared_random.h"

// Shuffles the first `count` entries of `order`. Each position i from s to count - 1 (s = 1 with
// a cover, else 0) is exchanged with a position drawn from the whole range s..count - 1, so the
// result depends only on the generator's state. With a cover, entry 0 never moves.
void ShufflePictureOrder(int32_t* order, int32_t count, bool coverFirst, RandomGenerator& random);

// Book only (FaceCount 0): OrderIndex 0, PictureOrder read from the table in table order, then
// shuffled with the shared generator unless KeepOrder is set.
void BuildPictureOrder(SceneState& state, ScenePlatform& platform);

// P(x): the entry of PictureOrder at position x modulo PictureCount; 0 (no picture) when the
// order is empty.
int32_t PictureAt(const SceneState& state, int64_t position);
// The same over any order of `count` entries (0 when it has none or more than kMaxPictureCount).
int32_t OrderEntryAt(const int32_t* order, int64_t count, int64_t position);

// Where in its show a scene starts, in 65536ths of the show: 0 is the show's own start. A run on
// several monitors starts each monitor's scene at a different place, so that they do not show the
// same pictures side by side.
constexpr uint32_t kShowShareWhole = 65536;

// Starts the scene `share` 65536ths into its show (0: as the show begins; a larger share counts
// modulo the whole). The book's order, past its cover (which still opens the book), is turned to
// start there; a solid takes its faces' pictures from the table from there on, round to its start.
void StartShowAt(SceneState& state, uint32_t share);

// The table entry that face k of a solid shows at the start.
uint32_t SolidTableEntry(const SceneState& state, int k);

// Drops the cover: every entry moves one place towards the front, PictureCount decreases by one
// and OrderIndex becomes -1.
void DropCover(SceneState& state);
// Whether the end of the coming pause drops the cover: the show has one and the book still shows
// the spread it opened on.
bool CoverDropsAtPauseEnd(const SceneState& state);
