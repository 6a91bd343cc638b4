// The host's process-wide state. A process runs one mode with at most one host window, so the
// entry, the host window, the password and the saver procedure keep what they share in one record,
// Host, in sections by the file that sets it.
#pragma once
#include <windows.h>

#include <cstdint>

#include "banner_step.h"
#include "close_rules.h"
#include "show_file.h"

typedef HIMC(WINAPI* ImeAssociateFunction)(HWND, HIMC);
typedef BOOL(WINAPI* PasswordVerifierFunction)(HWND);

struct HostState {
    // The entry (saver_entry_win.cpp).
    HINSTANCE SaverInstance = nullptr;  // the program's module: the host window's instance
    bool OnWin9xPlatform = false;       // Windows 95/98/ME: passwords, close confirmation, autoplay

    // The host window and its close rules (host_window_win.cpp).
    HWND SaverWindow = nullptr;         // the host window; null until it is made
    bool InPreview = false;             // a child of the preview pane: no close rules, cursor shown
    // 1 once the run may close: input and paints go to the default handling, timers are dropped.
    int CloseGranted = 0;
    bool PasswordPromptOpen = false;    // the password prompt is up: the close rules wait for it
    // When the last prompt ended: a close request right after it is ignored.
    uint32_t LastPromptTick = kNoPromptYet;
    POINT CursorAnchor = {0, 0};        // where mouse travel is measured from
    UINT AutoPlayQueryMsg = 0;          // "QueryCancelAutoPlay" (Windows 9x), which closes; else 0
    HMODULE ImeModule = nullptr;        // "IMM32.DLL", only when the process had it loaded already
    ImeAssociateFunction ImeFunction = nullptr;  // its ImmAssociateContext
    HIMC SavedImeContext = nullptr;     // the host window's input context, given back at its end

    // The password (password_win.cpp), Windows 9x only.
    HMODULE PasswordModule = nullptr;   // "PASSWORD.CPL" while the saver asks for a password
    PasswordVerifierFunction PasswordVerifier = nullptr;  // its VerifyScreenSavePwd; null: none

    // The saver procedure (saver_procedure_win.cpp).
    RECT SaverRect = {0, 0, 0, 0};      // the scene's area: the screen less the banner, or the pane
    char BannerText[kBannerTextSize + 1] = {};  // the show's banner; empty: no banner
    int BannerHeight = 0;               // the banner strip's height in pixels; 0 until measured
    int BannerSpan = 0;                 // screen width plus text width; 0 in preview (no scrolling)
    // The line's place left of the right edge; set to its start once per process, never again.
    int BannerOffset = kBannerStartOffset;
    HWND SceneWindow = nullptr;         // the scene window; null while there is none
    // Set while the scene waits to be made again, a second after the focus came back.
    UINT_PTR SceneRetryTimer = 0;
    // The host window had a parent at its creation. Kept, because a preview whose parent is being
    // destroyed may no longer see it at its own WM_DESTROY, and must still restore the activation.
    bool ParentAtCreation = false;
};
extern HostState Host;
