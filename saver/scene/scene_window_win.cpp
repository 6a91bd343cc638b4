// SceneWindowProc: the OpenGL child window in which the slideshow is drawn. Creation reads the show
// file, decodes the first pictures, sets up the pixel format, palette and rendering context, builds
// the display lists and starts the animation; destruction releases all of it. The rendering context
// is current only inside one message at a time.
#include <windows.h>

#include <GL/gl.h>

#include <memory>
#include <new>
#include <string>

#include "animation.h"
#include "data_folder_win.h"
#include "face_extent.h"
#include "jukebox_win.h"
#include "picture_order.h"
#include "scene_paint_win.h"
#include "scene_pixel_format_win.h"
#include "scene_platform_win.h"
#include "scene_spread_win.h"
#include "scene_watch.h"
#include "scene_window_win.h"
#include "show_file.h"
#include "temp_bitmap_path.h"
#include "texture_side.h"

namespace {

// TempBitmapPath: the temporary folder's name for the prefix and the unique number (1234 for the
// run's first scene), or, when
// the system gives no such name, the fixed name in the Windows folder.
void ChooseTempBitmapPath(HWND window, unsigned uniqueNumber, char (&path)[kPathSize])
{
    RECT client = {};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    char tempDir[kPathSize] = {};
    const DWORD length = GetTempPathA(kPathSize, tempDir);
    if (length > 0 && length < kPathSize &&
        GetTempFileNameA(tempDir, TempBitmapPrefix(width), uniqueNumber, path) == uniqueNumber)
        return;
    char windowsDir[kPathSize] = {};
    const UINT windowsLength = GetWindowsDirectoryA(windowsDir, kPathSize);
    if (windowsLength == 0 || windowsLength >= kPathSize)
        windowsDir[0] = '\0';
    FallbackTempBitmapPath(windowsDir, width, path, uniqueNumber);
}

// The show of the module whose instance the window has, the one that registered its class: the
// saver's, whose procedure read the banner from the same show. Null when there is none.
std::unique_ptr<FileSource> OpenSceneShow(HWND window, SceneState& scene)
{
    const HINSTANCE saver = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    if (!FindShowFilePath(saver, scene.ShowFilePath))
        return nullptr;
    std::unique_ptr<FileSource> show(new (std::nothrow) FileSource(scene.ShowFilePath));
    if (!show || !show->IsOpen())
        return nullptr;
    return show;
}

// The show's settings, the book's picture order from where the scene starts, and the songs when
// the host gave them to this scene.
void ReadSceneShow(SceneWindowState& state, ScenePlatform& platform, ByteSource& show,
                   const SceneStart& start)
{
    SceneState& scene = state.Scene;
    const ShowContents contents = ReadShowContents(show);
    ApplyShowHeader(scene, contents.Header);
    state.PictureTableOffset = contents.PictureTableOffset;
    BuildPictureOrder(scene, platform);
    StartShowAt(scene, start.ShowShare);
    // Songs play in a full-screen run only; the jukebox tells the run from the preview.
    if (start.PlaysSongs)
        StartSceneMusic(state.Window, scene.ShowFilePath, contents.Title.c_str(), &scene.SongDevice);
}

// The pixel format and palette first: each first picture becomes its texture image as soon as it
// is decoded, so that no decoded picture waits for the others. No texture has more texels across
// than a face of the show ever covers pixels in this window; the context's own limit is known once
// it exists.
void LoadWindowFirstPictures(SceneWindowState& state, ScenePlatform& platform)
{
    state.Dc = GetDC(state.Window);
    SetScenePixelFormat(state.Dc);
    state.Palette = CreateScenePalette(state.Dc);
    RECT client = {};
    GetClientRect(state.Window, &client);
    state.Scene.TextureLimit = FaceTextureLimit(state.Scene.Header, client.right - client.left,
                                                client.bottom - client.top);
    LoadFirstPictures(state.Scene, platform);
}

// The rendering context, made current with the palette realised; the first pictures' images made
// again where the context takes less than the window's limit.
void CreateSceneContext(SceneWindowState& state, ScenePlatform& platform)
{
    state.RenderingContext = wglCreateContext(state.Dc);
    if (state.Palette != nullptr) {
        SelectPalette(state.Dc, state.Palette, FALSE);
        RealizePalette(state.Dc);
    }
    wglMakeCurrent(state.Dc, state.RenderingContext);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    state.Scene.TextureLimit = ContextTextureLimit(state.Scene.TextureLimit, maxTextureSize);
    RemakeLargeTextureImages(state.Scene, platform);
}

// With the context current: the first textures and the display lists; then the animation starts,
// and the watch, without which a timer message or a worker's notice that never came would stop
// the show.
void StartScene(SceneWindowState& state, ScenePlatform& platform)
{
    SceneState& scene = state.Scene;
    UploadSlotTextures(scene, platform, 0, FirstSlotCount(scene));
    platform.BeginListBinds();
    BuildSceneLists(scene, platform);
    platform.ReleaseContext();
    platform.SetTextureState();
    StartAnimation(scene, platform);
    StartSceneWatch(platform);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTA& creation)
{
    SceneStart start;
    if (creation.lpCreateParams != nullptr)
        start = *static_cast<const SceneStart*>(creation.lpCreateParams);
    auto* state = new (std::nothrow) SceneWindowState;
    if (state == nullptr)
        return -1;
    state->Window = window;
    ResetAnimation(state->Scene, GetTickCount());
    // The show file stays open only until the first pictures are loaded.
    std::unique_ptr<FileSource> show = OpenSceneShow(window, state->Scene);
    if (!show) {
        delete state;
        return -1;
    }
    state->ShowFile = show.get();
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));

    Win32ScenePlatform platform(*state);
    ReadSceneShow(*state, platform, *show, start);
    ChooseTempBitmapPath(window, TempUniqueNumber(start.Ordinal), state->Scene.TempBitmapPath);
    LoadWindowFirstPictures(*state, platform);
    state->ShowFile = nullptr;
    show.reset();
    CreateSceneContext(*state, platform);
    StartScene(*state, platform);
    return 0;
}

