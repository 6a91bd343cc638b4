// The uninstaller's entry: finds the uninstall entry that names this very program, reads the install
// log beside the executable, asks, checks that the saver is not running, deletes the files the
// setup installed, the uninstall entry and the settings key, warns about leftovers and hands over to
// the self-deleting batch file. It opens no window of its own; everything it says is a message box,
// and a silent run shows none: its exit code (UninstallExitCode) says how it ended.
//
// It runs with administrator rights, while the install folder (and so the log and this program's
// name in it) may be open to standard users: the product's name and the saver's path come from the
// machine-wide uninstall entry, the log only lists candidates, and of those only the names the
// setup installs are deleted.
#include <windows.h>

#include <cstring>

#include "command_line.h"
#include "function_lookup_win.h"
#include "install_log.h"
#include "installed_names.h"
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

// Compares two paths as the file system does: letters folded to capitals in the ANSI code page,
// then byte for byte (no linguistic equivalences, which could make two names one).
bool SamePath(const char* a, const char* b)
{
    char foldedA[kTextSize], foldedB[kTextSize];
    if (std::strlen(a) >= sizeof(foldedA) || std::strlen(b) >= sizeof(foldedB))
        return false;
    std::strcpy(foldedA, a);
    std::strcpy(foldedB, b);
    CharUpperA(foldedA);
    CharUpperA(foldedB);
    return std::strcmp(foldedA, foldedB) == 0;
}

// The same file, also when one path is the short form of the other.
bool SameFile(const char* a, const char* b)
{
    if (SamePath(a, b))
        return true;
    char longA[kPathSize], longB[kPathSize];
    const DWORD lengthA = GetLongPathNameA(a, longA, sizeof(longA));
    const DWORD lengthB = GetLongPathNameA(b, longB, sizeof(longB));
    return lengthA > 0 && lengthA < sizeof(longA) && lengthB > 0 && lengthB < sizeof(longB) && SamePath(longA, longB);
}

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

// Keys are only ever opened: a key that is not there (or a parent of it) is never made.
LONG OpenKey(HKEY root, const char* path, HKEY* key)
{
    return RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, key);
}

// Deletes the key's values in the given order, then the key itself; parents stay. A key that is
// not there is left alone.
template <size_t Count>
void RemoveKey(HKEY root, const char* path, const char* const (&values)[Count])
{
    HKEY key = nullptr;
    if (OpenKey(root, path, &key) != ERROR_SUCCESS)
        return;
    for (const char* value : values)
        RegDeleteValueA(key, value);
    RegDeleteKeyA(root, path);
    RegCloseKey(key);
}

// A string value of `key`; false when it is missing, not a string or does not fit.
bool ReadString(HKEY key, const char* name, char* out, DWORD size)
{
    DWORD type = 0;
    DWORD got = size - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &got) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || got >= size)
        return false;
    out[got] = '\0';
    return true;
}

// The uninstall entry of this program: its key name and the saver program it names.
struct OwnEntry {
    char Name[kPathSize] = "";
    char SaverPath[kPathSize] = "";
};

// Looks through every uninstall entry for the one whose "UninstallString" starts this very program.
// False when none does, or more than one (then none of them can be told to be ours).
bool FindOwnEntry(const char* exePath, OwnEntry& own)
{
    HKEY list = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &list) != ERROR_SUCCESS)
        return false;
    int found = 0;
    char name[kPathSize];
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof(name);
        const LONG result = RegEnumKeyExA(list, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA)
            continue;  // a name longer than a path: not one of ours
        if (result != ERROR_SUCCESS)
            break;
        HKEY entry = nullptr;
        if (RegOpenKeyExA(list, name, 0, KEY_QUERY_VALUE, &entry) != ERROR_SUCCESS)
            continue;
        char command[kPathSize], program[kPathSize], saver[kPathSize];
        if (ReadString(entry, "UninstallString", command, sizeof(command)) &&
            ReadUninstallProgram(command, program, sizeof(program)) && SameFile(program, exePath)) {
            if (++found == 1) {
                lstrcpyA(own.Name, name);
                if (!ReadString(entry, "DisplayIcon", saver, sizeof(saver)))
                    saver[0] = '\0';
                lstrcpyA(own.SaverPath, saver);
            }
        }
        RegCloseKey(entry);
    }
    RegCloseKey(list);
    return found == 1;
}

