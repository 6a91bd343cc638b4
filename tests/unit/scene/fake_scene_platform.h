// A recording ScenePlatform for the scene core's tests. Pictures and texture bitmaps are real heap
// objects, so the sanitizers catch a leak, a double release or a write past a texture image.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation.h"
#include "picture_order.h"
#include "picture_slot.h"
#include "scene_lists.h"
#include "scene_platform.h"
#include "scene_watch.h"

// The test's own picture and texture bitmap.
struct PlatformPicture {
    int32_t Offset;
};

struct PlatformTextureBitmap {
    int32_t Offset;
    std::vector<uint8_t> Texels;
};

// What a face of a compiled list shows: the JpegOffset of its picture, or one of these.
constexpr int32_t kShowsUntextured = 0;
constexpr int32_t kShowsImageBeforeList = -1;

// What each face of a compiled list shows, as OpenGL draws it: the slot whose texture was bound
// last before it, kUntextured when that was an empty slot's (texture 0, which has no image), or
// kImageBeforeList when the list has bound nothing before the face. `out` gets list.FaceCount
// values.
constexpr int kUntextured = -1;
constexpr int kImageBeforeList = -2;
inline void ShownSlots(const DisplayListPlan& list, const PictureSlot (&slots)[kSlotCount],
                       int* out)
{
    int inForce = kImageBeforeList;
    for (int i = 0; i < list.FaceCount && i < kSlotCount; ++i) {
        const int slot = list.Faces[i].BindSlot;
        if (slot >= 0 && slot < kSlotCount)
            inForce = SlotFilled(slots[slot]) ? slot : kUntextured;
        out[i] = inForce;
    }
}

class FakeScenePlatform : public ScenePlatform, public SlotPictureSteps {
public:
    // Set up by the test.
    std::vector<int32_t> Table;        // JpegOffset of each picture-table entry
    std::set<int32_t> Undecodable;     // offsets whose conversion fails
    bool TextureBitmapFails = false;   // the DIB section cannot be made
    bool TextureObjectFails = false;   // the texture object cannot be made
    int32_t Side = 4;                  // texture side given to every picture
    unsigned TimerIdResult = 0;        // 0: StartTimer returns the id it was given
    bool PreparationFails = false;     // the next spread's preparation cannot start
    uint32_t Clock = 0;                // the tick count the platform answers
    // The next spread's pictures are ready only once the test calls FinishPreparation; otherwise
    // the work is done by the time the window asks for a picture.
    bool HoldPreparation = false;

    // Recorded.
    std::vector<int32_t> Decoded;                   // offsets, in decoding order
    std::map<int, std::vector<int32_t>> ListShows;  // list number -> what each face shows
    std::map<int, int> Compiles;                    // list number -> times compiled
    std::set<unsigned> RunningTimers;
    std::map<unsigned, uint32_t> TimerPeriods;     // last period each timer was started with
    std::map<unsigned, int> TimerStarts;           // times each timer was started
    std::map<uint32_t, int32_t> Textures;           // live texture names -> offset of their picture
    std::vector<std::vector<int32_t>> Preparations; // the offsets each preparation was given
    bool Preparing = false;                         // a preparation runs (started, not stopped)
    int TempFileDeletes = 0;
    int Repaints = 0;
    int LivePictures = 0;
    int LiveBitmaps = 0;
    int AlphaTestDisables = 0;
    int TextureStates = 0;
    std::vector<std::string> Faults;  // GL work outside a current context, translucent uploads

    ~FakeScenePlatform() override = default;

    int32_t ReadPictureTableEntry(uint32_t index) override
    {
        return index < Table.size() ? Table[index] : 0;
    }

    // Every picture, as on the window's platform, takes the scene's one path over the steps below.
    void PreparePicture(int32_t jpegOffset, PictureSlot& slot) override
    {
        PutPictureIntoSlot(*this, jpegOffset, slot);
    }

    void Decode(int32_t jpegOffset, PictureSlot& slot) override
    {
        Decoded.push_back(jpegOffset);
        if (Undecodable.count(jpegOffset) != 0)
            return;
        ++LivePictures;
        slot.Picture = new PlatformPicture{jpegOffset};
        slot.TextureSide = Side;
        slot.JpegOffset = jpegOffset;
    }

    void DeleteTempBitmapFile() override { ++TempFileDeletes; }

    void FreeScenePicture(PlatformPicture* picture) override
    {
        delete picture;
        --LivePictures;
    }

