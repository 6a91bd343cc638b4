// A saver's setup program, made by kvpack in the test run (static.setup_programs), end to end: the
// silent install's files, log and uninstall entry; the installed saver started the way the platform
// starts the active screen saver, finding its show file through the install location; its settings
// dialog; the uninstaller removing everything; a name and a folder outside ASCII; a second install;
// refused folders; and the interactive pages.
#include <algorithm>
#include <memory>
#include <set>

#include "harness.h"
#include "host_support.h"

using namespace kvtest;

namespace {

const char kTourName[] = "KV Setup Tour";
const char kTourTitle[] = "KV Setup Tour";
// Windows-1252, as the saver's ANSI paths hold it. Its letters are in the OEM code page too, in which
// the uninstaller's batch file names the folder to remove.
const char kAnsiName[] = "KV Caf\xE9 \xD6lstue";
const DWORD kSetupTimeoutMs = 60000;

// The folder of the setup programs, from the Unix path that the test command hands down.
std::string SetupProgramsFolder()
{
    char unixPath[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("KELVANE_SETUP_PROGRAMS", unixPath, sizeof unixPath))
        return "";
    typedef WCHAR*(CDECL * DosFileName)(const char*);
    const auto convert = reinterpret_cast<DosFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    std::string folder;
    if (convert) {
        WCHAR* wide = convert(unixPath);
        if (wide) {
            char narrow[MAX_PATH] = {};
            WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
            HeapFree(GetProcessHeap(), 0, wide);
            folder = narrow;
        }
    }
    if (folder.empty()) {
        folder = std::string("Z:") + unixPath;
        std::replace(folder.begin(), folder.end(), '/', '\\');
    }
    return folder + "\\";
}

// Where the setups install: inside Program Files (of this driver's kind, as the setup of its
// kind sees it), the only place they accept.
std::string ProgramFiles(const std::string& leaf)
{
    char folder[MAX_PATH] = {};
    REQUIRE(GetEnvironmentVariableA("ProgramFiles", folder, sizeof folder) > 0);
    return std::string(folder) + "\\" + leaf;
}

std::string SetupProgram(const std::string& name)
{
    const std::string folder = SetupProgramsFolder();
    REQUIRE(!folder.empty());
    REQUIRE(FileExists(folder + name));
    return folder + name;
}

bool RunsUnderWow64()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    return folder;
}

// Where the setup puts the saver: the system folder, which for the 32-bit setup on 64-bit Windows
// is the 32-bit one, named as such (a 32-bit program's GetSystemDirectory names System32, which the
// platform redirects).
std::string SystemFolder()
{
    if (RunsUnderWow64())
        return WindowsFolder() + "\\SysWOW64\\";
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, sizeof folder);
    return std::string(folder) + "\\";
}

