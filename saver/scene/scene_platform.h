// What the scene core asks of the platform: the show file and the pictures, the rendering
// context and the display lists, the window's timers and repaint. The scene window implements it
// over Win32 and OpenGL; unit tests use a recording double.
#pragma once
#include <cstdint>

#include "scene_lists.h"
#include "scene_state.h"

class ScenePlatform {
public:
    virtual ~ScenePlatform() = default;

    // JpegOffset of PictureTable entry `index`; 0 when the file ends before it.
    virtual int32_t ReadPictureTableEntry(uint32_t index) = 0;
    // Puts the picture at `jpegOffset` into the empty `slot` by the scene's one path
    // (PutPictureIntoSlot): decoded for a texture side within the scene's TextureLimit (the
    // picture decoded small for it), made its texture image with opaque texels; the slot stays
    // empty when a step fails.
    virtual void PreparePicture(int32_t jpegOffset, PictureSlot& slot) = 0;
    // PreparePicture(offsets[k], slots[k]) for each k below `count` whose offset is above 0; a
    // platform with more than one processor may prepare several at once.
    virtual void PreparePictures(const int32_t* offsets, PictureSlot* slots, int count)
    {
        for (int k = 0; k < count; ++k) {
            if (offsets[k] > 0)
                PreparePicture(offsets[k], slots[k]);
        }
    }
    virtual void DeleteTempBitmapFile() = 0;
    virtual void FreeScenePicture(PlatformPicture* picture) = 0;
    virtual void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) = 0;
    virtual void DisableAlphaTest() = 0;
    // With the context current: a texture object holding the slot's texels, with the scene's
    // texture parameters (clamped, nearest), new or one given up earlier with an image of the same
    // side; its name goes to the slot (0 when it could not be made) and the texture bitmap is
    // deleted. The texture bound before stays bound.
    virtual void UploadTexture(PictureSlot& slot) = 0;
    // With the context current: gives up a texture object (the platform may keep it for a later
    // image of its side, and deletes it with the context at the latest).
    virtual void DeleteTexture(uint32_t name) = 0;

    // The book's next spread: starts preparing the pictures at offsets[k] (0: none) for spread
    // slot k off the window thread, each by the one path (PreparePicture) and announced to the
    // window when done. False when the work could not be started.
    virtual bool StartSpreadPreparation(const int32_t (&offsets)[kSpreadSlots]) = 0;
    // Hands over the picture prepared for spread slot k (a texture image, or an empty slot when it
    // could not be made); false while it is not ready.
    virtual bool TakePreparedPicture(int k, PictureSlot& picture) = 0;
    // Ends the preparation: cancels what is left, waits for the work to stop and releases what it
    // made that was not taken. Does nothing when none runs.
    virtual void StopSpreadPreparation() = 0;

    // Takes the window's device context and makes the rendering context current on it.
    virtual void MakeContextCurrent() = 0;
    // Makes no context current and releases the device context.
    virtual void ReleaseContext() = 0;
    // Enables GL_TEXTURE_2D and sets GL_UNPACK_ALIGNMENT to 1, before lists are compiled.
    virtual void BeginListBinds() = 0;
    // Compiles `list` (GL_COMPILE), replacing its earlier content; right before a face with a
    // bind slot the list binds that slot's texture, or texture 0, which has no image, when the
    // slot is empty.
    virtual void CompileList(const DisplayListPlan& list,
                             const PictureSlot (&slots)[kSlotCount]) = 0;
    // The texture environment (decal) and perspective hint; takes and releases the context itself.
    virtual void SetTextureState() = 0;

    // Milliseconds since some fixed moment, wrapping at 2^32 (the system's tick count).
    virtual uint32_t TickCount() = 0;
    // Window timers; StartTimer returns the platform's timer id (0 on failure).
    virtual unsigned StartTimer(unsigned id, uint32_t periodMs) = 0;
    virtual void StopTimer(unsigned id) = 0;
    // Asks for a repaint of the whole window without erasing.
    virtual void InvalidateScene() = 0;
};