    void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) override
    {
        delete bitmap;
        --LiveBitmaps;
    }

    void Discard(PictureSlot& slot)
    {
        if (slot.Picture != nullptr)
            FreeScenePicture(slot.Picture);
        if (slot.TextureBitmap != nullptr)
            DeleteTextureBitmap(slot.TextureBitmap);
        slot = PictureSlot();
    }

    void MakeTextureImage(PictureSlot& slot) override
    {
        PlatformPicture* picture = slot.Picture;
        if (slot.TextureBitmap != nullptr) {
            DeleteTextureBitmap(slot.TextureBitmap);
            slot.TextureBitmap = nullptr;
            slot.Texels = nullptr;
        }
        if (!TextureBitmapFails) {
            // The stretch leaves the fourth byte as it comes: 0 here.
            auto* bitmap = new PlatformTextureBitmap{picture->Offset,
                                          std::vector<uint8_t>(size_t(slot.TextureSide) * slot.TextureSide * 4, 0)};
            ++LiveBitmaps;
            slot.TextureBitmap = bitmap;
            slot.Texels = bitmap->Texels.data();
        }
        FreeScenePicture(picture);
        slot.Picture = nullptr;
    }

    void DisableAlphaTest() override { ++AlphaTestDisables; }

    void UploadTexture(PictureSlot& slot) override
    {
        if (!ContextCurrent)
            Faults.push_back("texture uploaded without a current context");
        if (!Opaque(slot))
            Faults.push_back("translucent texture uploaded");
        PlatformTextureBitmap* bitmap = slot.TextureBitmap;
        if (!TextureObjectFails) {
            slot.TextureName = NextTextureName++;
            Textures[slot.TextureName] = bitmap->Offset;
        }
        DeleteTextureBitmap(bitmap);
        slot.TextureBitmap = nullptr;
        slot.Texels = nullptr;
    }

    void DeleteTexture(uint32_t name) override
    {
        if (!ContextCurrent)
            Faults.push_back("texture deleted without a current context");
        if (Textures.erase(name) == 0)
            Faults.push_back("texture deleted that does not exist");
    }

    bool StartSpreadPreparation(const int32_t (&offsets)[kSpreadSlots]) override
    {
        if (Preparing)
            Faults.push_back("a second preparation started");
        if (PreparationFails)
            return false;
        Preparations.emplace_back(std::begin(offsets), std::end(offsets));
        Preparing = true;
        for (int k = 0; k < kSpreadSlots; ++k)
            Ready[k] = Finished[k] = false;
        return true;
    }

    bool TakePreparedPicture(int k, PictureSlot& picture) override
    {
        if (!Preparing || k < 0 || k >= kSpreadSlots || Preparations.back()[size_t(k)] <= 0) {
            Faults.push_back("a picture taken that was not being prepared");
            return false;
        }
        if (!HoldPreparation)
            FinishPicture(k);
        if (!Finished[k] || Ready[k] == false)
            return false;
        picture = Results[k];
        Results[k] = PictureSlot();
        Ready[k] = false;
        return true;
    }

    void StopSpreadPreparation() override
    {
        for (int k = 0; k < kSpreadSlots; ++k) {
            if (Ready[k])
                Discard(Results[k]);
            Results[k] = PictureSlot();
            Ready[k] = false;
        }
        Preparing = false;
    }

    // The work of the preparation, as the worker does it: each picture by the one path.
    void FinishPreparation()
    {
        for (int k = 0; k < kSpreadSlots; ++k)
            FinishPicture(k);
    }
    // The same for the picture of spread slot k alone.
    void FinishPicture(int k)
    {
        if (!Preparing || Finished[k] || Preparations.back()[size_t(k)] <= 0)
            return;
        Finished[k] = true;
        Ready[k] = true;
        PutPictureIntoSlot(*this, Preparations.back()[size_t(k)], Results[k]);
    }

    void MakeContextCurrent() override
    {
        if (ContextCurrent)
            Faults.push_back("context made current twice");
        ContextCurrent = true;
    }

    void ReleaseContext() override
    {
        if (!ContextCurrent)
            Faults.push_back("context released while not current");
        ContextCurrent = false;
    }

    void BeginListBinds() override
    {
        if (!ContextCurrent)
            Faults.push_back("binds enabled without a current context");
        BindsEnabled = true;
    }

    void CompileList(const DisplayListPlan& list, const PictureSlot (&slots)[kSlotCount]) override
    {
        if (!ContextCurrent || !BindsEnabled)
            Faults.push_back("list compiled without a current context and binds enabled");
        std::vector<int> shown(size_t(list.FaceCount));
        ShownSlots(list, slots, shown.data());
        std::vector<int32_t>& shows = ListShows[list.Number];
        shows.clear();
        for (int i = 0; i < list.FaceCount; ++i) {
            const int slot = shown[size_t(i)];
            if (slot >= 0 && Textures.count(slots[slot].TextureName) == 0)
                Faults.push_back("list binds a texture that does not exist");
            if (slot >= 0)
                shows.push_back(Textures[slots[slot].TextureName]);
            else
                shows.push_back(slot == kUntextured ? kShowsUntextured : kShowsImageBeforeList);
        }
        ++Compiles[list.Number];
    }

    void SetTextureState() override
    {
        if (ContextCurrent)
            Faults.push_back("texture state set while the context was still current");
        ++TextureStates;
    }

    uint32_t TickCount() override { return Clock; }

    unsigned StartTimer(unsigned id, uint32_t periodMs) override
    {
        RunningTimers.insert(id);
        TimerPeriods[id] = periodMs;
        ++TimerStarts[id];
        return TimerIdResult != 0 ? TimerIdResult : id;
    }

    void StopTimer(unsigned id) override { RunningTimers.erase(id); }

    void InvalidateScene() override { ++Repaints; }

    bool ContextCurrent = false;
    bool BindsEnabled = false;

