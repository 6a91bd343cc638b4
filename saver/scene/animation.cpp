#include "animation.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "picture_order.h"
#include "picture_slot.h"
#include "shared_random.h"

namespace {

constexpr int kFullTurn = 360;

// OrderIndex grows by 2 per turn. Long before it could overflow it is brought back by a multiple
// of PictureCount, which names the same positions, and kept above 0 so that it never again reads
// as the first spread.
int32_t NextOrderIndex(int32_t orderIndex, int32_t pictureCount)
{
    constexpr int32_t kFoldAbove = std::numeric_limits<int32_t>::max() / 2;
    int32_t next = orderIndex + 2;
    if (next > kFoldAbove && pictureCount > 0)
        next = next % pictureCount + pictureCount;
    return next;
}

// The show's settings made safe where they enter the scene, so that nothing after needs to check
// them again: the picture order holds kMaxPictureCount entries, six slots take a solid's pictures
// (a FaceCount above 6 is the cube), the distance tables have four entries, and a negative pause
// is none. A negative FaceCount stays as read: it draws the book's lists and loads no solid.
ShowHeader SceneHeaderFrom(const ShowHeader& read)
{
    ShowHeader header = read;
    header.PictureCount = ClampPictureCount(read.PictureCount);
    if (header.FaceCount > kSlotCount)
        header.FaceCount = kSlotCount;
    header.DistanceIndex = int8_t(ClampDistanceIndex(read.DistanceIndex));
    if (header.PauseSeconds < 0)
        header.PauseSeconds = 0;
    return header;
}

// One solid step of an angle: within 0..359, wrapping both ways.
uint32_t AdvanceAngle(uint32_t angle, int step)
{
    if (step >= 0)
        return uint32_t((uint64_t(angle) + uint64_t(step)) % kFullTurn);
    int64_t next = int64_t(angle) + step;
    if (next < 0)
        next += kFullTurn;
    return uint32_t(next);
}

void AdvanceSolidAngles(SceneState& state)
{
    const ShowHeader& header = state.Header;
    state.SpinAngleX = AdvanceAngle(state.SpinAngleX, header.SpinStepX);
    state.SpinAngleY = AdvanceAngle(state.SpinAngleY, header.SpinStepY);
    state.SpinAngleZ = AdvanceAngle(state.SpinAngleZ, header.SpinStepZ);
    state.OrbitAngle = AdvanceAngle(state.OrbitAngle, header.OrbitStep);
}

// One page-turn step of the book's turning page. Never lands on 270 (the page edge-on to the
// viewer); the turn ends when the angle becomes exactly 180.
struct PageStep {
    uint32_t Angle;
    bool TurnEnds;
};

PageStep NextPageAngle(uint32_t angle, int step)
{
    int64_t a = int64_t(angle) + step;
    if (a < 0)
        a += kFullTurn;
    // The page is never left edge-on (270): it is drawn at 271 instead, and 269 follows at once for
    // a step of -1.
    if (a == 270 && step == -1)
        return {269, false};
    // The step after one drawn at 271 instead of 270 falls back onto the angles the page would have
    // taken (270 + step), and this comes first: with a step of -90 the page so reaches 180 without
    // ending its turn, and that turn, begun from 0, never ends.
    if (a == step + 271)
        return {uint32_t(step + 270), false};
    if (a == 270)
        return {271, false};
    if (a == 180)
        return {180, true};
    return {uint32_t(a), false};  // a positive step lets the angle grow; it wraps at 2^32
}

void CompileLists(const SceneListPlans& plans, SceneState& state, ScenePlatform& platform)
{
    for (int i = 0; i < plans.Count; ++i)
        platform.CompileList(plans.Lists[i], state.Slots);
}

// With the context current: the slot's opaque texture image becomes a texture object. A slot
// whose texture object could not be made is empty.
void UploadTextureImage(ScenePlatform& platform, PictureSlot& slot)
{
    platform.UploadTexture(slot);
    if (slot.TextureName == 0)
        slot.TextureSide = 0;
}

// Puts the picture at `jpegOffset` into the empty `slot`; an offset of 0 or below is no picture.
void LoadPictureIntoSlot(SceneState& state, ScenePlatform& platform, int slot, int32_t jpegOffset)
{
    if (slot < 0 || slot >= kSlotCount || jpegOffset <= 0)
        return;
    platform.PreparePicture(jpegOffset, state.Slots[slot]);
}

// Takes every prepared picture of the next spread that is ready and uploads it. True when none is
// awaited any more.
bool TakeReadyPictures(SceneState& state, ScenePlatform& platform)
{
    NextSpread& next = state.Next;
    bool awaited = false;
    bool contextCurrent = false;
    for (int k = 0; k < kSpreadSlots; ++k) {
        if (!next.Awaited[k])
            continue;
        PictureSlot picture;
        if (!platform.TakePreparedPicture(k, picture)) {
            awaited = true;
            continue;
        }
        next.Awaited[k] = false;
        if (HasTextureImage(picture)) {
            if (!contextCurrent)
                platform.MakeContextCurrent();
            contextCurrent = true;
            UploadTextureImage(platform, picture);
            next.Slots[k] = picture;
        } else {
            ReleaseSlot(platform, picture);  // the picture could not be made: the slot stays empty
        }
    }
    if (contextCurrent)
        platform.ReleaseContext();
    return !awaited;
}

// With the context current: slots 1..4 take the next spread, each picture from the slot that shows
// it now or as prepared; everything else the slots held is released.
void SwapInNextSpread(SceneState& state, ScenePlatform& platform)
{
    NextSpread& next = state.Next;
    PictureSlot spread[kSlotCount];
    for (int k = 0; k < kSpreadSlots; ++k) {
        const int kept = next.KeptSlot[k];
        PictureSlot& from = kept >= 0 && kept < kSlotCount ? state.Slots[kept] : next.Slots[k];
        spread[k + 1] = from;
        from = PictureSlot();
    }
    for (PictureSlot& slot : state.Slots)
        ReleaseSlot(platform, slot);
    for (PictureSlot& slot : next.Slots)
        ReleaseSlot(platform, slot);
    std::copy(std::begin(spread), std::end(spread), std::begin(state.Slots));
    next = NextSpread();
}

// The end of a pause once the next spread is ready (or is to be loaded here).
void FinishPause(SceneState& state, ScenePlatform& platform)
{
    state.Next.PauseOver = false;
    state.Waiting = SceneWait::Nothing;
    if (CoverDropsAtPauseEnd(state))
        DropCover(state);
    // An order with no pictures left (none in the show, or only the cover) has no next spread:
    // the book stays on the spread it shows, with no timer running.
    if (state.PictureCount <= 0)
        return;

    // The next page starts one step short of lying flat.
    state.SpinAngleY = uint32_t(state.Header.TurnStep + kFullTurn);
    platform.MakeContextCurrent();
    if (state.Next.Planned) {
        SwapInNextSpread(state, platform);
        platform.StopSpreadPreparation();  // its work is done: this only waits for its end
    } else {
        // No preparation ran: the pictures are loaded now, as the window waits.
        EmptySlots(state, platform);
        for (int k = 1; k <= kSpreadSlots; ++k)
            LoadPictureIntoSlot(state, platform, k, PictureAt(state, int64_t(state.OrderIndex) + k));
        UploadSlotTextures(state, platform, 0, kSlotCount);
    }
    platform.BeginListBinds();
    CompileLists(PlanBookListsAfterPause(state), state, platform);
    state.OrderIndex = NextOrderIndex(state.OrderIndex, state.PictureCount);
    platform.ReleaseContext();
    platform.SetTextureState();
    StartAnimation(state, platform);
}

// The pictures of slots 1..4 at the next end of a pause (positions OrderIndex + 1..4 of the order
// as it will be then, after the cover has been dropped when this is the first pause); 0 for none.
// False when the order will then be empty.
bool NextSpreadOffsets(const SceneState& state, int32_t (&offsets)[kSpreadSlots])
{
    // The order is drawn once, at creation; only the cover, dropped at the end of the first
    // pause, changes it.
    const bool dropCover = CoverDropsAtPauseEnd(state);
    const int32_t first = dropCover ? 1 : 0;
    const int64_t count = int64_t(state.PictureCount) - first;
    if (count <= 0)
        return false;
    const int64_t base = dropCover ? -1 : state.OrderIndex;
    for (int k = 0; k < kSpreadSlots; ++k)
        offsets[k] = OrderEntryAt(state.PictureOrder + first, count, base + k + 1);
    return true;
}

// Starts preparing the next spread: a picture the book holds already keeps its texture, the others
// are prepared by the platform. When that cannot start, the end of the pause loads them itself.
void PrepareNextSpread(SceneState& state, ScenePlatform& platform)
{
    NextSpread& next = state.Next;
    int32_t offsets[kSpreadSlots] = {};
    if (next.Planned || !NextSpreadOffsets(state, offsets))
        return;
    // A picture shown now keeps its texture: slots 3 and 4 of a spread are slots 1 and 2 of the
    // next. Each slot now held serves one slot of the next spread at most.
    bool kept[kSlotCount] = {};
    int32_t requests[kSpreadSlots] = {};
    bool anyRequest = false;
    for (int k = 0; k < kSpreadSlots; ++k) {
        next.KeptSlot[k] = -1;
        if (offsets[k] <= 0)
            continue;  // no picture: the slot stays empty
        for (int j = 0; j < kSlotCount && next.KeptSlot[k] < 0; ++j) {
            if (!kept[j] && SlotFilled(state.Slots[j]) && state.Slots[j].JpegOffset == offsets[k]) {
                kept[j] = true;
                next.KeptSlot[k] = j;
            }
        }
        if (next.KeptSlot[k] < 0) {
            requests[k] = offsets[k];
            next.Awaited[k] = true;
            anyRequest = true;
        }
    }
    if (anyRequest && !platform.StartSpreadPreparation(requests)) {
        next = NextSpread();  // the end of the pause loads the spread itself
        return;
    }
    next.Planned = true;
}

// End of a turn: list 2 rebuilt (but after the first turn), the next spread's preparation started,
// PauseTimer started.
void EndPageTurn(SceneState& state, ScenePlatform& platform)
{
    platform.StopTimer(kAnimationTimer);
    if (state.OrderIndex != 0) {
        // From now on only the page that has just landed covers the left-hand side.
        platform.MakeContextCurrent();
        platform.BeginListBinds();
        platform.CompileList(PlanBookListAfterTurn(state), state.Slots);
        platform.ReleaseContext();
        platform.SetTextureState();
    }
    PrepareNextSpread(state, platform);
    platform.StartTimer(kPauseTimer, PausePeriod(state.Header));
    state.AnimationTimerId = 0;
    state.Waiting = SceneWait::PauseEnd;
    state.WaitingSince = platform.TickCount();
}

void StepPageTurn(SceneState& state, ScenePlatform& platform)
{
    const PageStep step = NextPageAngle(state.SpinAngleY, state.Header.TurnStep);
    state.SpinAngleY = step.Angle;
    if (step.TurnEnds)
        EndPageTurn(state, platform);
}

}  // namespace

