// The scene window (class "3DOpenGLWnd"): the OpenGL child of the host window.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "byte_source.h"
#include "scene_platform.h"
#include "scene_state.h"

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- shared by the scene window's own files ---------------------------------------------------

// Posted to the scene window when a picture of the next spread is ready (wParam: its spread slot).
constexpr UINT kPreparedPictureMessage = WM_APP + 1;

struct SpreadWorker;

// Everything one scene window holds: the scene's state record and what the window needs while it
// works on it. Kept in the window's GWLP_USERDATA from creation to WM_NCDESTROY.
struct SceneWindowState {
    SceneState Scene;
    HWND Window = nullptr;
    HDC Dc = nullptr;                 // the window's device context while the context is current
    ByteSource* ShowFile = nullptr;   // open from creation until the first pictures are loaded
    uint64_t PictureTableOffset = 0;
    SpreadWorker* Worker = nullptr;   // the book's next spread while it is prepared
};

// The state of a scene window; null before its creation and after its destruction.
SceneWindowState* SceneWindowStateOf(HWND window);

// The scene's effects on Win32 and OpenGL.
class Win32ScenePlatform final : public ScenePlatform {
public:
    explicit Win32ScenePlatform(SceneWindowState& state) : state_(state) {}

    int32_t ReadPictureTableEntry(uint32_t index) override;
    void LoadScenePicture(int32_t jpegOffset, PictureSlot& slot) override;
    void DeleteTempBitmapFile() override;
    void FreeScenePicture(void* picture) override;
    void DeleteTextureBitmap(void* bitmap) override;
    void PrepareTextureImage(PictureSlot& slot) override;
    void DisableAlphaTest() override;
    void UploadTexture(PictureSlot& slot) override;
    void DeleteTexture(uint32_t name) override;
    bool StartSpreadPreparation(const int32_t (&offsets)[kSpreadSlots]) override;
    bool TakePreparedPicture(int k, PictureSlot& picture) override;
    void StopSpreadPreparation() override;
    void MakeContextCurrent() override;
    void ReleaseContext() override;
    void BeginListUploads() override;
    void CompileList(const DisplayListPlan& list, const PictureSlot (&slots)[kSlotCount]) override;
    void SetTextureState() override;
    unsigned StartTimer(unsigned id, uint32_t periodMs) override;
    void StopTimer(unsigned id) override;
    void InvalidateScene() override;

private:
    SceneWindowState& state_;
};

// Decodes the picture at `jpegOffset` of the scene's show file through its temporary bitmap file
// into `slot` (picture, texture side within `textureLimit`, offset), small when it is large; the
// slot gets no picture when either step fails. One decode at a time writes the file, whichever
// thread asks. `cancelled` (may be null) ends the decoding early as a failure.
void DecodeScenePicture(const char* showPath, const char* tempPath, int32_t textureLimit,
                        int32_t jpegOffset, const std::atomic<bool>* cancelled, PictureSlot& slot);
// A picture's texture side within the scene's limit.
int32_t LimitedTextureSide(int32_t side, int32_t textureLimit);

// The next spread's worker thread (scene_spread_win.cpp): started at the end of a turn, it decodes
// each picture asked for and makes it a texture image with opaque texels, and posts
// kPreparedPictureMessage for each. State.Worker holds it until StopSpreadWorker.
bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots]);
bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture);
// Cancels what is left, waits for the thread to end and releases what it made and nobody took.
void StopSpreadWorker(SceneWindowState& state);

// Sets the scene's double-buffered RGBA pixel format with a 16-bit depth buffer on the device
// context (the system's closest match; neither result is checked).
void SetScenePixelFormat(HDC dc);
// The logical palette for the pixel format set on the device context; null when it needs none.
HPALETTE CreateScenePalette(HDC dc);
// Projection, viewport and render state for a client area of width x height.
void SetSceneProjection(int width, int height);
// WM_PAINT: draws one frame and shows it.
void PaintScene(SceneWindowState& state);
