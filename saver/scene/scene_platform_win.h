// The scene's effects on Win32 and OpenGL (ScenePlatform).
#pragma once
#include <windows.h>

#include <cstdint>

#include "scene_platform.h"
#include "scene_window_state_win.h"

// The scene's effects on Win32 and OpenGL.
class Win32ScenePlatform final : public ScenePlatform {
public:
    explicit Win32ScenePlatform(SceneWindowState& state) : state_(state) {}

    int32_t ReadPictureTableEntry(uint32_t index) override;
    void PreparePicture(int32_t jpegOffset, PictureSlot& slot) override;
    // With two processors or more a helper thread prepares every second picture, decoded straight
    // into memory, while the window thread prepares the others through the temporary file.
    void PreparePictures(const int32_t* offsets, PictureSlot* slots, int count) override;
    void DeleteTempBitmapFile() override;
    void FreeScenePicture(PlatformPicture* picture) override;
    void DeleteTextureBitmap(PlatformTextureBitmap* bitmap) override;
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