bool SameText(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::string LongPath(const std::string& path)
{
    char buffer[MAX_PATH] = {};
    const DWORD n = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

// The names in a folder (no "." or "..").
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// One saver installed by a setup program into `Folder` (no trailing backslash). Whatever a case
// leaves behind (after a failure) goes when it ends: the saver program, the folder, the keys.
struct Installed {
    Installed(const std::string& name, const std::string& folder)
        : Name(name), Folder(folder), Saver(SystemFolder() + name + ".scr"),
          Uninstaller(folder + "\\uninstall.exe"), Log(folder + "\\INSTALL.LOG"),
          entry(HKEY_LOCAL_MACHINE, UninstallKey(name)), sound(HKEY_CURRENT_USER, SettingsKey(kTourTitle))
    {
    }
    ~Installed()
    {
        DeleteFileA(Saver.c_str());
        RemoveTree(Folder);
    }

    std::string Name, Folder, Saver, Uninstaller, Log;

private:
    RegistryKeyGuard entry, sound;
};

// Runs a setup program with a raw command-line tail (NSIS takes /D= last and unquoted).
DWORD RunSetup(const std::string& program, const std::string& arguments)
{
    RunOptions options;
    options.Directory = CaseDir();
    options.TimeoutMs = kSetupTimeoutMs;
    const RunResult run = Run(Quote(SetupProgram(program)) + " " + arguments, options);
    REQUIRE(run.Started);
    REQUIRE(!run.TimedOut);
    return run.ExitCode;
}

// A question of the setup process (a dialog with a Yes button) other than `except`, polled for.
HWND WaitForQuestion(DWORD setupProcess, HWND except)
{
    HWND question = nullptr;
    hosttest::WaitUntil(
        [&] {
            question = FindWindowExA(nullptr, nullptr, "#32770", nullptr);
            for (; question; question = FindWindowExA(nullptr, question, "#32770", nullptr)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(question, &owner);
                if (owner == setupProcess && question != except && GetDlgItem(question, IDYES))
                    return true;
            }
            return false;
        },
        10000);
    return question;
}

std::string LogText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A 32-bit setup on 64-bit Windows: the saver belongs in the 32-bit system folder (SysWOW64) and its
// uninstall entry in the registry's 32-bit view, where the 32-bit saver and uninstaller look for
// them; the 64-bit side keeps neither.
void CheckOnlyOnThe32BitSide(const Installed& saver)
{
    if (!RunsUnderWow64())
        return;
    void* redirection = nullptr;
    REQUIRE(Wow64DisableWow64FsRedirection(&redirection));
    const bool in64BitSystemFolder = FileExists(WindowsFolder() + "\\System32\\" + saver.Name + ".scr");
    Wow64RevertWow64FsRedirection(redirection);
    CHECK(!in64BitSystemFolder);
    HKEY key = nullptr;
    const LONG opened64 = RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(saver.Name).c_str(), 0,
                                        KEY_READ | KEY_WOW64_64KEY, &key);
    if (opened64 == ERROR_SUCCESS)
        RegCloseKey(key);
    CHECK(opened64 != ERROR_SUCCESS);
}

// The log, the files and the uninstall entry of a saver whose setup packed `songs`.
void CheckInstalled(const Installed& saver, const std::vector<std::string>& songs)
{
    KV_INFO("installed " + saver.Name + " in " + saver.Folder);
    std::set<std::string> expected = {saver.Name + ".dat", "uninstall.exe", "INSTALL.LOG"};
    std::vector<std::string> lines = {saver.Saver, saver.Folder + "\\" + saver.Name + ".dat"};
    for (const std::string& song : songs) {
        expected.insert(song);
        lines.push_back(saver.Folder + "\\" + song);
    }
    lines.push_back(saver.Uninstaller);
    CHECK(FolderNames(saver.Folder) == expected);
    CHECK_EQ(ReadFileText(saver.Log), LogText(lines));

    const std::string programs = SetupProgramsFolder();
    CHECK(ReadFileBytes(saver.Folder + "\\" + saver.Name + ".dat") == ReadFileBytes(programs + "show.dat"));
    CHECK(ReadFileBytes(saver.Saver) == ReadFileBytes(ProgramPath("kelvane.scr")));
    CHECK(ReadFileBytes(saver.Uninstaller) == ReadFileBytes(ProgramPath("uninstall.exe")));
    if (!songs.empty())
        CHECK(ReadFileBytes(saver.Folder + "\\" + songs[0]) == ReadFileBytes(programs + "song.wav"));

    const std::string key = UninstallKey(saver.Name);
    std::string text;
    DWORD number = 99;
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "DisplayName", &text) && text == saver.Name + " Screen Saver");
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "UninstallString", &text) && text == "\"" + saver.Uninstaller + "\"");
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "InstallLocation", &text) && text == saver.Folder);
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "DisplayIcon", &text) && text == saver.Saver);
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "Publisher", &text));
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "PackageIdentity", &text) && !text.empty());
    CHECK(RegGetDword(HKEY_LOCAL_MACHINE, key, "VersionMajor", &number) && number == 7);
    CHECK(RegGetDword(HKEY_LOCAL_MACHINE, key, "VersionMinor", &number) && number == 0);
    CheckOnlyOnThe32BitSide(saver);
    // What the list of installed programs shows besides.
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "DisplayVersion", &text) && text == "7.0");
    CHECK(RegGetDword(HKEY_LOCAL_MACHINE, key, "NoModify", &number) && number == 1);
    CHECK(RegGetDword(HKEY_LOCAL_MACHINE, key, "NoRepair", &number) && number == 1);
    CHECK(RegGetDword(HKEY_LOCAL_MACHINE, key, "EstimatedSize", &number) && number > 0);
}