void ApplyShowHeader(SceneState& state, const ShowHeader& read)
{
    state.Header = SceneHeaderFrom(read);
    state.Style = SceneStyleOf(state.Header.FaceCount);
    state.PictureCount = state.Header.PictureCount;
}

void ResetAnimation(SceneState& state, uint32_t tickCount)
{
    for (PictureSlot& slot : state.Slots)
        slot = PictureSlot();
    state.Next = NextSpread();
    state.SpinAngleX = state.SpinAngleY = state.SpinAngleZ = 0;
    state.OrbitAngle = 0;
    state.AnimationTimerId = 0;
    state.Waiting = SceneWait::Nothing;
    state.WaitingSince = 0;
    SharedRandom().Seed(tickCount);
    state.OrbitTilt = uint32_t(SharedRandom().Draw() % kFullTurn);
}

int FirstSlotCount(const SceneState& state)
{
    switch (state.Style) {
    case SceneStyle::Book: return 3;
    case SceneStyle::Card:
    case SceneStyle::Pyramid:
    case SceneStyle::Cube: return SolidFacesFor(state.Style).Count;
    case SceneStyle::SpinningPages: break;
    }
    // The spinning pages still load FaceCount table entries, as a solid would: 1, 3 or 4, and none
    // for a negative count.
    return std::max<int>(state.Header.FaceCount, 0);  // at most kSlotCount since ApplyShowHeader
}

