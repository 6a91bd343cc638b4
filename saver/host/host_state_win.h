// The host's process-wide state: one host window per process, one record per piece of the host.
#pragma once
#include <windows.h>

#include <cstdint>

#include "close_rules.h"

typedef HIMC(WINAPI* ImeAssociateFunction)(HWND, HIMC);
typedef BOOL(WINAPI* PasswordVerifierFunction)(HWND);

// Entry and host window.
struct HostState {
    HINSTANCE SaverInstance = nullptr;
    bool OnWin9xPlatform = false;
    HWND SaverWindow = nullptr;
    bool InPreview = false;
    int CloseGranted = 0;
    bool PasswordPromptOpen = false;
    uint32_t LastPromptTick = kNoPromptYet;
    POINT CursorAnchor = {0, 0};
    UINT AutoPlayQueryMsg = 0;
    HMODULE ImeModule = nullptr;
    ImeAssociateFunction ImeFunction = nullptr;
    HIMC SavedImeContext = nullptr;
};
extern HostState Host;

// The password verifier (Windows 9x).
struct PasswordState {
    HMODULE PasswordModule = nullptr;
    PasswordVerifierFunction PasswordVerifier = nullptr;
};
extern PasswordState Password;
