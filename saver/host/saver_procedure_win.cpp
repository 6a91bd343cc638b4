// ScreenSaverProc: the saver's own work on the host window. It creates the scene windows over the
// saver's area (one per monitor in a full-screen run, one in the preview pane), scrolls the banner
// along the bottom of the primary monitor, drops the scenes while the host window has no focus and
// brings them back a second after the focus returns.
#include <windows.h>

#include <string>

#include "saver_procedure_win.h"

#include "banner_step.h"
#include "data_folder_win.h"
#include "display_win.h"
#include "host_window_win.h"
#include "monitor_layout.h"
#include "scene_window_win.h"
#include "settings_key_win.h"
#include "show_file.h"

namespace {

// What the saver procedure keeps. The procedure is exported and runs in whatever window its host
// made, ours or another program's, whose user data is not ours: so the state cannot hang on the
// window. A process has at most one host window, and the banner's place is kept for the process.
// The host owns what there is once per run (the banner, the songs' scene); each scene window owns
// its own scene.
struct SaverProcedureState {
    RECT SaverRect = {0, 0, 0, 0};      // preview: the pane, which its one scene covers
    SaverLayout Layout;                 // full screen: the scenes and the banner strip
    char BannerText[kBannerTextSize + 1] = {};  // the show's banner; empty: no banner
    int BannerHeight = 0;               // the banner strip's height in pixels; 0 until measured
    int BannerSpan = 0;                 // strip width plus text width; 0 in preview (no scrolling)
    // The line's place left of the strip's right end; set to its start once per process, never
    // again.
    int BannerOffset = kBannerStartOffset;
    HFONT BannerFont = nullptr;         // the banner's font at the primary's DPI; null at 96 DPI
    bool EveryMonitor = true;           // the show plays on every monitor, not the primary alone
    // The scene windows, one per planned scene (the preview's in [0]); null while there is none.
    HWND SceneWindows[kMostScenes] = {};
    // Set while the scenes wait to be made again, a second after the focus came back.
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
const UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED, which older headers lack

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

int PlannedSceneCount()
{
    return Saver.ParentAtCreation ? 1 : int(Saver.Layout.Scenes.size());
}

// Scene `index` of the plan: the preview's covers the pane and starts as a lone scene does; a
// full-screen one lies over its monitor and starts where the host says.
HWND CreateSceneWindow(HWND host, int index)
{
    RECT area = Saver.SaverRect;
    SceneStart start;
    SceneStart* startGiven = nullptr;  // none: the preview's scene starts as a lone one
    if (!Saver.ParentAtCreation) {
        const ScenePlan& plan = Saver.Layout.Scenes[size_t(index)];
        SetRect(&area, plan.Area.Left, plan.Area.Top, plan.Area.Right, plan.Area.Bottom);
        start.ShowShare = plan.ShowShare;
        start.PlaysSongs = plan.PlaysSongs;
        start.Ordinal = plan.Ordinal;
        startGiven = &start;
    }
    return CreateWindowExA(0, kSceneWindowClass, "",
                           WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           area.left, area.top, area.right - area.left, area.bottom - area.top,
                           host, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(host, GWLP_HINSTANCE)),
                           startGiven);
}

// Makes every planned scene that is missing.
void CreateMissingScenes(HWND host)
{
    for (int i = 0; i < PlannedSceneCount(); ++i) {
        if (!Saver.SceneWindows[i])
            Saver.SceneWindows[i] = CreateSceneWindow(host, i);
    }
}

void DestroyScenes()
{
    for (HWND& scene : Saver.SceneWindows) {
        if (scene) {
            DestroyWindow(scene);
            scene = nullptr;
        }
    }
}

// Reads the banner and the title of the show file. The show is that of the module whose instance
// the host window has: the saver's, also when another program runs the exported procedure in a
// window of its own. The scene windows, made with the same instance, play the same show.
bool ReadShowBanner(HINSTANCE saver, std::string* title)
{
    char showFilePath[kPathSize];
    if (!FindShowFilePath(saver, showFilePath))
        return false;
    FileSource show(showFilePath);
    if (!show.IsOpen())
        return false;
    ReadBannerText(show, Saver.BannerText);
    *title = ShowTitleOf(ReadShowTexts(show).Title);
    return true;
}

// The banner's font: the screen's default one, drawn larger by the primary monitor's DPI over 96
// (at 96 DPI the default font itself).
void ChooseBannerFont()
{
    if (Saver.BannerFont)
        DeleteObject(Saver.BannerFont);
    Saver.BannerFont = nullptr;
    const UINT dpi = PrimaryMonitorDpi();
    if (dpi == kBaseDpi)
        return;
    LOGFONTA font;
    if (GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font) != sizeof font)
        return;
    font.lfHeight = MulDiv(font.lfHeight, int(dpi), int(kBaseDpi));
    font.lfWidth = MulDiv(font.lfWidth, int(dpi), int(kBaseDpi));
    Saver.BannerFont = CreateFontIndirectA(&font);
}

// Selects the banner's font into `dc` (when it has one of its own); the previous font, to put back.
HGDIOBJ SelectBannerFont(HDC dc)
{
    return Saver.BannerFont ? SelectObject(dc, Saver.BannerFont) : nullptr;
}

void RestoreFont(HDC dc, HGDIOBJ previous)
{
    if (previous)
        SelectObject(dc, previous);
}