// The folders the setup may put the saver program into: the system folder and, on a 64-bit system,
// the 32-bit one. True when `saverPath` is <one of them>\<name>.scr.
bool IsSaverWhereSetupPutsIt(const char* saverPath, const char* name)
{
    char system[kPathSize] = "", system32Bit[kPathSize] = "";
    const UINT length = GetSystemDirectoryA(system, sizeof(system));
    if (length == 0 || length >= sizeof(system))
        system[0] = '\0';
    typedef UINT(WINAPI * GetFolderFn)(LPSTR, UINT);
    const GetFolderFn getWow64 =
        LookUpFunction<GetFolderFn>(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA");
    if (getWow64) {
        const UINT wowLength = getWow64(system32Bit, sizeof(system32Bit));
        if (wowLength == 0 || wowLength >= sizeof(system32Bit))
            system32Bit[0] = '\0';
    }
    const char* const folders[] = {system, system32Bit};
    return IsSaverInFolders(saverPath, name, folders, 2, StepAnsiChar, SamePath);
}

// True while the saver program runs (as the saver, its preview or its settings dialog): the
// platform then refuses to open it for writing. A file that is not there is not in use.
bool SaverInUse(const char* saverPath)
{
    const HANDLE file = CreateFileA(saverPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A message box, unless the run is silent.
struct Speaker {
    bool Silent;
    int Say(const char* text, const char* caption, UINT buttons) const
    {
        return Silent ? 0 : MessageBoxA(nullptr, text, caption, buttons);
    }
};

// No usable log, or no uninstall entry of this program: the box says "Program not removed", and
// nothing has been removed.
int RefuseRemoval(const Speaker& speaker)
{
    speaker.Say("Program not removed", "Error!!!", MB_OK);
    return kUninstallNotRemoved;
}

// Deletes the installed files the log lists, then the log. Other lines are skipped, and so is a
// line too long for the buffer: it would come back cut, naming some other file.
void DeleteInstalledFiles(const char* logPath, const InstalledNames& names)
{
    const HANDLE log = OpenLog(logPath);
    if (log == INVALID_HANDLE_VALUE)
        return;
    HandleLogReader reader(log);
    char line[kPathSize];
    int result;
    while ((result = ReadLogLine(reader, line, sizeof(line))) != 0) {
        if (result > 0 && IsInstalledName(line, names))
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
    const Speaker speaker{ReadUninstallMode(arguments) == UninstallMode::Silent};

    char exePath[kPathSize];
    const DWORD exeLength = GetModuleFileNameA(nullptr, exePath, sizeof(exePath));
    if (exeLength == 0 || exeLength >= sizeof(exePath))
        return RefuseRemoval(speaker);
    exePath[exeLength] = '\0';
    char logPath[kPathSize], folder[kPathSize];
    if (!MakeLogPath(exePath, StepAnsiChar, logPath, sizeof(logPath)) ||
        !CopyFolderOfPath(exePath, StepAnsiChar, folder, sizeof(folder)))
        return RefuseRemoval(speaker);

    // The entry that starts this program names the product and its saver; the saver must lie where
    // the setup puts it, under the product's name.
    OwnEntry own;
    if (!FindOwnEntry(exePath, own) || !IsPlainFileName(own.Name, StepAnsiChar) ||
        !IsSaverWhereSetupPutsIt(own.SaverPath, own.Name))
        return RefuseRemoval(speaker);

    // The log must be there and begin with that saver: one that names another program is not this
    // install's.
    const HANDLE log = OpenLog(logPath);
    if (log == INVALID_HANDLE_VALUE)
        return RefuseRemoval(speaker);
    char firstLine[kPathSize];
    HandleLogReader reader(log);
    const int firstResult = ReadLogLine(reader, firstLine, sizeof(firstLine));
    CloseHandle(log);
    if (firstResult <= 0 || !SamePath(firstLine, own.SaverPath))
        return RefuseRemoval(speaker);
    const char* const programName = own.Name;

    char text[kTextSize];
    wsprintfA(text, "Are you sure you want to completely remove %s and all of its components?", programName);
    // Only a Yes goes on: a box that could not be shown is no consent.
    if (!speaker.Silent && MessageBoxA(nullptr, text, "Confirm File Deletion", MB_YESNO) != IDYES)
        return kUninstallDeclined;

    char entryPath[kTextSize];
    wsprintfA(entryPath, "%s\\%s", kUninstallKey, programName);
    HKEY entry = nullptr;
    const LONG rights = OpenKey(HKEY_LOCAL_MACHINE, entryPath, &entry);
    if (rights == ERROR_ACCESS_DENIED) {
        speaker.Say("This software was installed under an account with administrator rights. You should "
                    "log onto an account with administrator rights to uninstall this software.",
                    "Error!!!", MB_OK);
        return kUninstallNoRights;
    }
    if (rights == ERROR_SUCCESS)
        RegCloseKey(entry);

    // A running saver would keep its program while everything else went.
    while (SaverInUse(own.SaverPath)) {
        wsprintfA(text,
                  "%s is in use: close the screen saver (also its preview in the display settings and its "
                  "settings dialog) and choose Retry. Cancel leaves everything as it is.",
                  own.SaverPath);
        if (speaker.Silent || MessageBoxA(nullptr, text, "Screen saver in use", MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            return kUninstallSaverInUse;
    }

    const InstalledNames names = {folder, programName, own.SaverPath, StepAnsiChar, SamePath};
    const ActiveSaver active = FindActiveSaver(own.SaverPath);
    DeleteInstalledFiles(logPath, names);
    if (GetFileAttributesA(own.SaverPath) == INVALID_FILE_ATTRIBUTES)  // only a saver really removed
        ClearActiveSaver(active);
    RemoveKey(HKEY_LOCAL_MACHINE, entryPath, kUninstallEntryValues);
    char settingsPath[kTextSize];
    wsprintfA(settingsPath, "%s\\%s", kUninstallerSettingsKey, programName);
    RemoveKey(HKEY_CURRENT_USER, settingsPath, kSettingsValues);

    int outcome = kUninstallRemoved;
    if (FolderHasLeftovers(folder)) {
        outcome = kUninstallLeftoversKept;
        wsprintfA(text,
                  "Not all files associated with this program were deleted.  For a list of files that "
                  "were added after installation, look in the directory '%s'.",
                  folder);
        speaker.Say(text, "Not all files deleted", MB_OK);
    }
    speaker.Say("The program has been removed.", "Program Removed", MB_OK);

    LaunchSelfDelete();
    return outcome;
}
