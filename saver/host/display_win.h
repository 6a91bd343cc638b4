// The monitors and their dots per inch, and the preview's awareness of them. The calls behind
// these exist only on newer Windows (monitors from Windows 98 and 2000 on, per-monitor DPI from
// Windows 8.1 and 10 on): each is looked up at run time, so that the program still starts where
// they are missing, and each answer has a fallback for that case.
#pragma once
#include <windows.h>

#include <vector>

#include "monitor_layout.h"

// The monitors in screen coordinates, in the platform's order; empty when it cannot list them.
std::vector<MonitorBox> ListMonitors();

// The primary monitor's dots per inch (its effective DPI where the platform says it per monitor,
// else the screen's); 96 when nothing says.
UINT PrimaryMonitorDpi();

// The base DPI at which fonts and sizes are meant: 100 % scaling.
constexpr UINT kBaseDpi = 96;

// While it lives, windows the thread makes get the DPI awareness of `parent` (the preview pane's
// window, whose program may be aware of DPI in another way than this one); afterwards the thread's
// own comes back. Does nothing where the platform has no such setting.
class ParentAwarenessScope {
public:
    explicit ParentAwarenessScope(HWND parent);
    ~ParentAwarenessScope();
    ParentAwarenessScope(const ParentAwarenessScope&) = delete;
    ParentAwarenessScope& operator=(const ParentAwarenessScope&) = delete;

private:
    void* previous_ = nullptr;  // the thread's DPI_AWARENESS_CONTEXT before, or none
};