// The banner line's height and width in its font.
RECT MeasureBanner()
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const HGDIOBJ previous = SelectBannerFont(dc);
    RECT measured = {0, 0, 0, 0};
    Saver.BannerHeight = DrawTextA(dc, Saver.BannerText, -1, &measured,
                                   DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP |
                                       DT_EXTERNALLEADING);
    RestoreFont(dc, previous);
    ReleaseDC(desktop, dc);
    return measured;
}

// The full-screen scenes, one per monitor (or the primary's alone), and the banner strip along the
// primary's bottom, all relative to the host window, which covers the virtual screen.
void PlanFullScreen(HWND host)
{
    RECT frame = {0, 0, 0, 0};
    GetWindowRect(host, &frame);
    int textWidth = 0;
    if (HasBanner())
        textWidth = MeasureBanner().right;
    Saver.Layout = PlanSaverLayout({frame.left, frame.top, frame.right, frame.bottom},
                                   ListMonitors(), GetSystemMetrics(SM_CXSCREEN),
                                   GetSystemMetrics(SM_CYSCREEN), Saver.BannerHeight,
                                   Saver.EveryMonitor);
    const ScreenBox& strip = Saver.Layout.BannerStrip;
    Saver.BannerSpan = HasBanner() && !strip.Empty() ? strip.Width() + textWidth : 0;
}

// One step of the banner, drawn into the host window over the primary's bottom strip.
void DrawBannerStep(HWND host)
{
    const ScreenBox& strip = Saver.Layout.BannerStrip;
    HDC dc = GetDC(host);
    const BannerStep step = NextBannerStep(Saver.BannerOffset, Saver.BannerSpan);
    Saver.BannerOffset = step.Offset;
    if (step.WipeStrip)
        PatBlt(dc, strip.Left, strip.Top, strip.Width(), strip.Height(), BLACKNESS);
    // The text repaints only its own rectangle: what the previous step drew past its new right end
    // is cleared here, or each step would leave a few columns of the last glyph behind.
    if (step.TrailRight > step.TrailLeft)
        PatBlt(dc, strip.Left + step.TrailLeft, strip.Top, step.TrailRight - step.TrailLeft,
               strip.Height(), BLACKNESS);
    const HGDIOBJ oldFont = SelectBannerFont(dc);
    const COLORREF oldText = SetTextColor(dc, RGB(255, 255, 255));
    const COLORREF oldBack = SetBkColor(dc, RGB(0, 0, 0));
    const int oldMode = SetBkMode(dc, OPAQUE);
    const int left = strip.Left + strip.Width() + Saver.BannerOffset;
    RECT line = {left, strip.Top, left, strip.Top};
    DrawTextA(dc, Saver.BannerText, -1, &line,
              DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING);
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    RestoreFont(dc, oldFont);
    ReleaseDC(host, dc);
}

// ---- handlers ---------------------------------------------------------------------------------

LRESULT OnCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Saver.ParentAtCreation = IsPreview(window);
    if (Saver.ParentAtCreation) {
        GetClientRect(GetParent(window), &Saver.SaverRect);
        SetScreenSaverActive(FALSE);
    }
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    RegisterSceneWindowClass(instance);
    std::string title;
    if (!ReadShowBanner(instance, &title))
        return -1;
    if (!Saver.ParentAtCreation) {
        Win32SettingsRegistry registry;
        Saver.EveryMonitor = ReadEveryMonitorSetting(registry, title) != 0;
        if (HasBanner())
            ChooseBannerFont();
        PlanFullScreen(window);
    }
    CreateMissingScenes(window);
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
    if (Saver.BannerFont)
        DeleteObject(Saver.BannerFont);
    Saver.BannerFont = nullptr;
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
    DestroyScenes();
    return SaverDefaultProc(window, message, wParam, lParam);
}

LRESULT OnTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == kBannerTimer && HasBanner()) {
        if (Saver.BannerSpan != 0)
            DrawBannerStep(window);
    } else {
        // Any other timer counts as the scene's retry: our host window sets only these two, and a
        // host of another program that sets timers of its own on its window gets a harmless retry
        // on each (timer 7 killed, missing scenes made).
        KillTimer(window, kSceneRetryTimer);
        Saver.SceneRetryTimer = 0;
        CreateMissingScenes(window);
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}

// The primary monitor's DPI changed (its scaling was set anew): the banner takes the new size and
// the scenes their new places. The host window keeps covering the virtual screen, whatever
// rectangle the message suggests.
LRESULT OnDpiChanged(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Saver.ParentAtCreation)
        return SaverDefaultProc(window, message, wParam, lParam);
    if (HasBanner())
        ChooseBannerFont();
    PlanFullScreen(window);
    for (int i = 0; i < kMostScenes; ++i) {
        if (!Saver.SceneWindows[i])
            continue;
        if (i >= PlannedSceneCount()) {
            DestroyWindow(Saver.SceneWindows[i]);
            Saver.SceneWindows[i] = nullptr;
            continue;
        }
        const ScreenBox& area = Saver.Layout.Scenes[size_t(i)].Area;
        MoveWindow(Saver.SceneWindows[i], area.Left, area.Top, area.Width(), area.Height(), TRUE);
    }
    // The old strip and whatever the scenes left uncovered: black again.
    InvalidateRect(window, nullptr, TRUE);
    return 0;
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
    case kDpiChangedMessage:
        return OnDpiChanged(window, message, wParam, lParam);
    default:
        return SaverDefaultProc(window, message, wParam, lParam);
    }
}