void LoadFirstPictures(SceneState& state, ScenePlatform& platform)
{
    // The offsets first, then the decodes together: the platform may spread them over its
    // processors, since nothing is on the screen until they are done.
    const int count = FirstSlotCount(state);
    int32_t offsets[kSlotCount] = {};
    for (int k = 0; k < count; ++k) {
        if (IsBook(state))
            offsets[k] = state.PictureCount > 0 ? PictureAt(state, k) : 0;
        else
            offsets[k] = platform.ReadPictureTableEntry(SolidTableEntry(state, k));
    }
    platform.PreparePictures(offsets, state.Slots, count);
    platform.DeleteTempBitmapFile();
}

void UploadSlotTextures(SceneState& state, ScenePlatform& platform, int first, int count)
{
    const int begin = std::clamp(first, 0, kSlotCount);
    const int end = std::clamp(first + count, begin, kSlotCount);
    platform.DisableAlphaTest();
    for (int i = begin; i < end; ++i) {
        PictureSlot& slot = state.Slots[i];
        if (HasTextureImage(slot)) {
            UploadTextureImage(platform, slot);
        } else if (!SlotFilled(slot)) {
            slot.TextureSide = 0;  // no image to upload: the slot is empty
        }
    }
}

void RemakeLargeTextureImages(SceneState& state, ScenePlatform& platform)
{
    if (state.TextureLimit <= 0)
        return;   // no limit is known
    for (PictureSlot& slot : state.Slots) {
        if (slot.TextureBitmap == nullptr || slot.TextureSide <= state.TextureLimit)
            continue;
        platform.DeleteTextureBitmap(slot.TextureBitmap);
        const int32_t jpegOffset = slot.JpegOffset;
        slot = PictureSlot();
        platform.PreparePicture(jpegOffset, slot);
    }
}

