// The program entry: the command-line tail, the mode and its exit code, inside one fault frame.
#include <windows.h>

#include "host_window_win.h"
#include "mode_selection.h"
#include "password_win.h"
#include "settings_dialog_win.h"
#include "settings_resources.h"

namespace {

// A 32-bit handle value from the command line as a window handle (sign-extended, as the platform
// widens handles on 64-bit Windows).
HWND WindowFromValue(uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}

const char* StepCharacter(const char* text)
{
    return CharNextA(text);
}

bool IsWin9xPlatform()
{
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// A valid window, or the foreground window in its place.
HWND OwnerOrForeground(uint32_t value)
{
    HWND owner = WindowFromValue(value);
    if (!owner || !IsWindow(owner))
        owner = GetForegroundWindow();
    return owner;
}

int ShowSettingsDialog(HINSTANCE saver, HWND owner)
{
    return static_cast<int>(DialogBoxParamA(saver, MAKEINTRESOURCEA(IDD_SETTINGS), owner,
                                            ScreenSaverConfigureDialog, 0));
}

int RunMode(HINSTANCE saver, bool onWin9xPlatform, const char* tail)
{
    const ModeChoice choice = SelectSaverMode(tail, onWin9xPlatform);
    switch (choice.Mode) {
    case SaverMode::ConfigureNoOwner:
        return ShowSettingsDialog(saver, nullptr);
    case SaverMode::Configure:
        return ShowSettingsDialog(saver, OwnerOrForeground(choice.Window));
    case SaverMode::Run:
        return RunSaverWindow(saver, nullptr, onWin9xPlatform);
    case SaverMode::Preview: {
        HWND parent = WindowFromValue(choice.Window);
        if (!parent || !IsWindow(parent))
            return -1;
        return RunSaverWindow(saver, parent, onWin9xPlatform);
    }
    case SaverMode::ChangePassword:
        ChangeSaverPassword(OwnerOrForeground(choice.Window));
        return 0;
    case SaverMode::Invalid:
        break;
    }
    return -1;
}

// The fault frame. A fault anywhere in the mode reaches the process's unhandled-exception filter;
// ours gives the platform's screen-saver-running state back (Windows 9x) and then lets the
// platform's own filter report the fault the usual way, which ends the process. The platform calls
// the filter with the fault alone, so what it needs is kept here, once per process.
struct FaultFrame {
    LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
    bool OnWin9xPlatform = false;
};

FaultFrame Fault;

LONG WINAPI SaverFaultFilter(EXCEPTION_POINTERS* fault)
{
    if (Fault.OnWin9xPlatform)
        SetSystemSaverRunning(false);
    if (Fault.PreviousFilter)
        return Fault.PreviousFilter(fault);
    return EXCEPTION_CONTINUE_SEARCH;
}

int SaverMain(HINSTANCE instance, const char* tail)
{
    const bool onWin9xPlatform = IsWin9xPlatform();
    Fault.OnWin9xPlatform = onWin9xPlatform;
    Fault.PreviousFilter = SetUnhandledExceptionFilter(SaverFaultFilter);
    const int result = RunMode(instance, onWin9xPlatform, tail);
    SetUnhandledExceptionFilter(Fault.PreviousFilter);
    return result;
}

[[noreturn]] void SaverEntry()
{
    const char* tail = SkipProgramName(GetCommandLineA(), StepCharacter);
    ExitProcess(static_cast<UINT>(SaverMain(GetModuleHandleA(nullptr), tail)));
}

}  // namespace

// The start-up code's arguments are not used: SaverEntry reads the command line itself.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    SaverEntry();
}