LRESULT OnSize(SceneWindowState& state, int width, int height)
{
    Win32ScenePlatform platform(state);
    platform.MakeContextCurrent();
    SetSceneProjection(width, height);
    platform.ReleaseContext();
    InvalidateRect(state.Window, nullptr, TRUE);
    return 0;
}

LRESULT RealizeScenePalette(SceneWindowState& state)
{
    HPALETTE palette = state.Palette;
    HDC dc = GetDC(state.Window);
    HPALETTE previous = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
    const UINT realised = palette != nullptr ? RealizePalette(dc) : 0;
    wglMakeCurrent(dc, state.RenderingContext);
    wglMakeCurrent(nullptr, nullptr);
    if (previous != nullptr)
        SelectPalette(dc, previous, TRUE);
    ReleaseDC(state.Window, dc);
    if (realised != 0 && realised != GDI_ERROR) {
        InvalidateRect(state.Window, nullptr, TRUE);
        return LRESULT(realised);
    }
    return 0;
}

// Songs, timers, the next spread's worker (stopped and waited for before anything it uses goes),
// the pictures and textures (with the context current), the context and the palette.
void OnDestroy(SceneWindowState& state)
{
    SceneState& scene = state.Scene;
    Win32ScenePlatform platform(state);
    EndSceneMusic(state.Window, &scene.SongDevice);
    StopSceneTimers(scene, platform);
    StopSceneWatch(platform);
    platform.MakeContextCurrent();
    EmptySlots(scene, platform);
    DeleteSpareTextures(state);
    platform.ReleaseContext();
    EndSpreadWorker(state);   // idle now: its spread was stopped with the slots
    if (state.RenderingContext != nullptr)
        wglDeleteContext(state.RenderingContext);
    state.RenderingContext = nullptr;
    if (state.Palette != nullptr)
        DeleteObject(state.Palette);
    state.Palette = nullptr;
}

}  // namespace

WNDCLASSA SceneWindowClass(HINSTANCE instance)
{
    WNDCLASSA sceneClass = {};
    sceneClass.lpfnWndProc = SceneWindowProc;
    sceneClass.hInstance = instance;
    sceneClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));     // IDI_APPLICATION
    sceneClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    sceneClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    sceneClass.lpszClassName = kSceneWindowClass;
    return sceneClass;
}

void RegisterSceneWindowClass(HINSTANCE instance)
{
    const WNDCLASSA sceneClass = SceneWindowClass(instance);
    RegisterClassA(&sceneClass);
}

SceneWindowState* SceneWindowStateOf(HWND window)
{
    return reinterpret_cast<SceneWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return OnCreate(window, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
    SceneWindowState* state = SceneWindowStateOf(window);
    if (state == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_SIZE:
        return OnSize(*state, LOWORD(lParam), HIWORD(lParam));
    case WM_PAINT:
        PaintScene(*state);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER: {
        Win32ScenePlatform platform(*state);
        OnSceneTimerMessage(state->Scene, platform, unsigned(wParam));
        return 0;
    }
    case WM_QUERYNEWPALETTE:
        return RealizeScenePalette(*state);
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) == window)
            break;
        return RealizeScenePalette(*state);
    case kPreparedPictureMessage: {
        Win32ScenePlatform platform(*state);
        ReceivePreparedPictures(state->Scene, platform);
        return 0;
    }
    case MM_MCINOTIFY:
        OnSceneSongNotice(window, wParam, &state->Scene.SongDevice);
        return 0;
    case WM_DESTROY:
        OnDestroy(*state);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete state;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
