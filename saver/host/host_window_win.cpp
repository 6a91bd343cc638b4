// The host window "WindowsScreenSaverClass": full screen or preview, the message loop, the filter
// in front of ScreenSaverProc and the close rules behind it.
#include <windows.h>

#include "host_window_win.h"

#include <cstdint>

#include "close_rules.h"
#include "display_win.h"
#include "function_lookup_win.h"
#include "password_win.h"
#include "saver_procedure_win.h"

namespace {

typedef HIMC(WINAPI* ImeAssociateFunction)(HWND, HIMC);

// What the host window and its close rules keep. SaverDefaultProc needs it too, and the exported
// ScreenSaverProc calls that procedure also in a window that another program made, whose user data
// is not ours: so the state cannot hang on the window. A process runs at most one host window.
struct HostWindowState {
    bool OnWin9xPlatform = false;       // Windows 95/98/ME: passwords, close confirmation, autoplay
    bool InPreview = false;             // a child of the preview pane: no close rules, cursor shown
    // Set once the run may close: input and paints go to the default handling, timers are dropped.
    bool CloseGranted = false;
    bool PasswordPromptOpen = false;    // the password prompt is up: the close rules wait for it
    // When the last prompt ended: a close request right after it is ignored.
    uint32_t LastPromptTick = kNoPromptYet;
    POINT CursorAnchor = {0, 0};        // where mouse travel is measured from
    UINT AutoPlayQueryMsg = 0;          // "QueryCancelAutoPlay" (Windows 9x), which closes; else 0
    HMODULE ImeModule = nullptr;        // "IMM32.DLL", only when the process had it loaded already
    ImeAssociateFunction ImeFunction = nullptr;  // its ImmAssociateContext
    HIMC SavedImeContext = nullptr;     // the host window's input context, given back at its end
    PasswordVerifier Password;          // Windows 9x, full screen, when a password is asked for
};

HostWindowState HostWindow;

const char kHostClass[] = "WindowsScreenSaverClass";
const char kFullScreenTitle[] = "Screen Saver";
const char kPreviewTitle[] = "Preview";
const UINT kPromptRequest = WM_APP;

void PostClose(HWND window)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
}

CursorPoint ToCursorPoint(POINT p)
{
    return {p.x, p.y};
}

// ---- HostWindowProc handlers ----------------------------------------------------------------

LRESULT OnHostCreate(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The input method is detached only when the process has it loaded already.
    HostWindow.ImeModule = GetModuleHandleA("IMM32.DLL");
    if (HostWindow.ImeModule) {
        HostWindow.ImeFunction =
            LookUpFunction<ImeAssociateFunction>(HostWindow.ImeModule, "ImmAssociateContext");
        if (HostWindow.ImeFunction)
            HostWindow.SavedImeContext = HostWindow.ImeFunction(window, nullptr);
    }
    GetCursorPos(&HostWindow.CursorAnchor);
    if (!HostWindow.InPreview)
        SetCursor(nullptr);
    return ScreenSaverProc(window, message, wParam, lParam);
}

LRESULT OnHostDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostWindow.ImeModule && HostWindow.ImeFunction && HostWindow.SavedImeContext)
        HostWindow.ImeFunction(window, HostWindow.SavedImeContext);
    PostQuitMessage(0);
    return ScreenSaverProc(window, message, wParam, lParam);
}

LRESULT OnHostPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostWindow.CloseGranted)
        return DefWindowProcA(window, message, wParam, lParam);
    if (!HostWindow.InPreview)
        SetCursor(nullptr);
    return ScreenSaverProc(window, message, wParam, lParam);
}

// Help requests in a preview belong to the display control panel that owns the parent.
LRESULT OnHostHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!HostWindow.InPreview)
        return ScreenSaverProc(window, message, wParam, lParam);
    HWND parent = GetParent(window);
    if (parent && IsWindow(parent)) {
        const WPARAM forParent = reinterpret_cast<WPARAM>(parent);
        // WM_HELP carries a pointer, and such messages cannot be posted: it is sent instead, with
        // a time limit so that a hung parent cannot stop the preview.
        if (!PostMessageA(parent, message, forParent, lParam)) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(parent, message, forParent, lParam, SMTO_ABORTIFHUNG, 1000, &ignored);
        }
    }
    return 1;
}

LRESULT OnHostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostWindow.CloseGranted)
        return DefWindowProcA(window, message, wParam, lParam);
    return ScreenSaverProc(window, message, wParam, lParam);
}

LRESULT OnHostSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!HostWindow.InPreview && (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_SCREENSAVE))
        return 0;
    return ScreenSaverProc(window, message, wParam, lParam);
}

LRESULT OnHostTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostWindow.CloseGranted)
        return 0;
    // The rest of the time slice goes to any other ready thread (the scene's picture worker, other
    // programs) before each timer's work, so that the full-screen run never crowds them out.
    Sleep(0);
    return ScreenSaverProc(window, message, wParam, lParam);
}

// ---- SaverDefaultProc: the close rules ------------------------------------------------------

void OnMouseTravel(HWND window)
{
    POINT now;
    if (!GetCursorPos(&now))
        return;
    if (MouseTravelCloses(ToCursorPoint(HostWindow.CursorAnchor), ToCursorPoint(now))) {
        PostClose(window);
        HostWindow.CursorAnchor = now;
    }
}

