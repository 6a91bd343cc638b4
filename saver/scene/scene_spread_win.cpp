// The book's next spread, prepared off the window thread while the pause runs: a worker thread
// decodes each picture asked for through the temporary bitmap file, makes it a texture image with
// opaque texels and posts kPreparedPictureMessage to the scene window; the window thread takes the
// pictures and uploads them (ReceivePreparedPictures). Stopping cancels a decode in progress at
// its next row, waits for the thread and releases whatever it made that was not taken, so that a
// window destroyed in the middle leaks nothing.
#include <windows.h>

#include <process.h>

#include <new>

#include "animation.h"
#include "scene_platform_win.h"
#include "scene_spread_win.h"
#include "bitmap_loader_win.h"

struct SpreadWorker {
    HANDLE Thread = nullptr;
    std::atomic<bool> Cancelled{false};
    // What the thread reads; fixed before it starts.
    HWND Window = nullptr;
    char ShowPath[kPathSize] = {};
    char TempPath[kPathSize] = {};
    int32_t TextureLimit = 0;
    HPALETTE Palette = nullptr;   // the worker's own copy of the scene's palette
    int32_t Offsets[kSpreadSlots] = {};
    // What the thread hands over, under the lock: a result is ready once made and until taken.
    CRITICAL_SECTION Lock;
    PictureSlot Results[kSpreadSlots];
    bool Ready[kSpreadSlots] = {};
};

namespace {

void ReleaseResult(PictureSlot& result)
{
    FreeScenePicture(result.Picture);
    if (result.TextureBitmap != nullptr)
        DeleteObject(static_cast<HBITMAP>(result.TextureBitmap));
    result = PictureSlot();
}

// The picture at `offset`, decoded and made a texture image with opaque texels; an empty slot
// when it cannot be made.
PictureSlot PreparePicture(SpreadWorker& worker, int32_t offset)
{
    PictureSlot slot;
    DecodeScenePicture(worker.ShowPath, worker.TempPath, worker.TextureLimit, offset,
                       &worker.Cancelled, slot);
    if (slot.Picture == nullptr || worker.Cancelled.load())
        return slot;
    PrepareSlotTextureImage(nullptr, slot, worker.TextureLimit, worker.Palette);
    if (slot.Texels != nullptr)
        MakeTexelsOpaque(slot);
    return slot;
}

unsigned __stdcall PrepareSpread(void* argument)
{
    SpreadWorker& worker = *static_cast<SpreadWorker*>(argument);
    for (int k = 0; k < kSpreadSlots && !worker.Cancelled.load(); ++k) {
        if (worker.Offsets[k] <= 0)
            continue;
        PictureSlot prepared = PreparePicture(worker, worker.Offsets[k]);
        EnterCriticalSection(&worker.Lock);
        worker.Results[k] = prepared;
        worker.Ready[k] = true;
        LeaveCriticalSection(&worker.Lock);
        if (!worker.Cancelled.load())
            PostMessageA(worker.Window, kPreparedPictureMessage, WPARAM(k), 0);
    }
    return 0;
}

}  // namespace

bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots])
{
    StopSpreadWorker(state);
    auto* worker = new (std::nothrow) SpreadWorker;
    if (worker == nullptr)
        return false;
    const SceneState& scene = state.Scene;
    worker->Window = state.Window;
    lstrcpynA(worker->ShowPath, scene.ShowFilePath, kPathSize);
    lstrcpynA(worker->TempPath, scene.TempBitmapPath, kPathSize);
    worker->TextureLimit = scene.TextureLimit;
    // The window thread realises the scene's palette; the worker selects a copy of its own.
    worker->Palette = CopyScenePalette(static_cast<HPALETTE>(scene.Palette));
    if (scene.Palette != nullptr && worker->Palette == nullptr) {
        delete worker;   // the end of the pause loads the spread itself
        return false;
    }
    for (int k = 0; k < kSpreadSlots; ++k)
        worker->Offsets[k] = offsets[k];
    InitializeCriticalSection(&worker->Lock);
    // The pause has nothing else to do; below normal, the worker leaves the window thread (the
    // banner, input) first call on the processor.
    const uintptr_t thread = _beginthreadex(nullptr, 0, PrepareSpread, worker, CREATE_SUSPENDED, nullptr);
    if (thread == 0) {
        if (worker->Palette != nullptr)
            DeleteObject(worker->Palette);
        DeleteCriticalSection(&worker->Lock);
        delete worker;
        return false;
    }
    worker->Thread = reinterpret_cast<HANDLE>(thread);
    SetThreadPriority(worker->Thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(worker->Thread);
    state.Worker = worker;
    return true;
}

bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture)
{
    SpreadWorker* worker = state.Worker;
    if (worker == nullptr || k < 0 || k >= kSpreadSlots)
        return false;
    EnterCriticalSection(&worker->Lock);
    const bool ready = worker->Ready[k];
    if (ready) {
        picture = worker->Results[k];
        worker->Results[k] = PictureSlot();
        worker->Ready[k] = false;
    }
    LeaveCriticalSection(&worker->Lock);
    return ready;
}

void StopSpreadWorker(SceneWindowState& state)
{
    SpreadWorker* worker = state.Worker;
    if (worker == nullptr)
        return;
    state.Worker = nullptr;
    worker->Cancelled.store(true);
    WaitForSingleObject(worker->Thread, INFINITE);
    CloseHandle(worker->Thread);
    for (PictureSlot& result : worker->Results)
        ReleaseResult(result);
    if (worker->Palette != nullptr)
        DeleteObject(worker->Palette);
    DeleteCriticalSection(&worker->Lock);
    delete worker;
}
