// The screen-saver password on Windows 9x: the verifier from "PASSWORD.CPL", the platform's
// screen-saver-running state, and the password change through "MPR.DLL".
#pragma once
#include <windows.h>

typedef BOOL(WINAPI* PasswordVerifierFunction)(HWND);

// "PASSWORD.CPL" and its VerifyScreenSavePwd while the saver asks for a password; both null when
// it does not.
struct PasswordVerifier {
    HMODULE Module = nullptr;
    PasswordVerifierFunction Verify = nullptr;
};

// Loads the verifier when "ScreenSaveUsePassword" asks for a password, and then tells the platform
// that a saver runs. None on other platforms than Windows 9x.
PasswordVerifier LoadPasswordVerifier(bool onWin9xPlatform);
// Releases the verifier, if any, and tells the platform that the saver no longer runs.
void UnloadPasswordVerifier(PasswordVerifier& verifier);
// Tells the platform whether a saver runs. Windows 9x only: the caller checks the platform.
void SetSystemSaverRunning(bool on);
// Mode A: the platform's password change dialog.
void ChangeSaverPassword(HWND owner);
