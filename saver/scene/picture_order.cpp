/*
 * Builds and reads the book's picture order. BuildPictureOrder copies the picture table into
 * PictureOrder and shuffles it unless KeepOrder is set. StartShowAt then rotates that order by a
 * share; for a solid it only sets FirstTableEntry, which SolidTableEntry uses. PictureAt reads
 * positions, wrapping both ways, and DropCover shifts the cover out.
 */
#include "picture_order.h"

#include <algorithm>
#include <utility>

void ShufflePictureOrder(int32_t* order, int32_t count, bool coverFirst, RandomGenerator& random)
{
    const int32_t first = coverFirst ? 1 : 0;
    if (count <= first)
        return;
    const int32_t range = count - first;
    for (int32_t i = first; i < count; ++i) {
        // j is always drawn from first..count-1, so with coverFirst the cover at position 0 never
        // moves. For example, count 5 gives range 4 and j in 1..4.
        const int32_t j = first + random.Draw() % range;
        std::swap(order[i], order[j]);
    }
}

void BuildPictureOrder(SceneState& state, ScenePlatform& platform)
{
    if (!IsBook(state))
        return;
    state.OrderIndex = 0;
    state.PictureCount = ClampPictureCount(state.PictureCount);  // the loop fills a fixed array
    for (int32_t i = 0; i < state.PictureCount; ++i)
        state.PictureOrder[i] = platform.ReadPictureTableEntry(uint32_t(i));
    if (state.Header.KeepOrder == 0)
        ShufflePictureOrder(state.PictureOrder, state.PictureCount, state.Header.CoverFirst != 0,
                            SharedRandom());
}

int32_t PictureAt(const SceneState& state, int64_t position)
{
    return OrderEntryAt(state.PictureOrder, state.PictureCount, position);
}

int32_t OrderEntryAt(const int32_t* order, int64_t count, int64_t position)
{
    // For a count outside the array, entry 0 is returned and the array is not read.
    if (count <= 0 || count > kMaxPictureCount)
        return 0;
    // In C++ the remainder keeps the sign of position, so position -1 with count 5 gives -1, which
    // is then moved to 4.
    int64_t at = position % count;
    if (at < 0)
        at += count;
    return order[at];
}

void DropCover(SceneState& state)
{
    if (state.PictureCount <= 0)
        return;
    for (int32_t i = 1; i < state.PictureCount && i < kMaxPictureCount; ++i)
        state.PictureOrder[i - 1] = state.PictureOrder[i];
    state.PictureCount -= 1;
    state.OrderIndex = -1;
}

bool CoverDropsAtPauseEnd(const SceneState& state)
{
    return state.Header.CoverFirst != 0 && state.OrderIndex == 0;
}

namespace {

// The part of `count` pictures that `share` stands for, below `count`.
int32_t SharedPart(int32_t count, uint32_t share)
{
    if (count <= 0)
        return 0;
    // The product is taken in 64 bits so it cannot overflow. For example, a share of half the
    // whole with 10 pictures gives 5.
    return int32_t(uint64_t(share % kShowShareWhole) * uint64_t(count) / kShowShareWhole);
}

}  // namespace

void StartShowAt(SceneState& state, uint32_t share)
{
    if (!IsBook(state)) {
        state.FirstTableEntry = SharedPart(state.PictureCount, share);
        return;
    }
    const int32_t count = ClampPictureCount(state.PictureCount);
    // The cover stays at position 0 and only the rest turns. For example, [c,a,b,d,e] with turn 2
    // becomes [c,d,e,a,b].
    const int32_t first = state.Header.CoverFirst != 0 && count > 0 ? 1 : 0;
    const int32_t turn = SharedPart(count - first, share);
    std::rotate(state.PictureOrder + first, state.PictureOrder + first + turn,
                state.PictureOrder + count);
}

uint32_t SolidTableEntry(const SceneState& state, int k)
{
    // A show that starts at its beginning reads entries 0.. as they are, also past a short table.
    if (state.FirstTableEntry == 0 || state.PictureCount <= 0)
        return uint32_t(k);
    // Entries wrap within the table: FirstTableEntry 3, PictureCount 5 and k 4 give entry 2.
    return uint32_t((int64_t(state.FirstTableEntry) + k) % state.PictureCount);
}
