// The book's next spread, prepared off the window thread while the pause runs: one worker thread,
// started with the first spread and kept until the window goes, decodes each picture asked for
// into a slot of its own by the scene's one path (through the temporary bitmap file, made an opaque
// texture image) and posts kPreparedPictureMessage to the scene window; the window thread takes the
// pictures and uploads them (ReceivePreparedPictures). Stopping a spread cancels a decode in
// progress at its next row, waits until the worker is idle again and releases whatever it made that
// was not taken, so that a window destroyed in the middle leaks nothing.
//
// The thread lives as long as the window rather than one spread: under Wine each new thread that
// allocates gets an allocation arena of the Unix C library of its own, which is never given back,
// so a thread per spread made the saver's memory grow by an arena whenever the last one was still
// taken.
#include <windows.h>

#include <process.h>

#include <new>

#include "scene_picture_win.h"
#include "scene_pixel_format_win.h"
#include "scene_spread_win.h"

struct SpreadWorker {
    HANDLE Thread = nullptr;
    HANDLE JobReady = nullptr;  // auto-reset: a spread was asked for, or Quit was set
    HANDLE Idle = nullptr;      // manual-reset: set while the thread works on nothing
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Quit{false};
    bool Busy = false;          // window thread only: a spread was given and not yet stopped
    // What the thread reads; fixed before it starts.
    HWND Window = nullptr;
    char ShowPath[kPathSize] = {};
    char TempPath[kPathSize] = {};
    HPALETTE Palette = nullptr;   // the worker's own copy of the scene's palette
    ScenePictureSteps Steps;      // over the paths and palette above, cancelled with Cancelled
    // The spread asked for; written by the window thread only while the worker is idle.
    int32_t Offsets[kSpreadSlots] = {};
    // What the thread hands over, under the lock: a result is ready once made and until taken.
    CRITICAL_SECTION Lock;
    PictureSlot Results[kSpreadSlots];
    bool Ready[kSpreadSlots] = {};
};

namespace {

void PrepareSpread(SpreadWorker& worker)
{
    for (int k = 0; k < kSpreadSlots && !worker.Cancelled.load(); ++k) {
        if (worker.Offsets[k] <= 0)
            continue;
        PictureSlot prepared;
        PutPictureIntoSlot(worker.Steps, worker.Offsets[k], prepared);
        EnterCriticalSection(&worker.Lock);
        worker.Results[k] = prepared;
        worker.Ready[k] = true;
        LeaveCriticalSection(&worker.Lock);
        if (!worker.Cancelled.load())
            PostMessageA(worker.Window, kPreparedPictureMessage, WPARAM(k), 0);
    }
}

unsigned __stdcall RunSpreadWorker(void* argument)
{
    SpreadWorker& worker = *static_cast<SpreadWorker*>(argument);
    for (;;) {
        WaitForSingleObject(worker.JobReady, INFINITE);
        if (worker.Quit.load())
            break;
        PrepareSpread(worker);
        SetEvent(worker.Idle);
    }
    return 0;
}

void DestroyWorker(SpreadWorker* worker)
{
    if (worker->Palette != nullptr)
        DeleteObject(worker->Palette);
    if (worker->JobReady != nullptr)
        CloseHandle(worker->JobReady);
    if (worker->Idle != nullptr)
        CloseHandle(worker->Idle);
    DeleteCriticalSection(&worker->Lock);
    delete worker;
}

// The window's worker thread, idle; null when it cannot be made.
SpreadWorker* CreateWorker(const SceneWindowState& state)
{
    auto* worker = new (std::nothrow) SpreadWorker;
    if (worker == nullptr)
        return nullptr;
    InitializeCriticalSection(&worker->Lock);
    const SceneState& scene = state.Scene;
    worker->Window = state.Window;
    lstrcpynA(worker->ShowPath, scene.ShowFilePath, kPathSize);
    lstrcpynA(worker->TempPath, scene.TempBitmapPath, kPathSize);
    // The window thread realises the scene's palette; the worker selects a copy of its own.
    worker->Palette = CopyScenePalette(state.Palette);
    worker->Steps.ShowPath = worker->ShowPath;
    worker->Steps.TempPath = worker->TempPath;
    worker->Steps.TextureLimit = scene.TextureLimit;
    worker->Steps.Palette = worker->Palette;
    worker->Steps.Cancelled = &worker->Cancelled;
    worker->JobReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    worker->Idle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if ((state.Palette != nullptr && worker->Palette == nullptr) || worker->JobReady == nullptr ||
        worker->Idle == nullptr) {
        DestroyWorker(worker);
        return nullptr;
    }
    const uintptr_t thread =
        _beginthreadex(nullptr, 0, RunSpreadWorker, worker, CREATE_SUSPENDED, nullptr);
    if (thread == 0) {
        DestroyWorker(worker);
        return nullptr;
    }
    worker->Thread = reinterpret_cast<HANDLE>(thread);
    // The pause has nothing else to do; below normal, the worker leaves the window thread (the
    // banner, input) first call on the processor.
    SetThreadPriority(worker->Thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(worker->Thread);
    return worker;
}

}  // namespace

bool StartSpreadWorker(SceneWindowState& state, const int32_t (&offsets)[kSpreadSlots])
{
    StopSpreadWorker(state);
    if (state.Worker == nullptr)
        state.Worker = CreateWorker(state);
    SpreadWorker* worker = state.Worker;
    if (worker == nullptr)
        return false;   // the end of the pause loads the spread itself
    // The worker is idle: what it reads may change.
    for (int k = 0; k < kSpreadSlots; ++k)
        worker->Offsets[k] = offsets[k];
    worker->Cancelled.store(false);
    worker->Busy = true;
    ResetEvent(worker->Idle);
    SetEvent(worker->JobReady);
    return true;
}

bool TakeSpreadPicture(SceneWindowState& state, int k, PictureSlot& picture)
{
    SpreadWorker* worker = state.Worker;
    if (worker == nullptr || !worker->Busy || k < 0 || k >= kSpreadSlots)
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
    if (worker == nullptr || !worker->Busy)
        return;
    worker->Cancelled.store(true);
    WaitForSingleObject(worker->Idle, INFINITE);
    worker->Busy = false;
    // Idle, the worker touches nothing until the next spread is given. Its results have no
    // texture object yet: releasing them needs no current context.
    for (int k = 0; k < kSpreadSlots; ++k) {
        FreeSlotImage(worker->Results[k]);
        worker->Ready[k] = false;
    }
}

void EndSpreadWorker(SceneWindowState& state)
{
    StopSpreadWorker(state);
    SpreadWorker* worker = state.Worker;
    if (worker == nullptr)
        return;
    state.Worker = nullptr;
    worker->Quit.store(true);
    SetEvent(worker->JobReady);
    WaitForSingleObject(worker->Thread, INFINITE);
    CloseHandle(worker->Thread);
    DestroyWorker(worker);
}