// Applies the rule of one message. Returns true with `result` set when the message is answered
// here; false when it goes on to the default handling.
bool ApplyCloseRule(HWND window, UINT message, WPARAM wParam, LRESULT* result)
{
    switch (message) {
    case WM_ACTIVATEAPP:
        if (wParam == 0)
            PostClose(window);
        return false;
    case WM_SHOWWINDOW:
        if (wParam != 0)
            SetCursor(nullptr);
        return false;
    case WM_POWER:
        if (wParam == PWR_CRITICALRESUME)
            PostClose(window);
        return false;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        *result = 1;
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_POWERBROADCAST:
        PostClose(window);
        return false;
    case WM_MOUSEMOVE:
        OnMouseTravel(window);
        return false;
    default:
        return false;
    }
}

LRESULT DefaultHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HostWindow.AutoPlayQueryMsg != 0 && message == HostWindow.AutoPlayQueryMsg) {
        PostClose(window);
        return HostWindow.Password.Verify ? 1 : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Windows 9x: asks the password verifier, when there is one, whether the run may close.
bool ConfirmClose(HWND window)
{
    if (HostWindow.PasswordPromptOpen || HostWindow.CloseGranted)
        return false;
    if (!HostWindow.Password.Verify) {
        HostWindow.CloseGranted = true;
        return true;
    }
    if (CloseRequestTooSoon(GetTickCount(), HostWindow.LastPromptTick))
        return false;
    HostWindow.PasswordPromptOpen = true;
    // The host window has two timers, the banner's and the scene's retry, and each may have one
    // message pending; a peek removes one message, so two peeks drop both before the prompt.
    MSG pending;
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    HostWindow.CloseGranted = SendMessageA(window, kPromptRequest, 0, 0) != 0;
    HostWindow.PasswordPromptOpen = false;
    if (!HostWindow.CloseGranted)
        SetCursor(nullptr);
    HostWindow.LastPromptTick = GetTickCount();
    return HostWindow.CloseGranted;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnHostCreate(window, message, wParam, lParam);
    case WM_DESTROY:
        return OnHostDestroy(window, message, wParam, lParam);
    case WM_SETTEXT:
        return 0;
    case WM_PAINT:
        return OnHostPaint(window, message, wParam, lParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return OnHostHelp(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return OnHostInput(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        return OnHostSysCommand(window, message, wParam, lParam);
    case WM_TIMER:
        return OnHostTimer(window, message, wParam, lParam);
    default:
        return ScreenSaverProc(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!HostWindow.InPreview && !HostWindow.CloseGranted) {
        if (message == WM_CLOSE) {
            if (HostWindow.OnWin9xPlatform && !ConfirmClose(window)) {
                GetCursorPos(&HostWindow.CursorAnchor);
                return 0;
            }
        } else if (message == kPromptRequest && HostWindow.OnWin9xPlatform) {
            if (!HostWindow.Password.Verify)
                return 1;
            return HostWindow.Password.Verify(window);
        } else if (!HostWindow.PasswordPromptOpen) {
            LRESULT result = 0;
            if (ApplyCloseRule(window, message, wParam, &result))
                return result;
        }
    }
    return DefaultHandling(window, message, wParam, lParam);
}

int RunSaverWindow(HINSTANCE instance, HWND parent, bool onWin9xPlatform)
{
    HostWindow.OnWin9xPlatform = onWin9xPlatform;
    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = instance;
    // No icon: the host window has no caption and no task-bar button to show one. (The program's
    // only icon group is "SSAVERICON" of the settings dialog; resource 100 is the warranty text.)
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kHostClass;

    RECT area = {0, 0, 0, 0};
    if (parent) {
        GetClientRect(parent, &area);
        HostWindow.InPreview = true;
    } else {
        HDC screen = GetDC(nullptr);
        GetClipBox(screen, &area);
        ReleaseDC(nullptr, screen);
        HWND running = FindWindowA(kHostClass, kFullScreenTitle);
        if (running && IsWindow(running)) {
            SetForegroundWindow(running);
            return 0;
        }
        HostWindow.Password = LoadPasswordVerifier(onWin9xPlatform);
    }

    HostWindow.AutoPlayQueryMsg = onWin9xPlatform ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0;

    HWND saverWindow = nullptr;
    if (RegisterClassA(&windowClass)) {
        if (parent) {
            // The pane belongs to the display settings, whose awareness of DPI the preview shares.
            ParentAwarenessScope parentAwareness(parent);
            saverWindow = CreateWindowExA(0, kHostClass, kPreviewTitle,
                                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                          area.right - area.left, area.bottom - area.top, parent,
                                          nullptr, instance, nullptr);
        } else {
            saverWindow = CreateWindowExA(WS_EX_TOPMOST, kHostClass, kFullScreenTitle,
                                          WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                          area.left, area.top, area.right - area.left,
                                          area.bottom - area.top, nullptr, nullptr, instance,
                                          nullptr);
        }
    }

    // No window means no run: the exit code says so (-1) instead of the loop's 0.
    int result = -1;
    if (saverWindow) {
        if (!parent)
            SetForegroundWindow(saverWindow);
        MSG message;
        ZeroMemory(&message, sizeof(message));
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        result = static_cast<int>(message.wParam);
    }
    UnloadPasswordVerifier(HostWindow.Password);
    return result;
}
