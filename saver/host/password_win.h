// The screen-saver password on Windows 9x: the verifier from "PASSWORD.CPL", the platform's
// screen-saver-running state, and the password change through "MPR.DLL".
#pragma once
#include <windows.h>

// Loads the verifier when "ScreenSaveUsePassword" asks for a password (Windows 9x only).
void LoadPasswordVerifier();
void UnloadPasswordVerifier();
// Tells the platform whether a saver runs (Windows 9x only).
void SetSystemSaverRunning(bool on);
// Mode A: the platform's password change dialog.
void ChangeSaverPassword(HWND owner);
