// A picture of the show into a slot on Win32, on any thread: decoded through the scene's temporary
// bitmap file (or straight into memory), stretched into its texture image (a DIB section) and
// made opaque, by the scene's one path (PutPictureIntoSlot).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "picture_slot.h"

// Where the pictures come from and how their texture images are made, for one thread.
class ScenePictureSteps final : public SlotPictureSteps {
public:
    const char* ShowPath = nullptr;
    // The temporary bitmap file the decode goes through; null decodes straight into memory, which
    // only a thread beside the one that uses the file does.
    const char* TempPath = nullptr;
    int32_t TextureLimit = 0;
    HWND Window = nullptr;        // the images suit its device context; null: the screen's
    HPALETTE Palette = nullptr;   // the scene's palette, or this thread's copy of it; null: none
    const std::atomic<bool>* Cancelled = nullptr;  // ends the work early as a failure; may be null

    void Decode(int32_t jpegOffset, PictureSlot& slot) override;
    void MakeTextureImage(PictureSlot& slot) override;
    void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) override;
};

// Decodes the picture at `jpegOffset` of the scene's show file through its temporary bitmap file
// into `slot` (picture, texture side within `textureLimit`, offset), small when it is large; the
// slot gets no picture when either step fails. One decode at a time writes the file, whichever
// thread asks. `cancelled` (may be null) ends the decoding early as a failure.
void DecodeScenePicture(const char* showPath, const char* tempPath, int32_t textureLimit,
                        int32_t jpegOffset, const std::atomic<bool>* cancelled, PictureSlot& slot);
// The slot's picture made its texture image (StretchPictureToTexture) at its texture side, which
// its decode chose within the scene's TextureLimit.
void MakeSlotTextureImage(HWND window, PictureSlot& slot, HPALETTE palette);
// A slot's picture freed, a slot's texture bitmap deleted (null: nothing to do).
void FreeSlotPicture(PlatformPicture* picture);
void DeleteSlotBitmap(PlatformTextureBitmap* bitmap);
// Frees the slot's picture and texture bitmap, which no texture object holds yet, and clears it.
void FreeSlotImage(PictureSlot& slot);
// Deletes the temporary bitmap file once no decode is between writing it and reading it back.
void DeleteTempBitmapFile(const char* tempPath);
