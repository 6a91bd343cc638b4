// The uninstaller's entry: reads the install log beside the executable, asks, deletes the listed
// files, the uninstall entry and the settings key, warns about leftovers and hands over to the
// self-deleting batch file. It opens no window of its own; everything it says is a message box.
#include <windows.h>

#include "command_line.h"
#include "install_log.h"
#include "limits_and_keys.h"
#include "self_delete_win.h"

namespace {

constexpr size_t kTextSize = 1024;  // message texts and key paths

// The values of the saver's uninstall entry (under kUninstallKey) and of the settings key
// (kUninstallerSettingsKey), deleted in this order before the keys themselves.
const char* const kUninstallEntryValues[] = {
    "DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
    "Publisher",   "VersionMajor",    "VersionMinor",
};
const char* const kSettingsValues[] = {kSoundValueName, "Duration", "Resize"};

// The log and the program's own path are in the ANSI code page.
const char* StepAnsiChar(const char* text) { return CharNextA(text); }

// The install log through a file handle, one byte per ReadFile.
struct HandleLogReader : LogReader {
    explicit HandleLogReader(HANDLE file) : file_(file) {}
    bool ReadByte(unsigned char& byte) override
    {
        DWORD got = 0;
        return ReadFile(file_, &byte, 1, &got, nullptr) && got == 1;
    }
    HANDLE file_;
};

HANDLE OpenLog(const char* logPath)
{
    return CreateFileA(logPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

LONG CreateKey(HKEY root, const char* path, HKEY* key)
{
    char emptyClass[] = "";
    return RegCreateKeyExA(root, path, 0, emptyClass, 0, KEY_ALL_ACCESS, nullptr, key, nullptr);
}

// Deletes the key's values in the given order, then the key itself; parents stay.
template <size_t Count>
void RemoveKey(HKEY root, const char* path, const char* const (&values)[Count])
{
    HKEY key = nullptr;
    if (CreateKey(root, path, &key) != ERROR_SUCCESS)
        return;
    for (const char* value : values)
        RegDeleteValueA(key, value);
    RegDeleteKeyA(root, path);
    RegCloseKey(key);
}

void ShowError(const char* text)
{
    MessageBoxA(nullptr, text, "Error!!!", MB_OK);
}

// The log is missing, unreadable or names no program: the box says "Program not removed", and
// nothing has been removed.
int RefuseRemoval()
{
    ShowError("Program not removed");
    return 0;
}

// Deletes every path the log lists, then the log. A line too long for the buffer would come back
// cut, naming some other file: it is skipped, never deleted.
void DeleteLoggedFiles(const char* logPath)
{
    const HANDLE log = OpenLog(logPath);
    if (log == INVALID_HANDLE_VALUE)
        return;
    HandleLogReader reader(log);
    char line[kPathSize];
    int result;
    while ((result = ReadLogLine(reader, line, sizeof(line))) != 0) {
        if (result > 0)
            DeleteFileA(line);
    }
    CloseHandle(log);
    DeleteFileA(logPath);
}

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kActiveSaverValue[] = "SCRNSAVE.EXE";

// True when `active` (as the display control panel stores it: a short or a long path) names
// `program`. Asked while the program still exists, so that its short name can be read.
bool NamesProgram(const char* active, const char* program)
{
    if (active[0] == '\0')
        return false;
    if (lstrcmpiA(active, program) == 0)
        return true;
    char other[kPathSize];
    DWORD length = GetShortPathNameA(program, other, sizeof(other));
    if (length > 0 && length < sizeof(other) && lstrcmpiA(active, other) == 0)
        return true;
    length = GetLongPathNameA(active, other, sizeof(other));
    return length > 0 && length < sizeof(other) && lstrcmpiA(other, program) == 0;
}

// Where the platform keeps its active screen saver: the user's desktop settings, and on Windows 9x
// also system.ini.
struct ActiveSaver {
    bool InRegistry = false;
    bool InSystemIni = false;
};

ActiveSaver FindActiveSaver(const char* program)
{
    ActiveSaver found;
    char active[kPathSize] = "";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = sizeof(active) - 1;
        if (RegQueryValueExA(key, kActiveSaverValue, nullptr, &type, reinterpret_cast<BYTE*>(active), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            active[size < sizeof(active) ? size : sizeof(active) - 1] = '\0';
            found.InRegistry = NamesProgram(active, program);
        }
        RegCloseKey(key);
    }
    if ((GetVersion() & 0x80000000u) != 0) {
        GetPrivateProfileStringA("boot", kActiveSaverValue, "", active, sizeof(active), "system.ini");
        found.InSystemIni = NamesProgram(active, program);
    }
    return found;
}

// The removed saver is no longer the active one: the platform would otherwise keep a screen saver
// that does not start.
void ClearActiveSaver(const ActiveSaver& active)
{
    if (active.InRegistry) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kActiveSaverValue);
            RegCloseKey(key);
        }
    }
    if (active.InSystemIni)
        WritePrivateProfileStringA("boot", kActiveSaverValue, nullptr, "system.ini");
    if (active.InRegistry || active.InSystemIni)
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

// True when the folder holds anything besides the running executable (names starting with '.'
// do not count).
bool FolderHasLeftovers(const char* folder)
{
    char pattern[kPathSize + 8];
    wsprintfA(pattern, "%s\\*.*", folder);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    int count = 0;
    do {
        if (found.cFileName[0] != '.')
            ++count;
    } while (count < 2 && FindNextFileA(search, &found));
    FindClose(search);
    return count >= 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int)
{
    const bool silent = ReadUninstallMode(arguments) == UninstallMode::Silent;

    char exePath[kPathSize];
    const DWORD exeLength = GetModuleFileNameA(nullptr, exePath, sizeof(exePath));
    if (exeLength == 0 || exeLength >= sizeof(exePath))
        return RefuseRemoval();
    exePath[exeLength] = '\0';
    char logPath[kPathSize];
    if (!MakeLogPath(exePath, StepAnsiChar, logPath, sizeof(logPath)))
        return RefuseRemoval();

    const HANDLE log = OpenLog(logPath);
    if (log == INVALID_HANDLE_VALUE)
        return RefuseRemoval();
    char firstLine[kPathSize];
    HandleLogReader reader(log);
    const int firstResult = ReadLogLine(reader, firstLine, sizeof(firstLine));
    CloseHandle(log);
    // A cut first line or one without a usable name is refused: an empty name would make both key
    // paths name their parent keys.
    char programName[kPathSize];
    if (firstResult <= 0 || !DeriveProgramName(firstLine, StepAnsiChar, programName, sizeof(programName)))
        return RefuseRemoval();

    char text[kTextSize];
    wsprintfA(text, "Are you sure you want to completely remove %s and all of its components?", programName);
    // Only a Yes goes on: a box that could not be shown is no consent.
    if (!silent && MessageBoxA(nullptr, text, "Confirm File Deletion", MB_YESNO) != IDYES)
        return 0;

    char entryPath[kTextSize];
    wsprintfA(entryPath, "%s\\%s", kUninstallKey, programName);
    HKEY entry = nullptr;
    const LONG rights = CreateKey(HKEY_LOCAL_MACHINE, entryPath, &entry);
    if (rights == ERROR_ACCESS_DENIED) {
        ShowError("This software was installed under an account with administrator rights. You should "
                  "log onto an account with administrator rights to uninstall this software.");
        return 0;
    }
    if (rights == ERROR_SUCCESS)
        RegCloseKey(entry);

    const ActiveSaver active = FindActiveSaver(firstLine);
    DeleteLoggedFiles(logPath);
    if (GetFileAttributesA(firstLine) == INVALID_FILE_ATTRIBUTES)  // only a saver really removed
        ClearActiveSaver(active);
    RemoveKey(HKEY_LOCAL_MACHINE, entryPath, kUninstallEntryValues);
    char settingsPath[kTextSize];
    wsprintfA(settingsPath, "%s\\%s", kUninstallerSettingsKey, programName);
    RemoveKey(HKEY_CURRENT_USER, settingsPath, kSettingsValues);

    char folder[kPathSize];
    if (CopyFolderOfPath(exePath, StepAnsiChar, folder, sizeof(folder)) && FolderHasLeftovers(folder)) {
        wsprintfA(text,
                  "Not all files associated with this program were deleted.  For a list of files that "
                  "were added after installation, look in the directory '%s'.",
                  folder);
        MessageBoxA(nullptr, text, "Not all files deleted", MB_OK);
    }

    if (!silent)
        MessageBoxA(nullptr, "The program has been removed.", "Program Removed", MB_OK);

    LaunchSelfDelete();
    return 0;
}
