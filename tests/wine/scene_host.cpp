// The scene's test host: a window of its own with the scene window as its child, as the saver
// procedure makes it. It runs under the saver's name ("<SaverName>.exe" beside "<SaverName>.dat"),
// because the scene finds its show through the module of its window's instance: here the host's.
//
//   <Name>.exe [--size WxH] [--tick N:FILE]... [--pause N:FILE]... [--timeout MS]
//   <Name>.exe [--size WxH] --cycles N [--while-preparing]
//   <Name>.exe [--size WxH] --bench SECONDS
//   <Name>.exe [--size WxH] --watch-show-file [--tick N:FILE]...
//   <Name>.exe [--size WxH] [--lose-tick N] [--drop-notices] [--tick N:FILE]... [--pause N:FILE]...
//   <Name>.exe --decode-cancelled
//
// --tick N:FILE   draws the scene as it stands before the N-th animation tick (1 = as created) and
//                 writes the frame to FILE (binary PPM, top row first)
// --pause N:FILE  the same before the N-th end of a pause (the spread shown during that pause)
// --cycles N      creates and destroys the scene N times after two warm-up cycles and reports what
//                 the process holds before and after, and which texture names outlived the scene;
//                 with --while-preparing each scene is destroyed while the book prepares its next
//                 spread
// --bench S       runs the scene for S seconds and reports CPU time, ticks, the longest message
//                 the window thread handled (overall and across each end of a pause: the longest a
//                 posted message waits), the peak working set and which slots have a picture; then
//                 what the first photograph waits for: the times from the process's creation to
//                 the host's start, to the scene's creation, its end and the end of its first paint
//                 (startup_*_ms), the texture limit, and one first picture's steps timed alone
//                 with the scene's own code at that limit (step_*_ms: decode through the
//                 temporary file, stretch to the texture image, a rendering context's creation,
//                 upload)
// --watch-show-file  reports whether the scene still held its show file open at the moment its
//                 creation had made the rendering context (show_file_open_at_context=0 or 1)
// --lose-tick N   the N-th message of the animation timer never reaches the scene, and the timer
//                 is killed with it: no tick comes again unless the scene starts its timer anew
//                 (ticks_lost=1; later ticks are numbered on from N)
// --drop-notices  at the first end of a pause that waits for pictures, every notice of a prepared
//                 picture is kept from the scene until that pause is over (notices_dropped=K)
// --decode-cancelled  decodes the show's first picture through the temporary file with its
//                 cancellation already asked for, then without (cancelled_picture, file_untouched,
//                 decoded_picture: 0 or 1)
//
// A run with frames to write also reports, as it ends, what its queue holds (queue_waiting and
// queue_new, GetQueueStatus's two words) and how long ago it last took a timer message
// (ms_since_timer_message, -1 for never): a run whose ticks stopped shows where they stopped.
//
// Frames are read back from the scene window's back buffer through a context of the host's own:
// under Wine an OpenGL child window is not composited onto the screen, so a screen copy shows
// nothing of it. Reports are "name=value" lines on standard output. The exit code is 0 when the
// scene window was created and every frame asked for was written, 1 otherwise.
#include <windows.h>

#include <GL/gl.h>
#include <psapi.h>
#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_loader_win.h"
#include "committed_memory_win.h"
#include "data_folder_win.h"
#include "scene_picture_win.h"
#include "scene_pixel_format_win.h"
#include "scene_spread_win.h"
#include "scene_window_win.h"
#include "show_file.h"

