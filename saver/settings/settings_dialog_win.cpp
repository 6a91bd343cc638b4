// The settings dialog of configure mode: the saver's title and description from its show file,
// whether its songs play and whether it plays on every monitor, and the buttons to the information
// dialogs and the maker's web site.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "settings_dialog_win.h"

#include "data_folder_win.h"
#include "info_dialogs_win.h"
#include "settings_key_win.h"
#include "settings_resources.h"
#include "show_file.h"
#include "song_search.h"
#include "stored_caption.h"

namespace {

// What the dialog keeps between its messages; the dialog owns it, in its DWLP_USER slot, from
// WM_INITDIALOG to WM_DESTROY.
struct SettingsDialogState {
    char ShowTitle[kPathSize] = {};   // the show's title, naming SettingsKey; empty until it is read
    char WebSiteUrl[kPathSize] = {};  // the maker's web page; set once the show file has been opened
};

// Null before WM_INITDIALOG and after WM_DESTROY.
SettingsDialogState* SettingsOf(HWND dialog)
{
    return reinterpret_cast<SettingsDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

HINSTANCE InstanceOf(HWND window)
{
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

// "&Play on every monitor" alone on its row, centred in the dialog as the pair of boxes is.
void CentreMonitorBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, IDC_EVERY_MONITOR);
    RECT client, place;
    if (!box || !GetClientRect(dialog, &client) || !GetWindowRect(box, &place))
        return;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    const int width = place.right - place.left;
    SetWindowPos(box, nullptr, (client.right - width) / 2, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hides "&Enable Sound" when no song lies beside the show file. A path without a folder is not
// searched and leaves the box as it is.
void ShowSoundBoxIfSongs(HWND dialog, const char* showFilePath)
{
    char pattern[kPathSize];
    if (!SongSearchPattern(showFilePath, pattern))
        return;
    if (MatchingFileNames(pattern).empty()) {
        ShowWindow(GetDlgItem(dialog, IDC_ENABLE_SOUND), SW_HIDE);
        CentreMonitorBox(dialog);
    }
}

// "%s Screen Saver" with the title.
void SetCaption(HWND dialog, const SettingsDialogState& settings)
{
    char format[kPathSize] = {};
    if (LoadStringA(InstanceOf(dialog), IDS_SETTINGS_CAPTION, format, sizeof format) <= 0)
        return;
    char caption[kPathSize];
    std::snprintf(caption, sizeof caption, format, settings.ShowTitle);
    SetWindowTextA(dialog, caption);
}

// The stored choices; each box checked when there is none.
void ShowStoredChoices(HWND dialog, const SettingsDialogState& settings)
{
    Win32SettingsRegistry registry;
    CheckDlgButton(dialog, IDC_ENABLE_SOUND, ReadSoundSetting(registry, settings.ShowTitle));
    CheckDlgButton(dialog, IDC_EVERY_MONITOR, ReadEveryMonitorSetting(registry, settings.ShowTitle));
}

void OnInitDialog(HWND dialog, SettingsDialogState& settings)
{
    SetDlgItemTextA(dialog, IDC_WEB_SITE, KV_WEB_HOST);
    // What the dialog shows when no show file is found: the boxes visible and checked.
    CheckDlgButton(dialog, IDC_ENABLE_SOUND, BST_CHECKED);
    CheckDlgButton(dialog, IDC_EVERY_MONITOR, BST_CHECKED);

    // The show of the module that holds the dialog: a program that loads the saver and runs its
    // exported dialog is not the saver.
    char showFilePath[kPathSize];
    if (!FindShowFilePath(InstanceOf(dialog), showFilePath))
        return;
    FileSource file(showFilePath);
    if (!file.IsOpen())
        return;
    std::snprintf(settings.WebSiteUrl, sizeof settings.WebSiteUrl, "%s", KV_WEB_SITE_URL);

    const ShowTexts texts = ReadShowTexts(file);
    const std::string title = ShowTitleOf(texts.Title);
    std::memcpy(settings.ShowTitle, title.c_str(), title.size() + 1);
    SetDlgItemTextA(dialog, IDC_SHOW_TITLE, settings.ShowTitle);

    ShowSoundBoxIfSongs(dialog, showFilePath);
    SetCaption(dialog, settings);
    ShowStoredChoices(dialog, settings);
    SetDlgItemTextA(dialog, IDC_SHOW_DESCRIPTION, texts.Description.c_str());
}

// A check box's state as its setting: 1 checked, 0 not.
void StoreBox(HKEY key, HWND dialog, int box, const char* valueName)
{
    const DWORD value = IsDlgButtonChecked(dialog, box) == BST_CHECKED ? 1 : 0;
    RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

void StoreChoices(HWND dialog, const SettingsDialogState& settings)
{
    HKEY key;
    const std::string path = SettingsKeyPath(settings.ShowTitle);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // Sound is written even when its box is hidden.
    StoreBox(key, dialog, IDC_ENABLE_SOUND, kSoundValueName);
    StoreBox(key, dialog, IDC_EVERY_MONITOR, kEveryMonitorValueName);
    RegCloseKey(key);
}

void OnOk(HWND dialog, const SettingsDialogState& settings)
{
    StoreChoices(dialog, settings);
    EndDialog(dialog, IDOK);
    // Started from the display settings, the dialog has them as its owner; started on its own, it
    // opens them on their screen-saver page.
    if (!GetParent(dialog))
        WinExec("control.exe desk.cpl,@0,1", SW_SHOWNORMAL);
}

void OpenInfoDialog(HWND dialog, int templateId, DLGPROC procedure)
{
    DialogBoxParamA(InstanceOf(dialog), MAKEINTRESOURCEA(templateId), dialog, procedure, 0);
}

INT_PTR OnCommand(HWND dialog, WORD id, const SettingsDialogState& settings)
{
    switch (id) {
    case IDOK:
        OnOk(dialog, settings);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_WARRANTY:
        OpenInfoDialog(dialog, IDD_WARRANTY, WarrantyDialogProc);
        return FALSE;
    case IDC_HOW_TO_MAKE:
        OpenInfoDialog(dialog, IDD_ORDER_INFO, OrderInfoDialogProc);
        return FALSE;
    case IDC_TROUBLESHOOTING:
        OpenInfoDialog(dialog, IDD_TROUBLESHOOTING, TroubleshootingDialogProc);
        return FALSE;
    case IDC_WEB_SITE:
        OpenWebAddress(dialog, settings.WebSiteUrl);
        return FALSE;
    default:
        return FALSE;
    }
}

// The caption across the top of the dialog, centred and wrapped to its width.
void OnPaint(HWND dialog)
{
    char caption[kCaptionBufferSize];
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    ReadStoredCaption(caption);
    RECT area;
    GetClientRect(dialog, &area);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    const int oldMode = SetBkMode(dc, OPAQUE);
    DrawTextA(dc, caption, -1, &area, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    EndPaint(dialog, &paint);
}

}  // namespace

extern "C" INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam,
                                                       LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        SettingsDialogState* settings = new (std::nothrow) SettingsDialogState;
        if (!settings) {
            EndDialog(dialog, -1);   // what a dialog that cannot be made answers
            return TRUE;
        }
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(settings));
        OnInitDialog(dialog, *settings);
        return TRUE;
    }
    case WM_COMMAND: {
        const SettingsDialogState* settings = SettingsOf(dialog);
        return settings ? OnCommand(dialog, LOWORD(wParam), *settings) : FALSE;
    }
    case WM_PAINT:
        OnPaint(dialog);
        return FALSE;
    case WM_DESTROY:
        delete SettingsOf(dialog);
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}
