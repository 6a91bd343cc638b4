// The scene's one state record: the show's settings, the picture order, the six picture slots,
// the angles and the timer. What only the window's platform code uses (the rendering context, the
// palette) is the scene window's own (SceneWindowState).
#pragma once
#include <cstdint>

#include "limits_and_keys.h"
#include "show_file.h"

constexpr int kSlotCount = 6;

// Window timers of the scene window.
constexpr unsigned kAnimationTimer = 1;
constexpr unsigned kPauseTimer = 2;
constexpr unsigned kWatchTimer = 3;  // notices a lost message of the others (scene_watch.h)

// Display list numbers.
constexpr int kTurningList = 1;     // the solid, or the book's turning page
constexpr int kUnderneathList = 2;  // the book's pages lying underneath

// A decoded picture and the bitmap a texture image is made in, as the platform makes them: the
// scene only holds them and hands them back to it (ScenePlatform), and each platform says what
// they are.
struct PlatformPicture;
struct PlatformTextureBitmap;

struct PictureSlot {
    PlatformPicture* Picture = nullptr;  // held only until its texture image exists
    int32_t TextureSide = 0;             // side of the square texture image; 0 = no image
    PlatformTextureBitmap* TextureBitmap = nullptr;  // holds the image until it is uploaded
    uint8_t* Texels = nullptr;      // side x side pixels: blue, green, red, alpha; bottom row first
    uint32_t TextureName = 0;       // the texture object holding the image; 0 = the slot is empty
    int32_t JpegOffset = 0;         // the stream the picture was decoded from
};

// A slot whose texture the display lists can bind. A picture that did not decode, or whose texture
// image or texture object could not be made, leaves its slot empty.
inline bool SlotFilled(const PictureSlot& slot)
{
    return slot.TextureName != 0;
}

// The book loads slots 1..4 at the end of every pause.
constexpr int kSpreadSlots = 4;

// The book's next spread, prepared while the pause runs: its pictures are decoded and made texture
// images off the window thread, and uploaded as they arrive, so that the end of the pause only
// swaps them in. A picture the book shows already keeps its texture.
struct NextSpread {
    bool Planned = false;                  // the spread is being prepared
    PictureSlot Slots[kSpreadSlots];       // slots 1..4 of the spread, as their pictures arrive
    int KeptSlot[kSpreadSlots] = {};       // the slot now holding the picture, or -1
    bool Awaited[kSpreadSlots] = {};       // the picture is still being prepared
    bool PauseOver = false;                // the pause has run out; the spread comes with its last picture
};

// What the scene waits for next: the message that moves it on.
enum class SceneWait : uint8_t {
    Nothing,   // nothing moves (a book whose order has run out)
    Tick,      // the animation timer's next message
    PauseEnd,  // the pause timer's message
    Pictures,  // the worker's notices of the next spread's last pictures
};

struct SceneState {
    // Settings, as read at creation and made safe by ApplyShowHeader, and the style they give.
    ShowHeader Header;
    SceneStyle Style = SceneStyle::Book;

    // Held by the scene window.
    char ShowFilePath[kPathSize] = {};
    char TempBitmapPath[kPathSize] = {};
    uint32_t SongDevice = 0;           // song now playing; 0 = none

    // Animation.
    int32_t PictureOrder[kMaxPictureCount] = {};  // book: the showing order, as JpegOffsets
    int32_t PictureCount = 0;   // valid entries of PictureOrder; one less once the cover is dropped
    int32_t OrderIndex = 0;     // book: slot k is loaded from position OrderIndex + k
    int32_t FirstTableEntry = 0;  // solid: face k shows table entry FirstTableEntry + k (wrapped)
    PictureSlot Slots[kSlotCount];
    NextSpread Next;            // book: the spread after the pause
    int32_t TextureLimit = 0;   // the largest texture side: the window's, and the context's once it exists
    uint32_t SpinAngleX = 0;    // whole degrees; in the book SpinAngleY is the turning page
    uint32_t SpinAngleY = 0;
    uint32_t SpinAngleZ = 0;
    uint32_t OrbitAngle = 0;
    uint32_t OrbitTilt = 0;     // random 0..359, fixed for the life of the window
    unsigned AnimationTimerId = 0;  // 0 while the book pauses
    SceneWait Waiting = SceneWait::Nothing;
    uint32_t WaitingSince = 0;      // tick count when the wait began, or its timer's last message
};

// PictureOrder holds 1024 entries: a longer table is cut to them. The count is made safe as the
// header enters the scene (ApplyShowHeader) and again where the order is filled, which writes the
// fixed array whoever set the count.
inline int32_t ClampPictureCount(int32_t count)
{
    return count < 0 ? 0 : count > kMaxPictureCount ? kMaxPictureCount : count;
}

// The distance tables have four entries.
inline int ClampDistanceIndex(int index)
{
    return index < 0 ? 0 : index > 3 ? 3 : index;
}

inline bool IsBook(const SceneState& state) { return state.Style == SceneStyle::Book; }