namespace {

const char kHostClass[] = "KvSceneHost";

struct Capture {
    unsigned Timer;   // kAnimationTimer or kPauseTimer
    unsigned Number;  // before the Number-th message of that timer
    std::string File;
    bool Done = false;
};

// What one run of the host has asked for and seen. One variable for the process: the scene
// window's watching procedure adds to it, and that window's GWLP_USERDATA is the scene's own, so
// the procedure has no pointer of its own to be handed; a process makes one run.
struct HostRun {
    int Width = 640;
    int Height = 480;
    std::vector<Capture> Captures;
    DWORD TimeoutMs = 20000;
    unsigned AnimationTicks = 0;   // animation timer messages seen
    unsigned PauseEnds = 0;        // pause timer messages seen
    unsigned PauseEndsWaiting = 0; // ... after which the book waited for its next spread
    bool Paused = false;
    double PausedSince = 0;
    double PausedMs = 0;           // time spent in pauses (bench)
    bool CaptureFailed = false;
    double LastTimerMs = 0;        // when the pump last took a timer message from the queue
    HWND Host = nullptr;
    HWND Scene = nullptr;
    // Messages kept from the scene, as if lost.
    unsigned LoseTick = 0;         // the animation tick to lose; 0: none
    unsigned TicksLost = 0;
    bool DropNotices = false;
    unsigned NoticesDropped = 0;
    unsigned DroppingInPause = 0;  // the pause (PauseEnds) whose notices are kept back; 0: none yet
    // Startup (bench), in NowMs: the scene's creation began and ended, its first paint ended.
    double CreateBeginMs = 0;
    double CreateEndMs = 0;
    double FirstPaintEndMs = 0;
};
HostRun Run;

// The scene window being created, for the show-file watch (set on its WM_CREATE).
HWND volatile WatchedScene = nullptr;

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// One end of a pause in the bench: when the pause timer's message came, and when the animation
// ran again (0 while it has not).
struct PauseEnd {
    double StartMs;
    double RestartMs;
};
std::vector<PauseEnd> PauseEnds;

// Keeps the time the book spends in pauses; the animation may start again in any message.
void NotePauseState(HWND scene)
{
    const SceneWindowState* state = SceneWindowStateOf(scene);
    const bool paused = state != nullptr && state->Scene.AnimationTimerId == 0;
    if (paused && !Run.Paused)
        Run.PausedSince = NowMs();
    if (!paused && Run.Paused) {
        Run.PausedMs += NowMs() - Run.PausedSince;
        if (!PauseEnds.empty() && PauseEnds.back().RestartMs == 0)
            PauseEnds.back().RestartMs = NowMs();
    }
    Run.Paused = paused;
}

bool AllCapturesDone()
{
    for (const Capture& capture : Run.Captures) {
        if (!capture.Done)
            return false;
    }
    return true;
}

// The frame the scene drew last, read from its back buffer (the swap copies it, llvmpipe keeps it).
bool WriteFrame(HWND scene, const std::string& file)
{
    RECT client = {};
    GetClientRect(scene, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    HDC dc = GetDC(scene);
    HGLRC reader = wglCreateContext(dc);
    bool ok = reader != nullptr && wglMakeCurrent(dc, reader);
    if (ok) {
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ok = glGetError() == GL_NO_ERROR;
        wglMakeCurrent(nullptr, nullptr);
    }
    if (reader != nullptr)
        wglDeleteContext(reader);
    ReleaseDC(scene, dc);
    if (!ok)
        return false;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int row = height - 1; row >= 0; --row)
        std::fwrite(pixels.data() + size_t(row) * size_t(width) * 3, 1, size_t(width) * 3, out);
    return std::fclose(out) == 0;
}

void TakeCaptures(HWND scene, unsigned timer, unsigned number)
{
    for (Capture& capture : Run.Captures) {
        if (capture.Done || capture.Timer != timer || capture.Number != number)
            continue;
        RedrawWindow(scene, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (!WriteFrame(scene, capture.File))
            Run.CaptureFailed = true;
        capture.Done = true;
        std::printf("captured=%s\n", capture.File.c_str());
    }
}

// Watches the scene's messages on their way in: captures before a tick changes the scene, and keeps
// the time the book spends in pauses.
// True when the message is to be lost on its way to the scene (--lose-tick, --drop-notices).
bool LoseMessage(HWND window, UINT message, WPARAM wParam)
{
    if (message == WM_TIMER && wParam == kAnimationTimer && Run.LoseTick != 0 &&
        Run.TicksLost == 0 && Run.AnimationTicks + 1 == Run.LoseTick) {
        KillTimer(window, kAnimationTimer);
        ++Run.TicksLost;
        return true;
    }
    const SceneWindowState* state = SceneWindowStateOf(window);
    if (message != kPreparedPictureMessage || !Run.DropNotices || state == nullptr)
        return false;
    if (state->Scene.Next.PauseOver && Run.DroppingInPause == 0)
        Run.DroppingInPause = Run.PauseEnds;
    if (!state->Scene.Next.PauseOver || Run.DroppingInPause != Run.PauseEnds)
        return false;
    ++Run.NoticesDropped;
    return true;
}

LRESULT CALLBACK WatchSceneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        WatchedScene = window;
        Run.CreateBeginMs = NowMs();
        const LRESULT created = SceneWindowProc(window, message, wParam, lParam);
        Run.CreateEndMs = NowMs();
        return created;
    }
    if (message == WM_PAINT && Run.FirstPaintEndMs == 0) {
        const LRESULT result = SceneWindowProc(window, message, wParam, lParam);
        Run.FirstPaintEndMs = NowMs();
        return result;
    }
    if (LoseMessage(window, message, wParam))
        return 0;
    if (message == WM_TIMER && wParam != kWatchTimer) {
        const unsigned timer = unsigned(wParam);
        const unsigned number = timer == kAnimationTimer ? ++Run.AnimationTicks : ++Run.PauseEnds;
        TakeCaptures(window, timer, number);
        if (timer == kPauseTimer)
            PauseEnds.push_back({NowMs(), 0});
        const LRESULT result = SceneWindowProc(window, message, wParam, lParam);
        const SceneWindowState* state = SceneWindowStateOf(window);
        if (timer == kPauseTimer && state != nullptr && state->Scene.Next.PauseOver)
            ++Run.PauseEndsWaiting;
        NotePauseState(window);
        if (!Run.Captures.empty() && AllCapturesDone())
            PostMessageA(Run.Host, WM_CLOSE, 0, 0);
        return result;
    }
    const LRESULT result = SceneWindowProc(window, message, wParam, lParam);
    if (message != WM_NCDESTROY)
        NotePauseState(window);
    return result;
}

