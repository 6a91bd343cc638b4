// The screen-saver password on Windows 9x: the verifier from "PASSWORD.CPL", the platform's
// screen-saver-running state, and the password change through "MPR.DLL".
#include <windows.h>

#include "function_lookup_win.h"
#include "password_win.h"

#include "little_endian.h"

namespace {

typedef DWORD(WINAPI* PasswordChangeFunction)(LPCSTR provider, HWND owner, DWORD reserved1,
                                              DWORD reserved2);

// "ScreenSaveUsePassword": its first four bytes, little-endian, whatever its type; a value that
// does not fit in four bytes, or none, means no password.
bool PasswordRequired(HKEY desktop)
{
    BYTE value[4] = {0, 0, 0, 0};
    DWORD size = sizeof(value);
    if (RegQueryValueExA(desktop, "ScreenSaveUsePassword", nullptr, nullptr, value, &size) != ERROR_SUCCESS)
        return false;
    return GetU32(value) != 0;
}

}  // namespace

void SetSystemSaverRunning(bool on)
{
    UINT previous = 0;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, on ? 1 : 0, &previous, 0);
}

PasswordVerifier LoadPasswordVerifier(bool onWin9xPlatform)
{
    PasswordVerifier verifier;
    if (!onWin9xPlatform)
        return verifier;
    HKEY desktop = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &desktop) != ERROR_SUCCESS)
        return verifier;
    if (PasswordRequired(desktop)) {
        verifier.Module = LoadLibraryA("PASSWORD.CPL");
        if (verifier.Module) {
            verifier.Verify =
                LookUpFunction<PasswordVerifierFunction>(verifier.Module, "VerifyScreenSavePwd");
            if (verifier.Verify)
                SetSystemSaverRunning(true);
            else
                UnloadPasswordVerifier(verifier);
        }
    }
    RegCloseKey(desktop);
    return verifier;
}

void UnloadPasswordVerifier(PasswordVerifier& verifier)
{
    // Only Windows 9x ever loads the module.
    if (!verifier.Module)
        return;
    FreeLibrary(verifier.Module);
    verifier.Module = nullptr;
    if (verifier.Verify) {
        verifier.Verify = nullptr;
        SetSystemSaverRunning(false);
    }
}

void ChangeSaverPassword(HWND owner)
{
    HMODULE module = LoadLibraryA("MPR.DLL");
    if (!module)
        return;
    PasswordChangeFunction change =
        LookUpFunction<PasswordChangeFunction>(module, "PwdChangePasswordA");
    if (change)
        change("SCRSAVE", owner, 0, 0);
    FreeLibrary(module);
}