// uninstall.exe /s, started from the case's folder on C:; afterwards nothing of the saver is left.
void Uninstall(const Installed& saver)
{
    RunOptions options;
    options.Directory = CaseDir();
    const RunResult run = Run(Quote(saver.Uninstaller) + " /s", options);
    REQUIRE(run.Started);
    CHECK(!run.TimedOut);
    CHECK_EQ(run.ExitCode, 0u);
    CHECK(WaitUntilGone(saver.Folder, 20000));
    CHECK(!FileExists(saver.Saver));
    CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(saver.Name)));
}

// The settings dialog of the installed saver (started as the display control panel starts it)
// shows the show's title; Cancel ends it with 2.
void CheckSettingsTitle(const Installed& saver)
{
    KV_INFO("settings of " + saver.Saver);
    Process settings;
    REQUIRE(settings.Start(Quote(saver.Saver) + " /c", CaseDir()));
    const HWND dialog = WaitForWindow("#32770", (std::string(kTourTitle) + " Screen Saver").c_str(), settings.Id(), 10000);
    REQUIRE(dialog);
    CHECK_EQ(WindowText(GetDlgItem(dialog, 1000)), std::string(kTourTitle));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    DWORD code = 0;
    CHECK(settings.Wait(10000, &code));
    CHECK_EQ(code, 2u);
}

}  // namespace

KV_CASE(a_silent_install_lays_out_what_the_uninstaller_and_the_saver_read_and_uninstall_removes_it)
{
    DesktopSettingsGuard desktop;
    std::string before, after;
    const bool hadSaver = RegGetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", &before);
    Installed saver(kTourName, ProgramFiles(std::string("Saver Files\\") + kTourName));
    CHECK_EQ(RunSetup("tour.exe", "/S /D=" + saver.Folder), 0u);
    CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
    std::string publisher;
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, UninstallKey(saver.Name), "Publisher", &publisher));
    CHECK_EQ(publisher, std::string("KV Test Publisher"));
    // Without /ACTIVE the platform's screen saver stays what it was.
    CHECK_EQ(RegGetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", &after), hadSaver);
    CHECK_EQ(after, before);
    Uninstall(saver);
}