// The bench's view of the window thread: how long each message it handled took. A message posted
// to the window waits at most as long as the message being handled when it arrives; timing the
// handling costs nothing that a probe thread's own messages would add to the process's CPU time.
struct Handling {
    double StartMs;
    double EndMs;
};
std::vector<Handling> LongHandlings;   // those over 1 ms
bool TimeHandlings = false;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClasses(HINSTANCE instance)
{
    WNDCLASSA host = {};
    host.lpfnWndProc = HostProc;
    host.hInstance = instance;
    host.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    host.lpszClassName = kHostClass;
    RegisterClassA(&host);

    // The saver's own class, with a procedure that watches the scene's messages on their way in.
    WNDCLASSA scene = SceneWindowClass(instance);
    scene.lpfnWndProc = WatchSceneProc;
    RegisterClassA(&scene);
}

HWND CreateScene(HINSTANCE instance)
{
    return CreateWindowExA(0, kSceneWindowClass, "",
                           WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, Run.Width, Run.Height, Run.Host, nullptr, instance, nullptr);
}

std::string TempBitmapName(const char* prefix)
{
    char dir[MAX_PATH] = {}, name[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, prefix, 1234, name);
    return name;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ReportTempFiles(const char* moment)
{
    std::printf("temp_sss_%s=%d\ntemp_ssp_%s=%d\n", moment, Exists(TempBitmapName("SSS")) ? 1 : 0,
                moment, Exists(TempBitmapName("SSP")) ? 1 : 0);
}

// Handles messages for the given time. The time is looked at after every message: when frames
// take longer than the animation period a tick is always waiting, and the queue never runs dry.
// The queue is looked at before each wait, and the wait returns for any message already waiting:
// a timer message that a peek saw without taking (a paint outranks it) is no longer new, a wait
// for new messages alone never wakes for it, and since the timer is not armed again until its
// message is taken, the scene would get no tick again.
void PumpFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    MSG message;
    for (;;) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            const double began = TimeHandlings ? NowMs() : 0;
            if (message.message == WM_TIMER)
                Run.LastTimerMs = NowMs();
            DispatchMessageA(&message);
            if (TimeHandlings && NowMs() - began > 1)
                LongHandlings.push_back({began, NowMs()});
            if (GetTickCount() - start >= milliseconds)
                return;
        }
        const DWORD passed = GetTickCount() - start;
        if (passed >= milliseconds)
            return;
        MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds - passed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// The show-file watch: a thread that waits for the scene's creation to make its rendering context