void BuildSceneLists(SceneState& state, ScenePlatform& platform)
{
    CompileLists(PlanSceneLists(state), state, platform);
}

uint32_t AnimationPeriod(const ShowHeader& header)
{
    return header.SlowTicks != 0 ? 1200 : 25;
}

uint32_t PausePeriod(const ShowHeader& header)
{
    return header.PauseSeconds > 0 ? uint32_t(header.PauseSeconds) * 1000 : 0;
}

void StartAnimation(SceneState& state, ScenePlatform& platform)
{
    state.AnimationTimerId = platform.StartTimer(kAnimationTimer, AnimationPeriod(state.Header));
    state.Waiting = SceneWait::Tick;
    state.WaitingSince = platform.TickCount();
}

void OnSceneTimer(SceneState& state, ScenePlatform& platform, unsigned timerId)
{
    if (state.Waiting == SceneWait::Tick && (!IsBook(state) || timerId == kAnimationTimer))
        state.WaitingSince = platform.TickCount();
    if (!IsBook(state))
        AdvanceSolidAngles(state);
    else if (timerId == kAnimationTimer)
        StepPageTurn(state, platform);
    else if (timerId == kPauseTimer)
        EndPause(state, platform);
    platform.InvalidateScene();
}

void EndPause(SceneState& state, ScenePlatform& platform)
{
    platform.StopTimer(kPauseTimer);
    if (state.Next.Planned && !TakeReadyPictures(state, platform)) {
        state.Next.PauseOver = true;  // the spread comes in with its last picture
        state.Waiting = SceneWait::Pictures;
        state.WaitingSince = platform.TickCount();
        return;
    }
    FinishPause(state, platform);
}

void ReceivePreparedPictures(SceneState& state, ScenePlatform& platform)
{
    if (!state.Next.Planned)
        return;
    if (TakeReadyPictures(state, platform) && state.Next.PauseOver) {
        FinishPause(state, platform);
        platform.InvalidateScene();
    }
}

void ReleaseSlot(ScenePlatform& platform, PictureSlot& slot)
{
    if (slot.Picture != nullptr)
        platform.FreeScenePicture(slot.Picture);
    if (slot.TextureBitmap != nullptr)
        platform.DeleteTextureBitmap(slot.TextureBitmap);
    if (slot.TextureName != 0)
        platform.DeleteTexture(slot.TextureName);
    slot = PictureSlot();
}

void EmptySlots(SceneState& state, ScenePlatform& platform)
{
    if (state.Next.Planned)
        platform.StopSpreadPreparation();
    for (PictureSlot& slot : state.Slots)
        ReleaseSlot(platform, slot);
    for (PictureSlot& slot : state.Next.Slots)
        ReleaseSlot(platform, slot);
    state.Next = NextSpread();
}

void StopSceneTimers(const SceneState& state, ScenePlatform& platform)
{
    platform.StopTimer(state.AnimationTimerId == 0 ? kPauseTimer : kAnimationTimer);
}
