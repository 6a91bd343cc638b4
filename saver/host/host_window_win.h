// The host window "WindowsScreenSaverClass": full screen or preview, the message loop, the filter
// in front of ScreenSaverProc and the close rules behind it.
#pragma once
#include <windows.h>

// Registers the class (of `instance`, the program's module), creates the host window (a child of
// `parent` in preview, full screen and topmost otherwise) and runs the message loop: the loop's
// exit code, or -1 when the window cannot be made. A full-screen run while another one is up brings
// that one to the front and returns 0. On Windows 9x the run asks for the password and confirms
// each close, and the AutoPlay query closes it.
int RunSaverWindow(HINSTANCE instance, HWND parent, bool onWin9xPlatform);
// The close rules, then the default handling: where ScreenSaverProc passes every message on.
LRESULT CALLBACK SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