// and at that moment tries to open the show file with no sharing, which fails while any handle to
// the file is open.
struct ShowFileWatch {
    HANDLE Thread = nullptr;
    volatile LONG Stop = 0;
    int OpenAtContext = -1;   // -1: the moment was not seen
};
ShowFileWatch Watch;

DWORD WINAPI WatchShowFile(void*)
{
    while (Watch.Stop == 0) {
        HWND scene = WatchedScene;
        const SceneWindowState* state = scene != nullptr ? SceneWindowStateOf(scene) : nullptr;
        if (state != nullptr && *static_cast<const volatile HGLRC*>(&state->RenderingContext)) {
            HANDLE file = CreateFileA(state->Scene.ShowFilePath, GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            Watch.OpenAtContext = file == INVALID_HANDLE_VALUE ? 1 : 0;
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            return 0;
        }
        SwitchToThread();
    }
    return 0;
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& time) {
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The Windows side's committed memory, not PagefileUsage (see committed_memory_win.h).
size_t CommittedBytes()
{
    return size_t(SumCommitted(GetCurrentProcess()));
}

// The GDI objects the process holds, counted in the handle table the system shares with the
// process (the process environment block's GdiSharedHandleTable): GetGuiResources answers 0 under
// Wine. An entry names a live object of this process when its handle (its index, and its unique
// word above) is one that GetObjectType knows. -1 when the table cannot be read: only the 64-bit
// layout (24-byte entries, the unique word at byte 12) is read.
long CountGdiObjects()
{
    if (sizeof(void*) != 8)
        return -1;
    using QueryProcess = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic = {};
    if (query == nullptr ||
        query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0)
        return -1;
    const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
    const unsigned char* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
    MEMORY_BASIC_INFORMATION region = {};
    if (table == nullptr || VirtualQuery(table, &region, sizeof(region)) == 0 ||
        region.State != MEM_COMMIT)
        return -1;
    const size_t entrySize = 24;
    const size_t readable = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize - table;
    const size_t entries = readable / entrySize < 0x10000 ? readable / entrySize : 0x10000;
    long count = 0;
    for (size_t index = 0; index < entries; ++index) {
        WORD unique = 0;
        std::memcpy(&unique, table + index * entrySize + 12, sizeof(unique));
        if (unique != 0 && GetObjectType(reinterpret_cast<HGDIOBJ>(uintptr_t(index | (DWORD(unique) << 16)))) != 0)
            ++count;
    }
    return count;
}

BOOL CALLBACK CountChildWindow(HWND, LPARAM counter)
{
    ++*reinterpret_cast<long*>(counter);
    return TRUE;
}

BOOL CALLBACK CountThreadWindow(HWND window, LPARAM counter)
{
    ++*reinterpret_cast<long*>(counter);
    EnumChildWindows(window, CountChildWindow, counter);
    return TRUE;
}

// The windows of the host's thread, with every child of theirs: what a scene window leaves behind
// it when its destruction misses one (GetGuiResources answers 0 under Wine).
long CountThreadWindows()
{
    long count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountThreadWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// What a scene window holds that its destruction must release.
struct HeldObjects {
    std::vector<HGDIOBJ> Bitmaps;
    std::vector<GLuint> TextureNames;
    HGDIOBJ Palette = nullptr;
    HGLRC Context = nullptr;
};

HeldObjects HeldBy(HWND scene)
{
    HeldObjects held;
    if (const SceneWindowState* state = SceneWindowStateOf(scene)) {
        auto hold = [&held](const PictureSlot& slot) {
            if (slot.TextureBitmap != nullptr)
                held.Bitmaps.push_back(static_cast<HGDIOBJ>(slot.TextureBitmap));
            if (slot.TextureName != 0)
                held.TextureNames.push_back(slot.TextureName);
        };
        for (const PictureSlot& slot : state->Scene.Slots)
            hold(slot);
        for (const PictureSlot& slot : state->Scene.Next.Slots)
            hold(slot);
        held.Palette = state->Palette;
        held.Context = state->RenderingContext;
    }
    return held;
}

// Texture names outlive their context while another context shares them: a context of the host's
// own, sharing the scene's names from before its destruction, tells afterwards which of them
// still name a texture. It is made current on a hidden window with the scene's pixel format.
class TextureWitness {
public:
    explicit TextureWitness(HINSTANCE instance)
    {
        window_ = CreateWindowExA(0, kHostClass, "witness", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  instance, nullptr);
        dc_ = window_ != nullptr ? GetDC(window_) : nullptr;
        if (dc_ != nullptr)
            SetScenePixelFormat(dc_);
    }
    ~TextureWitness()
    {
        if (dc_ != nullptr)
            ReleaseDC(window_, dc_);
        if (window_ != nullptr)
            DestroyWindow(window_);
    }
    // A context sharing the names of `scene`'s context; null when sharing is refused.
    HGLRC Share(HGLRC scene)
    {
        HGLRC witness = dc_ != nullptr ? wglCreateContext(dc_) : nullptr;
        if (witness != nullptr && (scene == nullptr || !wglShareLists(scene, witness))) {
            wglDeleteContext(witness);
            witness = nullptr;
        }
        return witness;
    }
    // How many of the names still name a texture; the witness context is deleted.
    int StillTextures(HGLRC witness, const std::vector<GLuint>& names)
    {
        int alive = 0;
        if (wglMakeCurrent(dc_, witness)) {
            for (GLuint name : names)
                alive += glIsTexture(name) ? 1 : 0;
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(witness);
        return alive;
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// Handles messages until the scene prepares its next spread (a worker runs), at most 5 s.
bool PumpUntilPreparing(HWND scene)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 5000) {
        const SceneWindowState* state = SceneWindowStateOf(scene);
        if (state != nullptr && state->Worker != nullptr)
            return true;
        PumpFor(5);
    }
    return false;
}

// Creates and destroys the scene; after `warmUp` cycles the process's holdings are compared, and
// its committed memory also from half-way on. With `whilePreparing` each scene is destroyed while
// its worker prepares the next spread.
int RunCycles(HINSTANCE instance, int cycles, bool whilePreparing)
{
    const int warmUp = 2;
    TextureWitness witness(instance);
    size_t committedBefore = 0, committedHalf = 0;
    long gdiBefore = 0, windowsBefore = 0;
    int created = 0, bitmapsHeld = 0, stillAlive = 0, namesHeld = 0, namesLeft = 0;
    int namesWitnessed = 0, destroyedWhilePreparing = 0, tempFileAfterCreation = 0;
    for (int cycle = 0; cycle < warmUp + cycles; ++cycle) {
        if (cycle == warmUp) {
            committedBefore = CommittedBytes();
            gdiBefore = CountGdiObjects();
            windowsBefore = CountThreadWindows();
        }
        if (cycle == warmUp + cycles / 2)
            committedHalf = CommittedBytes();
        HWND scene = CreateScene(instance);
        if (scene == nullptr)
            continue;
        ++created;
        tempFileAfterCreation += Exists(TempBitmapName("SSS")) || Exists(TempBitmapName("SSP")) ? 1 : 0;
        if (whilePreparing)
            destroyedWhilePreparing += PumpUntilPreparing(scene) ? 1 : 0;
        else
            PumpFor(150);
        const HeldObjects held = HeldBy(scene);
        bitmapsHeld += int(held.Bitmaps.size());
        namesHeld += int(held.TextureNames.size());
        HGLRC shared = witness.Share(held.Context);
        DestroyWindow(scene);
        // Checked before anything new is made, so no handle can have been handed out again.
        for (HGDIOBJ bitmap : held.Bitmaps)
            stillAlive += GetObjectType(bitmap) != 0 ? 1 : 0;
        if (held.Palette != nullptr)
            stillAlive += GetObjectType(held.Palette) != 0 ? 1 : 0;
        if (shared != nullptr) {
            namesWitnessed += int(held.TextureNames.size());
            namesLeft += witness.StillTextures(shared, held.TextureNames);
        }
    }
    std::printf("cycles_created=%d\ntexture_bitmaps_held=%d\nobjects_left_alive=%d\n", created,
                bitmapsHeld, stillAlive);
    std::printf("texture_names_held=%d\ntexture_names_witnessed=%d\ntexture_names_left=%d\n",
                namesHeld, namesWitnessed, namesLeft);
    std::printf("destroyed_while_preparing=%d\ntemp_file_after_creation=%d\n",
                destroyedWhilePreparing, tempFileAfterCreation);
    std::printf("gdi_objects_before=%ld\ngdi_objects_after=%ld\n", gdiBefore, CountGdiObjects());
    std::printf("windows_before=%ld\nwindows_after=%ld\n", windowsBefore, CountThreadWindows());
    std::printf("committed_before=%zu\ncommitted_half=%zu\ncommitted_after=%zu\n", committedBefore,
                committedHalf, CommittedBytes());
    return created == warmUp + cycles ? 0 : 1;
}

// The longest message the window thread handled, overall and around each end of a pause (from
// its timer message to the animation's restart, widened by 100 ms on each side).
void ReportLongestHandling(double endMs)
{
    double longest = 0, longestAtPauseEnd = 0;
    for (const Handling& handling : LongHandlings) {
        const double took = handling.EndMs - handling.StartMs;
        longest = took > longest ? took : longest;
        for (const PauseEnd& end : PauseEnds) {
            const double restart = end.RestartMs != 0 ? end.RestartMs : endMs;
            if (handling.StartMs <= restart + 100 && handling.EndMs >= end.StartMs - 100 &&
                took > longestAtPauseEnd)
                longestAtPauseEnd = took;
        }
    }
    std::printf("longest_unanswered_ms=%.1f\npause_ends_timed=%zu\n"
                "longest_unanswered_at_pause_end_ms=%.1f\n",
                longest, PauseEnds.size(), longestAtPauseEnd);
}

int RunBench(double seconds)
{
    const double cpuStart = ProcessCpuSeconds();
    const double start = NowMs();
    const unsigned ticksStart = Run.AnimationTicks;
    Run.PausedMs = 0;
    if (Run.Paused)
        Run.PausedSince = start;
    PauseEnds.clear();
    TimeHandlings = true;
    PumpFor(DWORD(seconds * 1000));
    TimeHandlings = false;
    const double end = NowMs();
    const double elapsed = end - start;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    double paused = Run.PausedMs;
    if (Run.Paused)
        paused += end - Run.PausedSince;
    const SceneWindowState* state = SceneWindowStateOf(Run.Scene);
    const double period = state != nullptr && state->Scene.Header.SlowTicks != 0 ? 1200 : 25;
    const double animatedMs = elapsed > paused ? elapsed - paused : 0;
    const unsigned ticks = Run.AnimationTicks - ticksStart;
    const double due = animatedMs / period;
    std::printf("elapsed_ms=%.0f\npaused_ms=%.0f\nticks_delivered=%u\nticks_due=%.0f\n", elapsed,
                paused, ticks, due);
    std::printf("cpu_seconds=%.2f\ncpu_per_animated_second=%.3f\nticks_delivered_per_due=%.3f\n",
                cpu, animatedMs > 0 ? cpu / (animatedMs / 1000) : 0.0, due > 0 ? ticks / due : 0.0);
    ReportLongestHandling(end);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    std::printf("peak_working_set_mb=%.1f\n", double(counters.PeakWorkingSetSize) / (1 << 20));
    // One digit per slot: 1 when the slot has a picture to show.
    std::string filled;
    for (int slot = 0; slot < kSlotCount; ++slot)
        filled += state != nullptr && SlotFilled(state->Scene.Slots[slot]) ? '1' : '0';
    std::printf("slots_filled=%s\n", filled.c_str());
    return 0;
}

// Milliseconds from the process's creation (as the system keeps it) to the NowMs time `ms`.
double SinceProcessCreation(double ms)
{
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    const double nowMs = NowMs();
    auto ticks = [](const FILETIME& time) {
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    return (ticks(now) - ticks(created)) / 1e4 - (nowMs - ms);
}

// What the first photograph waits for: the startup's moments, and one first picture's steps, each
// timed alone with the scene's own code at its texture limit (after the bench, which they would
// disturb).
void ReportFirstPictureSteps(HINSTANCE instance, double mainMs)
{
    std::printf("startup_host_main_ms=%.0f\nstartup_scene_create_begin_ms=%.0f\n"
                "startup_scene_create_end_ms=%.0f\nstartup_first_paint_end_ms=%.0f\n",
                SinceProcessCreation(mainMs), SinceProcessCreation(Run.CreateBeginMs),
                SinceProcessCreation(Run.CreateEndMs), SinceProcessCreation(Run.FirstPaintEndMs));
    const SceneWindowState* state = SceneWindowStateOf(Run.Scene);
    if (state == nullptr)
        return;
    std::printf("texture_limit=%d\n", int(state->Scene.TextureLimit));
    FileSource show(state->Scene.ShowFilePath);
    if (!show.IsOpen())
        return;
    const int32_t offset = ReadJpegOffset(show, ReadShowContents(show).PictureTableOffset, 0);
    const std::string temp = TempBitmapName("KVT");
    PictureSlot slot;
    double t = NowMs();
    DecodeScenePicture(state->Scene.ShowFilePath, temp.c_str(), state->Scene.TextureLimit, offset,
                       nullptr, slot);
    DeleteFileA(temp.c_str());
    std::printf("step_decode_ms=%.1f\n", NowMs() - t);
    t = NowMs();
    MakeSlotTextureImage(Run.Scene, slot, nullptr);
    std::printf("step_stretch_ms=%.1f\ntexture_side=%d\n", NowMs() - t, int(slot.TextureSide));
    HWND window = CreateWindowExA(0, kHostClass, "steps", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  instance, nullptr);
    HDC dc = GetDC(window);
    SetScenePixelFormat(dc);
    t = NowMs();
    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);
    std::printf("step_context_ms=%.1f\n", NowMs() - t);
    if (slot.Texels != nullptr) {
        GLuint name = 0;
        t = NowMs();
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, slot.TextureSide, slot.TextureSide, 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, slot.Texels);
        glFinish();
        std::printf("step_upload_ms=%.1f\n", NowMs() - t);
        glDeleteTextures(1, &name);
    }
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    if (slot.TextureBitmap != nullptr)
        DeleteObject(static_cast<HGDIOBJ>(slot.TextureBitmap));
    if (slot.Picture != nullptr)
        FreeGlobalPicture(slot.Picture);
}

// The show's first picture decoded with a cancellation asked for before it starts, then without.
// A temporary file of the host's own name stands where the decode writes; it must stay untouched.
int RunCancelledDecode(HINSTANCE instance)
{
    char showPath[kPathSize] = {};
    if (!FindShowFilePath(instance, showPath))
        return 1;
    FileSource show(showPath);
    if (!show.IsOpen())
        return 1;
    const int32_t offset = ReadJpegOffset(show, ReadShowContents(show).PictureTableOffset, 0);
    const std::string temp = TempBitmapName("KVC");
    const char marker[] = "untouched";
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, marker, sizeof(marker), &written, nullptr);
    CloseHandle(file);

    std::atomic<bool> cancelled{true};
    PictureSlot slot;
    DecodeScenePicture(showPath, temp.c_str(), 1024, offset, &cancelled, slot);
    std::printf("cancelled_picture=%d\n", slot.Picture != nullptr ? 1 : 0);
    FreeGlobalPicture(slot.Picture);
    char content[sizeof(marker)] = {};
    DWORD read = 0;
    file = CreateFileA(temp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool untouched = file != INVALID_HANDLE_VALUE &&
                           ReadFile(file, content, sizeof(content), &read, nullptr) &&
                           read == sizeof(marker) && std::memcmp(content, marker, read) == 0 &&
                           GetFileSize(file, nullptr) == sizeof(marker);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    std::printf("file_untouched=%d\n", untouched ? 1 : 0);

    cancelled = false;
    PictureSlot decoded;
    DecodeScenePicture(showPath, temp.c_str(), 1024, offset, &cancelled, decoded);
    std::printf("decoded_picture=%d\n", decoded.Picture != nullptr ? 1 : 0);
    FreeGlobalPicture(decoded.Picture);
    DeleteFileA(temp.c_str());
    return 0;
}

bool ParseCapture(const char* text, unsigned timer)
{
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr)
        return false;
    Capture capture;
    capture.Timer = timer;
    capture.Number = unsigned(std::strtoul(text, nullptr, 10));
    capture.File = colon + 1;
    if (capture.Number == 0 || capture.File.empty())
        return false;
    Run.Captures.push_back(capture);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int cycles = 0;
    double benchSeconds = 0;
    bool watchShowFile = false;
    bool destroyWhilePreparing = false;
    bool cancelledDecode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--drop-notices" || option == "--decode-cancelled") {
            (option == "--drop-notices" ? Run.DropNotices : cancelledDecode) = true;
            continue;
        }
        if (option == "--watch-show-file" || option == "--while-preparing") {
            (option == "--watch-show-file" ? watchShowFile : destroyWhilePreparing) = true;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (option == "--size")
            ok = std::sscanf(value, "%dx%d", &Run.Width, &Run.Height) == 2;
        else if (option == "--tick")
            ok = ParseCapture(value, kAnimationTimer);
        else if (option == "--pause")
            ok = ParseCapture(value, kPauseTimer);
        else if (option == "--timeout")
            Run.TimeoutMs = DWORD(std::strtoul(value, nullptr, 10));
        else if (option == "--cycles")
            cycles = std::atoi(value);
        else if (option == "--bench")
            benchSeconds = std::atof(value);
        else if (option == "--lose-tick")
            ok = (Run.LoseTick = unsigned(std::strtoul(value, nullptr, 10))) != 0;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "scene host: bad option %s %s\n", option.c_str(), value);
            return 2;
        }
        ++i;
    }

    const double mainMs = NowMs();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (cancelledDecode)
        return RunCancelledDecode(instance);
    RegisterClasses(instance);
    RECT frame = {0, 0, Run.Width, Run.Height};
    AdjustWindowRect(&frame, WS_POPUP, FALSE);
    Run.Host = CreateWindowExA(0, kHostClass, "scene host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
    if (Run.Host == nullptr)
        return 1;
    if (cycles > 0) {
        const int result = RunCycles(instance, cycles, destroyWhilePreparing);
        DestroyWindow(Run.Host);
        return result;
    }

    if (watchShowFile)
        Watch.Thread = CreateThread(nullptr, 0, WatchShowFile, nullptr, 0, nullptr);
    Run.Scene = CreateScene(instance);
    std::printf("created=%d\n", Run.Scene != nullptr ? 1 : 0);
    if (Watch.Thread != nullptr) {
        InterlockedExchange(&Watch.Stop, 1);
        WaitForSingleObject(Watch.Thread, INFINITE);
        CloseHandle(Watch.Thread);
        std::printf("show_file_open_at_context=%d\n", Watch.OpenAtContext);
    }
    ReportTempFiles("after_create");
    if (Run.Scene == nullptr) {
        DestroyWindow(Run.Host);
        return 1;
    }
    if (const SceneWindowState* state = SceneWindowStateOf(Run.Scene))
        std::printf("orbit_tilt=%u\n", state->Scene.OrbitTilt);
    // The jukebox's hidden song list, a child of the scene window.
    std::printf("song_list=%d\n", FindWindowExA(Run.Scene, nullptr, "LISTBOX", "For Songs") ? 1 : 0);
    std::fflush(stdout);

    int result = 0;
    if (benchSeconds > 0) {
        result = RunBench(benchSeconds);
        ReportFirstPictureSteps(instance, mainMs);
    } else {
        const DWORD start = GetTickCount();
        while (!AllCapturesDone() && GetTickCount() - start < Run.TimeoutMs)
            PumpFor(50);
        if (!AllCapturesDone() || Run.CaptureFailed)
            result = 1;
        // What the queue holds as the run ends, as GetQueueStatus answers: the kinds of message
        // waiting (its high word), and those among them that came since the thread last looked
        // (its low word). A run that timed out with a timer message waiting that is not new has a
        // tick that no wait for new messages wakes for.
        const DWORD queue = GetQueueStatus(QS_ALLINPUT);
        std::printf("queue_waiting=0x%04lx\nqueue_new=0x%04lx\n", queue >> 16, queue & 0xFFFF);
        std::printf("ms_since_timer_message=%.0f\n", Run.LastTimerMs > 0 ? NowMs() - Run.LastTimerMs : -1.0);
    }
    std::printf("animation_ticks=%u\npause_ends=%u\npause_ends_waiting=%u\n", Run.AnimationTicks,
                Run.PauseEnds, Run.PauseEndsWaiting);
    if (Run.LoseTick != 0 || Run.DropNotices)
        std::printf("ticks_lost=%u\nnotices_dropped=%u\n", Run.TicksLost, Run.NoticesDropped);
    DestroyWindow(Run.Host);
    ReportTempFiles("at_exit");
    return result;
}