private:
    static bool Opaque(const PictureSlot& slot)
    {
        const uint8_t* texels = slot.Texels;
        if (texels == nullptr)
            return false;
        const size_t pixels = size_t(slot.TextureSide) * size_t(slot.TextureSide);
        for (size_t p = 0; p < pixels; ++p) {
            if (texels[p * 4 + 3] != 255)
                return false;
        }
        return true;
    }

    uint32_t NextTextureName = 1;
    PictureSlot Results[kSpreadSlots];
    bool Ready[kSpreadSlots] = {};     // made and not yet taken
    bool Finished[kSpreadSlots] = {};  // made (taken or not)
};

// The core's part of the scene window's creation, in its order: reset, settings, picture order,
// first pictures, texture images, lists, animation.
inline void CreateScene(SceneState& state, FakeScenePlatform& platform, const ShowHeader& header,
                        uint32_t tickCount = 1)
{
    ResetAnimation(state, tickCount);
    ApplyShowHeader(state, header);
    BuildPictureOrder(state, platform);
    LoadFirstPictures(state, platform);
    platform.MakeContextCurrent();
    UploadSlotTextures(state, platform, 0, FirstSlotCount(state));
    platform.BeginListBinds();
    BuildSceneLists(state, platform);
    platform.ReleaseContext();
    platform.SetTextureState();
    StartAnimation(state, platform);
}

// The core's part of the scene window's destruction: the timers, then the slots, the next spread
// and their textures with the context current.
inline void DestroyScene(SceneState& state, FakeScenePlatform& platform)
{
    StopSceneTimers(state, platform);
    StopSceneWatch(platform);
    platform.MakeContextCurrent();
    EmptySlots(state, platform);
    platform.ReleaseContext();
}

// What the book shows: the offset of each slot's picture, 0 for an empty slot.
inline std::vector<int32_t> SlotPictures(const SceneState& state, FakeScenePlatform& platform)
{
    std::vector<int32_t> pictures;
    for (const PictureSlot& slot : state.Slots)
        pictures.push_back(SlotFilled(slot) ? platform.Textures[slot.TextureName] : 0);
    return pictures;
}

// Sends AnimationTimer ticks until the book pauses; returns the angles drawn on the way, or stops
// after `maxTicks`.
inline std::vector<uint32_t> TurnUntilPause(SceneState& state, FakeScenePlatform& platform,
                                            int maxTicks = 1000)
{
    std::vector<uint32_t> angles;
    for (int tick = 0; tick < maxTicks && state.AnimationTimerId != 0; ++tick) {
        OnSceneTimer(state, platform, kAnimationTimer);
        angles.push_back(state.SpinAngleY);
    }
    return angles;
}

// The book as a fixture: tables of offsets 100, 200, ... and a header for the book.
inline std::vector<int32_t> PictureTableOf(int count)
{
    std::vector<int32_t> table;
    for (int i = 0; i < count; ++i)
        table.push_back(100 * (i + 1));
    return table;
}

inline ShowHeader BookHeader(int32_t pictureCount, int8_t turnStep = -1)
{
    ShowHeader header;
    header.FaceCount = 0;
    header.PictureCount = pictureCount;
    header.TurnStep = turnStep;
    header.PauseSeconds = 3;
    return header;
}

// The book's header with its pictures shown in table order (KeepOrder).
inline ShowHeader TableOrderBookHeader(int32_t pictureCount, int8_t turnStep = -1)
{
    ShowHeader header = BookHeader(pictureCount, turnStep);
    header.KeepOrder = 1;
    return header;
}

// A book of `pictures` pictures (offsets 100, 200, ...) shown in table order, created.
inline void CreateBookInTableOrder(SceneState& state, FakeScenePlatform& platform, int pictures)
{
    platform.Table = PictureTableOf(pictures);
    CreateScene(state, platform, TableOrderBookHeader(pictures));
}
