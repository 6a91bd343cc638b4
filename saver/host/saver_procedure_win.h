// ScreenSaverProc, exported by name: the saver's own work on the host window.
#pragma once
#include <windows.h>

extern "C" LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