KV_CASE(the_active_saver_plays_from_its_install_location_and_its_settings_show_the_title)
{
    using namespace hosttest;
    DesktopSettingsGuard desktop;
    Installed saver(kTourName, ProgramFiles(kTourName));
    REQUIRE(RunSetup("tour.exe", "/S /ACTIVE /D=" + saver.Folder) == 0);

    std::string active, flag;
    REQUIRE(RegGetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", &active));
    CHECK(SameText(LongPath(active), saver.Saver));
    CHECK(RegGetString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive", &flag) && flag == "1");

    {
        KV_INFO("started as the platform starts the active saver: " + active + " /s");
        Process run;
        REQUIRE(run.Start(active + " /s", CaseDir()));
        const HWND host = WaitForHost(run);
        REQUIRE(host);
        // The scene exists only when the show file was found: nothing lies beside the program.
        const HWND scene = WaitForScene(host);
        REQUIRE(scene);
        const HWND list = SongListOf(scene);
        REQUIRE(list);
        CHECK_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        CHECK_EQ(ListItemName(list, 0), std::string("juk00001.wav"));
        CHECK_EQ(ListItemName(list, 1), std::string("juk00002.mp3"));
        CHECK_EQ(ListItemName(list, 2), std::string("juk00003.mid"));
        PumpMessages(500);
        CHECK(IsWindow(scene));
        CloseAndCheckItEnds(run, host);
    }
    CheckSettingsTitle(saver);
    Uninstall(saver);
}

KV_CASE(a_name_and_a_folder_outside_ascii_round_trip_into_the_ansi_paths)
{
    Installed saver(kAnsiName, ProgramFiles("Sp\xE9" "cial F\xF6lder\\") + kAnsiName);
    REQUIRE(RunSetup("ansi.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {"juk00001.wav"});
    CheckSettingsTitle(saver);
    Uninstall(saver);
}

KV_CASE(a_second_install_replaces_the_first_in_another_folder_and_in_the_same_one)
{
    Installed first(kTourName, ProgramFiles("KV First"));
    Installed second(kTourName, ProgramFiles("KV Second"));
    REQUIRE(RunSetup("tour.exe", "/S /D=" + first.Folder) == 0);
    {
        KV_INFO("the same saver with one song into another folder");
        REQUIRE(RunSetup("tour-again.exe", "/S /D=" + second.Folder) == 0);
        CHECK(!FileExists(first.Folder));
        CheckInstalled(second, {"juk00001.wav"});
    }
    {
        KV_INFO("three songs, then one, into the same folder");
        REQUIRE(RunSetup("tour.exe", "/S /D=" + second.Folder) == 0);
        CheckInstalled(second, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
        REQUIRE(RunSetup("tour-again.exe", "/S /D=" + second.Folder) == 0);
        CheckInstalled(second, {"juk00001.wav"});
    }
    Uninstall(second);
}

KV_CASE(a_silent_install_into_an_unusable_folder_installs_nothing)
{
    const std::string taken = ProgramFiles("KV Taken");
    REQUIRE(MakeDirs(taken));
    REQUIRE(WriteFileText(taken + "\\INSTALL.LOG", "C:\\windows\\system32\\Other.scr\r\n"));
    const struct {
        const char* What;
        std::string Folder;
    } folders[] = {
        {"a folder holding another saver's INSTALL.LOG", taken},
        {"a folder name with %", ProgramFiles("100% Fun")},
        {"a folder too long for the saver's paths", ProgramFiles(std::string(230, 'x'))},
        // Other users could change what the uninstaller, run as administrator, finds there.
        {"a folder outside Program Files", CaseDir() + "Outside"},
        {"a path out of Program Files through ..", ProgramFiles("..\\KV Escaped")},
        {"a folder on the drive's root", "C:\\KV Savers"},
    };
    Installed saver(kTourName, ProgramFiles("KV unused"));
    for (const auto& folder : folders) {
        KV_INFO(folder.What);
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + folder.Folder), 2u);
        if (folder.Folder != taken)
            CHECK(!FileExists(folder.Folder));
        CHECK(!FileExists(saver.Saver));
        CHECK(!RegValueExists(HKEY_LOCAL_MACHINE, UninstallKey(kTourName), "InstallLocation"));
    }
    CHECK(FolderNames(taken) == std::set<std::string>{"INSTALL.LOG"});
    RemoveTree(taken);
}

KV_CASE(an_edited_log_makes_the_next_setup_delete_only_what_it_installs)
{
    Installed saver(kTourName, ProgramFiles("KV Editable"));
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    // Any user may edit a log outside Program Files; the setup runs as administrator.
    const std::vector<std::string> victims = {
        CaseDir() + "someone else's.txt",
        saver.Folder + "\\notes.txt",
        saver.Folder + "\\juk00001.wav.txt",
        saver.Folder + "\\juk0000x.wav",
        SystemFolder() + "KV Victim.scr",
    };
    std::string log = ReadFileText(saver.Log);
    for (const std::string& victim : victims) {
        REQUIRE(WriteFileText(victim, "not the saver's"));
        log += victim + "\r\n";
    }
    REQUIRE(WriteFileText(saver.Log, log));
    REQUIRE(RunSetup("tour-again.exe", "/S /D=" + saver.Folder) == 0);
    for (const std::string& victim : victims) {
        KV_INFO(victim);
        CHECK(FileExists(victim));
        DeleteFileA(victim.c_str());
    }
    // The earlier install's own songs (juk00002.mp3 and juk00003.mid) went.
    CheckInstalled(saver, {"juk00001.wav"});
    Uninstall(saver);
}

KV_CASE(names_and_folders_of_other_software_are_refused_before_anything_changes)
{
    const std::string key = UninstallKey(kTourName);
    const std::string folder = ProgramFiles("KV Other");
    Installed saver(kTourName, folder);
    {
        KV_INFO("another program's uninstall entry of the same name");
        RegistryKeyGuard entry(HKEY_LOCAL_MACHINE, key);
        REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, key, "DisplayName", "Another Program"));
        REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, key, "UninstallString", "C:\\Another\\uninstall.exe"));
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + folder), 2u);
        std::string text;
        CHECK(RegGetString(HKEY_LOCAL_MACHINE, key, "DisplayName", &text) && text == "Another Program");
        CHECK(!RegValueExists(HKEY_LOCAL_MACHINE, key, "InstallLocation"));
        CHECK(!FileExists(saver.Saver));
        CHECK(!FileExists(folder));
    }
    {
        KV_INFO("another program's file of the saver's name where savers go");
        REQUIRE(CopyFileTo(ProgramPath("showdata_probe.exe"), saver.Saver));
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + folder), 2u);
        CHECK(ReadFileBytes(saver.Saver) == ReadFileBytes(ProgramPath("showdata_probe.exe")));
        CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, key));
        CHECK(!FileExists(folder));
        REQUIRE(DeleteFileA(saver.Saver.c_str()));
    }
    {
        KV_INFO("a folder holding another program's uninstaller");
        REQUIRE(MakeDirs(folder));
        REQUIRE(WriteFileText(folder + "\\uninstall.exe", "another program's"));
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + folder), 2u);
        CHECK(FolderNames(folder) == std::set<std::string>{"uninstall.exe"});
        CHECK_EQ(ReadFileText(folder + "\\uninstall.exe"), std::string("another program's"));
        CHECK(!FileExists(saver.Saver));
        CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, key));
        RemoveTree(folder);
    }
    {
        KV_INFO("a saver of this kind under the name, put there by hand: a silent setup replaces it");
        REQUIRE(CopyFileTo(ProgramPath("kelvane.scr"), saver.Saver));
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + folder), 0u);
        CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
        Uninstall(saver);
    }
}

