/*
 * Answers the monitor and DPI questions through user32 and shcore calls looked up by name at run
 * time, each with a fallback when the call is absent. ListMonitors hands AddMonitor a listing
 * record through the enumeration's LPARAM, and AddMonitor appends one box per monitor it can read.
 * PrimaryMonitorDpi prefers the primary monitor's effective DPI, then the screen's LOGPIXELSY,
 * then 96. ParentAwarenessScope swaps the thread's DPI awareness context for the parent's and puts
 * the earlier one back when it ends.
 */
#include "display_win.h"

#include "function_lookup_win.h"

namespace {

// Calls of user32 and shcore that older platforms lack, by their shapes. A DPI awareness context
// is a handle-like value; it is kept as a plain pointer here, whatever the headers' target says.
typedef BOOL(WINAPI* EnumMonitorsFunction)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
typedef BOOL(WINAPI* MonitorInfoFunction)(HMONITOR, LPMONITORINFO);
typedef HMONITOR(WINAPI* MonitorFromPointFunction)(POINT, DWORD);
typedef HRESULT(WINAPI* MonitorDpiFunction)(HMONITOR, int, UINT*, UINT*);
typedef void*(WINAPI* WindowAwarenessFunction)(HWND);
typedef void*(WINAPI* SetThreadAwarenessFunction)(void*);

const int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

template <typename Function>
Function User32Function(const char* name)
{
    // GetModuleHandleA takes no reference, so nothing needs freeing; a module that is not loaded
    // gives null and so a null function.
    return LookUpFunction<Function>(GetModuleHandleA("USER32.DLL"), name);
}

struct MonitorListing {
    MonitorInfoFunction Info = nullptr;
    std::vector<MonitorBox>* Monitors = nullptr;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MonitorListing& listing = *reinterpret_cast<MonitorListing*>(data);
    MONITORINFO info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    // A monitor whose information cannot be read is skipped, and enumeration goes on.
    if (listing.Info(monitor, &info)) {
        MonitorBox box;
        box.Area = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                    info.rcMonitor.bottom};
        box.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        listing.Monitors->push_back(box);
    }
    // Far more monitors than a run plays on are not listed.
    return listing.Monitors->size() < 64;
}

UINT ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    // With no screen DC, or a non-positive answer, the result falls back to kBaseDpi.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : kBaseDpi;
}

}  // namespace

std::vector<MonitorBox> ListMonitors()
{
    std::vector<MonitorBox> monitors;
    const auto enumerate = User32Function<EnumMonitorsFunction>("EnumDisplayMonitors");
    MonitorListing listing;
    listing.Info = User32Function<MonitorInfoFunction>("GetMonitorInfoA");
    listing.Monitors = &monitors;
    if (enumerate && listing.Info)
        enumerate(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&listing));
    return monitors;
}

UINT PrimaryMonitorDpi()
{
    const auto monitorFromPoint = User32Function<MonitorFromPointFunction>("MonitorFromPoint");
    // shcore is loaded only when MonitorFromPoint exists, since the per-monitor answer needs both.
    HMODULE shcore = monitorFromPoint ? LoadLibraryA("SHCORE.DLL") : nullptr;
    if (!shcore)
        return ScreenDpi();
    UINT dpi = 0;
    const auto monitorDpi = LookUpFunction<MonitorDpiFunction>(shcore, "GetDpiForMonitor");
    if (monitorDpi) {
        const POINT origin = {0, 0};  // the primary monitor's top-left corner
        UINT dpiY = 0;
        // Only the vertical figure is kept, as ScreenDpi keeps LOGPIXELSY; a failed call leaves 0,
        // which falls back to the screen's DPI.
        if (FAILED(monitorDpi(monitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi,
                              &dpi, &dpiY)))
            dpi = 0;
        else
            dpi = dpiY;
    }
    // dpi is already copied out, so nothing here needs shcore after this.
    FreeLibrary(shcore);
    return dpi > 0 ? dpi : ScreenDpi();
}

ParentAwarenessScope::ParentAwarenessScope(HWND parent)
{
    const auto windowAwareness =
        User32Function<WindowAwarenessFunction>("GetWindowDpiAwarenessContext");
    const auto setThreadAwareness =
        User32Function<SetThreadAwarenessFunction>("SetThreadDpiAwarenessContext");
    if (!windowAwareness || !setThreadAwareness || !parent)
        return;
    // A null context from the parent leaves previous_ null, so the destructor restores nothing.
    void* parentAwareness = windowAwareness(parent);
    if (parentAwareness)
        previous_ = setThreadAwareness(parentAwareness);
}

ParentAwarenessScope::~ParentAwarenessScope()
{
    if (!previous_)
        return;
    const auto setThreadAwareness =
        User32Function<SetThreadAwarenessFunction>("SetThreadDpiAwarenessContext");
    if (setThreadAwareness)
        setThreadAwareness(previous_);
}
