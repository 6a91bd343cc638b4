// ScreenSaverProc: the saver's own work on the host window. It creates the scene window over the
// saver's area, scrolls the banner along the bottom of the screen, drops the scene while the host
// window has no focus and brings it back a second after the focus returns.
#include <windows.h>

#include "saver_procedure_win.h"

#include "close_rules.h"
#include "data_folder_win.h"
#include "host_state_win.h"
#include "host_window_win.h"
#include "scene_window_win.h"
#include "show_file.h"

namespace {

const UINT_PTR kBannerTimer = 55;
const UINT kBannerPeriodMs = 200;
const UINT_PTR kSceneRetryTimer = 7;
const UINT kSceneRetryMs = 1000;

bool HasBanner()
{
    return Host.BannerText[0] != '\0';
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
                           0, 0, Host.SaverRect.right, Host.SaverRect.bottom, host, nullptr,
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
    ReadBannerText(show, Host.BannerText);
    return true;
}

void MeasureBanner()
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    RECT measured = {0, 0, 0, 0};
    Host.BannerHeight = DrawTextA(dc, Host.BannerText, -1, &measured,
                                   DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP |
                                       DT_EXTERNALLEADING);
    Host.BannerSpan = Host.SaverRect.right + measured.right;
    Host.SaverRect.bottom -= Host.BannerHeight;
    ReleaseDC(desktop, dc);
}

void DrawBannerStep()
{
    HDC screen = GetDC(nullptr);
    const BannerStep step = NextBannerStep(Host.BannerOffset, Host.BannerSpan);
    Host.BannerOffset = step.Offset;
    if (step.WipeStrip)
        PatBlt(screen, 0, Host.SaverRect.bottom, Host.SaverRect.right, Host.BannerHeight, BLACKNESS);
    // The text repaints only its own rectangle: what the previous step drew past its new right end
    // is cleared here, or each step would leave a few columns of the last glyph behind.
    if (step.TrailRight > step.TrailLeft)
        PatBlt(screen, step.TrailLeft, Host.SaverRect.bottom, step.TrailRight - step.TrailLeft,
               Host.BannerHeight, BLACKNESS);
    const COLORREF oldText = SetTextColor(screen, RGB(255, 255, 255));
    const COLORREF oldBack = SetBkColor(screen, RGB(0, 0, 0));
    const int oldMode = SetBkMode(screen, OPAQUE);
    RECT line = {Host.SaverRect.right + Host.BannerOffset, Host.SaverRect.bottom,
                 Host.SaverRect.right + Host.BannerOffset, Host.SaverRect.bottom};
    DrawTextA(screen, Host.BannerText, -1, &line,
              DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING);
    SetBkMode(screen, oldMode);
    SetBkColor(screen, oldBack);
    SetTextColor(screen, oldText);
    ReleaseDC(nullptr, screen);
}

// ---- handlers ---------------------------------------------------------------------------------

LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host.ParentAtCreation = IsPreview(window);
    if (Host.ParentAtCreation) {
        GetClientRect(GetParent(window), &Host.SaverRect);
        SetScreenSaverActive(FALSE);
    } else {
        SetRect(&Host.SaverRect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    RegisterSceneWindowClass(instance);
    if (!ReadShowBanner(instance))
        return -1;
    if (HasBanner() && !Host.ParentAtCreation)
        MeasureBanner();
    Host.SceneWindow = CreateSceneWindow(window);
    if (HasBanner())
        SetTimer(window, kBannerTimer, kBannerPeriodMs, nullptr);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Host.ParentAtCreation)
        SetScreenSaverActive(TRUE);
    if (HasBanner())
        KillTimer(window, kBannerTimer);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnSetFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host.SceneRetryTimer = SetTimer(window, kSceneRetryTimer, kSceneRetryMs, nullptr);
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnKillFocus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Host.SceneRetryTimer != 0) {
        KillTimer(window, kSceneRetryTimer);
        Host.SceneRetryTimer = 0;
    }
    if (Host.SceneWindow) {
        DestroyWindow(Host.SceneWindow);
        Host.SceneWindow = nullptr;
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == kBannerTimer && HasBanner()) {
        if (Host.BannerSpan != 0)
            DrawBannerStep();
    } else {
        KillTimer(window, kSceneRetryTimer);
        Host.SceneRetryTimer = 0;
        if (!Host.SceneWindow)
            Host.SceneWindow = CreateSceneWindow(window);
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
