// ScreenSaverProc: the saver's own work on the host window. It creates the scene window over the
// saver's area, scrolls the banner along the bottom of the screen, drops the scene while the host
// window has no focus and brings it back a second after the focus returns.
#include <windows.h>

#include "saver_procedure_win.h"

#include "banner_step.h"
#include "data_folder_win.h"
#include "host_window_win.h"
#include "scene_window_win.h"
#include "show_file.h"

namespace {

// What the saver procedure keeps. The procedure is exported and runs in whatever window its host
// made, ours or another program's, whose user data is not ours: so the state cannot hang on the
// window. A process has at most one host window, and the banner's place is kept for the process.
struct SaverProcedureState {
    RECT SaverRect = {0, 0, 0, 0};      // the scene's area: the screen less the banner, or the pane
    char BannerText[kBannerTextSize + 1] = {};  // the show's banner; empty: no banner
    int BannerHeight = 0;               // the banner strip's height in pixels; 0 until measured
    int BannerSpan = 0;                 // screen width plus text width; 0 in preview (no scrolling)
    // The line's place left of the right edge; set to its start once per process, never again.
    int BannerOffset = kBannerStartOffset;
    HWND SceneWindow = nullptr;         // the scene window; null while there is none
    // Set while the scene waits to be made again, a second after the focus came back.
    UINT_PTR SceneRetryTimer = 0;
    // The host window had a parent at its creation. Kept, because a preview whose parent is being
    // destroyed may no longer see it at its own WM_DESTROY, and must still restore the activation.
    bool ParentAtCreation = false;
};

SaverProcedureState Saver;

const UINT_PTR kBannerTimer = 55;
const UINT kBannerPeriodMs = 200;
const UINT_PTR kSceneRetryTimer = 7;
const UINT kSceneRetryMs = 1000;

bool HasBanner()
{
    return Saver.BannerText[0] != '\0';
}

bool IsPreview(HWND window)
{
    return GetParent(window) != nullptr;
}

void SetScreenSaverActive(BOOL active)
{
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active, nullptr, SPIF_SENDCHANGE);
}

HWND CreateSceneWindow(HWND host)
{
    return CreateWindowExA(0, kSceneWindowClass, "",
                           WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, Saver.SaverRect.right, Saver.SaverRect.bottom, host, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(host, GWLP_HINSTANCE)),
                           nullptr);
}

// Reads the banner of the show file. The show is that of the module whose instance the host window
// has: the saver's, also when another program runs the exported procedure in a window of its own.
// The scene window, made with the same instance, plays the same show.
bool ReadShowBanner(HINSTANCE saver)
{
    char showFilePath[kPathSize];
    if (!FindShowFilePath(saver, showFilePath))
        return false;
    FileSource show(showFilePath);
    if (!show.IsOpen())
        return false;
    ReadBannerText(show, Saver.BannerText);
    return true;
}

void MeasureBanner()
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    RECT measured = {0, 0, 0, 0};
    Saver.BannerHeight = DrawTextA(dc, Saver.BannerText, -1, &measured,
                                   DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP |
                                       DT_EXTERNALLEADING);
    Saver.BannerSpan = Saver.SaverRect.right + measured.right;
    Saver.SaverRect.bottom -= Saver.BannerHeight;
    ReleaseDC(desktop, dc);
}

void DrawBannerStep()
{
    HDC screen = GetDC(nullptr);
    const BannerStep step = NextBannerStep(Saver.BannerOffset, Saver.BannerSpan);
    Saver.BannerOffset = step.Offset;
    if (step.WipeStrip)
        PatBlt(screen, 0, Saver.SaverRect.bottom, Saver.SaverRect.right, Saver.BannerHeight, BLACKNESS);
    // The text repaints only its own rectangle: what the previous step drew past its new right end
    // is cleared here, or each step would leave a few columns of the last glyph behind.
    if (step.TrailRight > step.TrailLeft)
        PatBlt(screen, step.TrailLeft, Saver.SaverRect.bottom, step.TrailRight - step.TrailLeft,
               Saver.BannerHeight, BLACKNESS);
    const COLORREF oldText = SetTextColor(screen, RGB(255, 255, 255));
    const COLORREF oldBack = SetBkColor(screen, RGB(0, 0, 0));
    const int oldMode = SetBkMode(screen, OPAQUE);
    RECT line = {Saver.SaverRect.right + Saver.BannerOffset, Saver.SaverRect.bottom,
                 Saver.SaverRect.right + Saver.BannerOffset, Saver.SaverRect.bottom};
    DrawTextA(screen, Saver.BannerText, -1, &line,
              DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING);
    SetBkMode(screen, oldMode);
    SetBkColor(screen, oldBack);
    SetTextColor(screen, oldText);
    ReleaseDC(nullptr, screen);
}

// ---- handlers ---------------------------------------------------------------------------------

LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Saver.ParentAtCreation = IsPreview(window);
    if (Saver.ParentAtCreation) {
        GetClientRect(GetParent(window), &Saver.SaverRect);
        SetScreenSaverActive(FALSE);
    } else {
        SetRect(&Saver.SaverRect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    RegisterSceneWindowClass(instance);
    if (!ReadShowBanner(instance))
        return -1;
    if (HasBanner() && !Saver.ParentAtCreation)
        MeasureBanner();
    Saver.SceneWindow = CreateSceneWindow(window);
    if (HasBanner())
        SetTimer(window, kBannerTimer, kBannerPeriodMs, nullptr);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Saver.ParentAtCreation)
        SetScreenSaverActive(TRUE);
    if (HasBanner())
        KillTimer(window, kBannerTimer);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnSetFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Saver.SceneRetryTimer = SetTimer(window, kSceneRetryTimer, kSceneRetryMs, nullptr);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Saver.SceneRetryTimer != 0) {
        KillTimer(window, kSceneRetryTimer);
        Saver.SceneRetryTimer = 0;
    }
    if (Saver.SceneWindow) {
        DestroyWindow(Saver.SceneWindow);
        Saver.SceneWindow = nullptr;
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == kBannerTimer && HasBanner()) {
        if (Saver.BannerSpan != 0)
            DrawBannerStep();
    } else {
        // Any other timer counts as the scene's retry: our host window sets only these two, and a
        // host of another program that sets timers of its own on its window gets a harmless retry
        // on each (timer 7 killed, a missing scene made).
        KillTimer(window, kSceneRetryTimer);
        Saver.SceneRetryTimer = 0;
        if (!Saver.SceneWindow)
            Saver.SceneWindow = CreateSceneWindow(window);
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}

}  // namespace

extern "C" LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window, message, wParam, lParam);
    case WM_DESTROY:
        return OnDestroy(window, message, wParam, lParam);
    case WM_SETFOCUS:
        return OnSetFocus(window, message, wParam, lParam);
    case WM_KILLFOCUS:
        return OnKillFocus(window, message, wParam, lParam);
    case WM_TIMER:
        return OnTimer(window, message, wParam, lParam);
    default:
        return SaverDefaultProc(window, message, wParam, lParam);
    }
}
