// The scene's effects on Win32 and OpenGL (ScenePlatform), the decoding of a picture through the
// temporary bitmap file, and the pixel format and palette the window's rendering context is made
// for.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "scene_platform.h"
#include "scene_window_win.h"

// The scene's effects on Win32 and OpenGL.
class Win32ScenePlatform final : public ScenePlatform {
public:
    explicit Win32ScenePlatform(SceneWindowState& state) : state_(state) {}

    int32_t ReadPictureTableEntry(uint32_t index) override;
    void LoadScenePicture(int32_t jpegOffset, PictureSlot& slot) override;
    // Each picture becomes its texture image as soon as it is decoded. With two processors or more
    // a helper thread decodes every second picture straight into memory while the window thread
    // decodes the others through the temporary file.
    void LoadScenePictures(const int32_t* offsets, PictureSlot* slots, int count) override;
    void DeleteTempBitmapFile() override;
    void FreeScenePicture(PlatformPicture* picture) override;
    void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) override;
    void MakeTextureImage(PictureSlot& slot) override;
    void DisableAlphaTest() override;
    void UploadTexture(PictureSlot& slot) override;
    void DeleteTexture(uint32_t name) override;
    bool StartSpreadPreparation(const int32_t (&offsets)[kSpreadSlots]) override;
    bool TakePreparedPicture(int k, PictureSlot& picture) override;
    void StopSpreadPreparation() override;
    void MakeContextCurrent() override;
    void ReleaseContext() override;
    void BeginListBinds() override;
    void CompileList(const DisplayListPlan& list, const PictureSlot (&slots)[kSlotCount]) override;
    void SetTextureState() override;
    uint32_t TickCount() override;
    unsigned StartTimer(unsigned id, uint32_t periodMs) override;
    void StopTimer(unsigned id) override;
    void InvalidateScene() override;

private:
    SceneWindowState& state_;
};

// With the window's context current: deletes the texture objects DeleteTexture kept as spares.
void DeleteSpareTextures(SceneWindowState& state);

// Decodes the picture at `jpegOffset` of the scene's show file through its temporary bitmap file
// into `slot` (picture, texture side within `textureLimit`, offset), small when it is large; the
// slot gets no picture when either step fails. One decode at a time writes the file, whichever
// thread asks. `cancelled` (may be null) ends the decoding early as a failure.
void DecodeScenePicture(const char* showPath, const char* tempPath, int32_t textureLimit,
                        int32_t jpegOffset, const std::atomic<bool>* cancelled, PictureSlot& slot);
// The slot's picture made its texture image (StretchPictureToTexture) at its texture side, which
// its decode chose within the scene's TextureLimit; on any thread: MakeTextureImage on the
// window's, and the helpers' own.
void MakeSlotTextureImage(HWND window, PictureSlot& slot, HPALETTE palette);

// Sets the scene's double-buffered RGBA pixel format with a 16-bit depth buffer on the device
// context (the system's closest match; neither result is checked).
void SetScenePixelFormat(HDC dc);
// The logical palette for the pixel format set on the device context; null when it needs none.
HPALETTE CreateScenePalette(HDC dc);
// A palette of its own with the same entries, for a thread that must not select the window's
// (which the window thread realises); null for null or when it cannot be made.
HPALETTE CopyScenePalette(HPALETTE palette);