KV_CASE(a_saver_in_use_is_found_before_anything_is_removed)
{
    Installed saver(kTourName, ProgramFiles("KV In Use"));
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    const std::string log = ReadFileText(saver.Log);
    {
        // Its settings dialog, as the finish page opens it, holds the program.
        Process settings;
        REQUIRE(settings.Start(Quote(saver.Saver) + " /c", CaseDir()));
        const HWND dialog = WaitForWindow("#32770", (std::string(kTourTitle) + " Screen Saver").c_str(), settings.Id(), 10000);
        REQUIRE(dialog);
        CHECK_EQ(RunSetup("tour-again.exe", "/S /D=" + saver.Folder), 3u);
        CHECK_EQ(RunSetup("tour-again.exe", "/S /D=" + ProgramFiles("KV Elsewhere")), 3u);
        CHECK(!FileExists(ProgramFiles("KV Elsewhere")));
        CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
        CHECK_EQ(ReadFileText(saver.Log), log);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        CHECK(settings.Wait(10000, nullptr));
    }
    REQUIRE(RunSetup("tour-again.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {"juk00001.wav"});
    Uninstall(saver);
}

KV_CASE(a_failure_after_the_first_write_removes_what_the_run_wrote)
{
    Installed saver(kTourName, ProgramFiles("KV Failing"));
    // An empty uninstall entry (no program's) that refuses new values.
    HKEY created = nullptr;
    REQUIRE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(kTourName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &created, nullptr) == ERROR_SUCCESS);
    RegCloseKey(created);
    {
        WriteDeniedKey denied(HKEY_LOCAL_MACHINE, UninstallKey(kTourName));
        CHECK_EQ(RunSetup("tour.exe", "/S /D=" + saver.Folder), 1u);
        CHECK(!FileExists(saver.Folder));
        CHECK(!FileExists(saver.Saver));
    }
    // Nothing is left to make the next setup refuse the folder.
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
    Uninstall(saver);
}

// A setup that fails after it has begun to write keeps the earlier install as it was: the new
// files are written beside it first, and its own are removed only once the new ones are in place.
KV_CASE(a_failed_setup_leaves_the_earlier_install_working)
{
    Installed earlier(kTourName, ProgramFiles("KV Earlier"));
    // A folder where the new song is to be written first: that write fails.
    const std::string blocker = earlier.Folder + "\\juk00001.wav.new";
    const struct {
        const char* What;
        std::string Folder;
        bool DenyEntry;
    } failures[] = {
        {"the uninstall entry refuses the new values, same folder", earlier.Folder, true},
        {"the uninstall entry refuses the new values, another folder", ProgramFiles("KV Later"), true},
        {"a new file cannot be written", earlier.Folder, false},
    };
    REQUIRE(RunSetup("tour.exe", "/S /D=" + earlier.Folder) == 0);
    const std::string log = ReadFileText(earlier.Log);
    for (const auto& failure : failures) {
        KV_INFO(failure.What);
        {
            std::unique_ptr<WriteDeniedKey> denied;
            if (failure.DenyEntry)
                denied.reset(new WriteDeniedKey(HKEY_LOCAL_MACHINE, UninstallKey(kTourName)));
            else
                REQUIRE(CreateDirectoryA(blocker.c_str(), nullptr));
            CHECK_EQ(RunSetup("tour-again.exe", "/S /D=" + failure.Folder), 1u);
        }
        if (!failure.DenyEntry)
            CHECK(RemoveDirectoryA(blocker.c_str()));
        if (failure.Folder != earlier.Folder)
            CHECK(!FileExists(failure.Folder));
        CheckInstalled(earlier, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
        CHECK_EQ(ReadFileText(earlier.Log), log);
        CHECK(!FileExists(earlier.Saver + ".new"));
    }
    Uninstall(earlier);
}

// A song of the earlier install that cannot be deleted would be played by the new install: the
// setup says so (exit code 4) instead of hiding it.
KV_CASE(an_earlier_song_that_cannot_be_removed_is_not_hidden)
{
    Installed saver(kTourName, ProgramFiles("KV Stale Songs"));
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    const std::string stale = saver.Folder + "\\juk00003.mid";
    {
        // Open without FILE_SHARE_DELETE: the file can be read and written, not deleted.
        const HANDLE held = CreateFileA(stale.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        CHECK_EQ(RunSetup("tour-again.exe", "/S /D=" + saver.Folder), 4u);
        CloseHandle(held);
    }
    CHECK(FileExists(stale));
    CHECK(!FileExists(saver.Folder + "\\juk00002.mp3"));
    CHECK(ReadFileBytes(saver.Folder + "\\juk00001.wav") == ReadFileBytes(SetupProgramsFolder() + "song.wav"));
    REQUIRE(RunSetup("tour-again.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {"juk00001.wav"});
    Uninstall(saver);
}

// Another saver packed under the same name (another package identity) is not an earlier install
// of this one: a silent setup leaves it alone.
KV_CASE(another_package_under_the_same_name_is_not_replaced_silently)
{
    Installed saver(kTourName, ProgramFiles("KV Package"));
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    std::string identity;
    REQUIRE(RegGetString(HKEY_LOCAL_MACHINE, UninstallKey(kTourName), "PackageIdentity", &identity));
    CHECK_EQ(RunSetup("other-package.exe", "/S /D=" + saver.Folder), 2u);
    CHECK_EQ(RunSetup("other-package.exe", "/S /D=" + ProgramFiles("KV Package 2")), 2u);
    CHECK(!FileExists(ProgramFiles("KV Package 2")));
    {
        KV_INFO("the interactive setup asks first; No leaves the earlier install");
        Process setup;
        REQUIRE(setup.Start(Quote(SetupProgram("other-package.exe")), CaseDir()));
        const HWND question = WaitForQuestion(setup.Id(), nullptr);
        REQUIRE(question);
        // The answer as the message box's own command: a click posted to its button can arrive
        // before the box is shown and be lost.
        PostMessageA(question, WM_COMMAND, IDNO, 0);
        DWORD code = 0;
        CHECK(setup.Wait(kSetupTimeoutMs, &code));
        CHECK_EQ(code, 2u);
    }
    CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
    std::string after;
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, UninstallKey(kTourName), "PackageIdentity", &after) && after == identity);
    std::string publisher;
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, UninstallKey(kTourName), "Publisher", &publisher) &&
          publisher == "KV Test Publisher");
    Uninstall(saver);
}

// The 64-bit setup lists its install in the registry's 64-bit view, the 32-bit one in the 32-bit
// view: each sees an install of the name in the other view, and installs nothing.
KV_CASE(an_install_in_the_other_registry_view_is_seen)
{
    const REGSAM otherView = RunsUnderWow64() ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
    const std::string key = UninstallKey(kTourName);
    HKEY created = nullptr;
    REQUIRE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | otherView, nullptr,
                            &created, nullptr) == ERROR_SUCCESS);
    const std::string displayName = std::string(kTourName) + " Screen Saver";
    RegSetValueExA(created, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(displayName.c_str()),
                   DWORD(displayName.size() + 1));
    RegCloseKey(created);
    Installed saver(kTourName, ProgramFiles("KV Other View"));
    // Nothing in this view: the other view's entry is a key of its own.
    REQUIRE(!RegKeyExists(HKEY_LOCAL_MACHINE, key));
    CHECK_EQ(RunSetup("tour.exe", "/S /D=" + saver.Folder), 2u);
    CHECK(!FileExists(saver.Folder));
    CHECK(!FileExists(saver.Saver));
    CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, key));
    CHECK(RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), otherView, 0) == ERROR_SUCCESS);
    REQUIRE(RunSetup("tour.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
    Uninstall(saver);
}

namespace {

struct FoundControl {
    const char* Class;
    const char* Text;  // null: any
    int Id;            // -1: any
    HWND Window;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM parameter)
{
    FoundControl* wanted = reinterpret_cast<FoundControl*>(parameter);
    if (!SameText(WindowClass(window), wanted->Class))
        return TRUE;
    if (wanted->Text && WindowText(window) != wanted->Text)
        return TRUE;
    if (wanted->Id >= 0 && GetDlgCtrlID(window) != wanted->Id)
        return TRUE;
    wanted->Window = window;
    return FALSE;
}

// A visible control anywhere inside the setup window, polled for until it is there.
HWND WaitForControl(HWND setup, const char* className, const char* text, int id)
{
    HWND found = nullptr;
    hosttest::WaitUntil(
        [&] {
            FoundControl wanted = {className, text, id, nullptr};
            EnumChildWindows(setup, MatchControl, reinterpret_cast<LPARAM>(&wanted));
            found = wanted.Window && IsWindowVisible(wanted.Window) ? wanted.Window : nullptr;
            return found != nullptr;
        },
        10000);
    return found;
}

void Click(HWND button)
{
    REQUIRE(button);
    REQUIRE(IsWindowEnabled(button));
    SendMessageA(button, BM_CLICK, 0, 0);
}

}  // namespace

KV_CASE(the_interactive_setup_offers_to_make_the_saver_active_and_to_open_its_settings)
{
    DesktopSettingsGuard desktop;
    Installed saver(kTourName, ProgramFiles("KV Chosen Folder"));
    Process setup;
    REQUIRE(setup.Start(Quote(SetupProgram("tour.exe")), CaseDir()));
    const HWND window = WaitForWindow("#32770", nullptr, setup.Id(), 20000);
    REQUIRE(window);
    // The caption, followed by the page's subcaption (a blank with these pages).
    CHECK_EQ(WindowText(window).substr(0, sizeof(kTourName) + 5), std::string(kTourName) + " Setup");

    // The folder page: the default lies under Program Files, named after the saver.
    const HWND folder = WaitForControl(window, "Edit", nullptr, 1019);
    REQUIRE(folder);
    char programFiles[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", programFiles, sizeof programFiles);
    CHECK(SameText(WindowText(folder), std::string(programFiles) + "\\" + kTourName));
    SetWindowTextA(folder, saver.Folder.c_str());
    Click(GetDlgItem(window, IDOK));  // Install

    // The finish page: both offers, checked.
    const HWND active = WaitForControl(window, "Button", "Make it the active screen saver", -1);
    const HWND open = WaitForControl(window, "Button", "Open its settings", -1);
    REQUIRE(active && open);
    CHECK_EQ(SendMessageA(active, BM_GETCHECK, 0, 0), BST_CHECKED);
    CHECK_EQ(SendMessageA(open, BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(GetDlgItem(window, IDOK));  // Finish

    const HWND settings = WaitForWindow("#32770", (std::string(kTourTitle) + " Screen Saver").c_str(), 0, 20000);
    REQUIRE(settings);
    CHECK_EQ(WindowText(GetDlgItem(settings, 1000)), std::string(kTourTitle));
    DWORD settingsProcess = 0;
    GetWindowThreadProcessId(settings, &settingsProcess);
    PostMessageA(settings, WM_COMMAND, IDCANCEL, 0);
    CHECK(hosttest::WaitUntil([&] { return !IsWindow(settings); }, 10000));

    DWORD code = 99;
    CHECK(setup.Wait(kSetupTimeoutMs, &code));
    CHECK_EQ(code, 0u);
    std::string active_path;
    CHECK(RegGetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", &active_path) &&
          SameText(LongPath(active_path), saver.Saver));
    CheckInstalled(saver, {"juk00001.wav", "juk00002.mp3", "juk00003.mid"});
    Uninstall(saver);
}

// $ in the name and in the publisher reach the setup's texts as they are, and a second setup
// offers the first one's folder; cancelling asks first.
KV_CASE(a_name_with_dollars_keeps_its_folder_for_the_next_setup_and_cancel_asks)
{
    const std::string name = "KV $1 Tour$";
    Installed saver(name, ProgramFiles("KV Dollar Folder"));
    REQUIRE(RunSetup("dollar.exe", "/S /D=" + saver.Folder) == 0);
    CheckInstalled(saver, {});
    std::string publisher;
    CHECK(RegGetString(HKEY_LOCAL_MACHINE, UninstallKey(name), "Publisher", &publisher));
    CHECK_EQ(publisher, std::string("Pay $\\n $\\\" $$ $\\"));

    Process setup;
    REQUIRE(setup.Start(Quote(SetupProgram("dollar.exe")), CaseDir()));
    const HWND window = WaitForWindow("#32770", nullptr, setup.Id(), 20000);
    REQUIRE(window);
    const HWND folder = WaitForControl(window, "Edit", nullptr, 1019);
    REQUIRE(folder);
    CHECK(SameText(WindowText(folder), saver.Folder));
    // Posted: the button's handler shows the question and waits in it.
    PostMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    // The question comes before the setup ends.
    const HWND question = WaitForQuestion(setup.Id(), window);
    REQUIRE(question);
    CHECK(IsWindow(window));
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    DWORD code = 0;
    CHECK(setup.Wait(kSetupTimeoutMs, &code));
    CheckInstalled(saver, {});
    Uninstall(saver);
}
