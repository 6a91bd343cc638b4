// The uninstaller end to end: an installed saver laid out the way the setup leaves it (the program
// in the system folder; a folder with its show file, songs, the uninstaller and "INSTALL.LOG"; the
// uninstall entry naming them; the settings key), then uninstall.exe run from the case's folder.
// Message boxes are found by caption, read and answered like any dialog.

#include "harness.h"
#include "self_delete_win.h"

#include <sddl.h>  // after <windows.h>

#include <algorithm>

using namespace kvtest;

namespace {

const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSettingsParent[] = "Software\\Tavrenic\\Made with Brisolde";
const char kSettingsRoot[] = "Software\\Tavrenic";
const char kOldBatchPath[] = "C:\\DelUS.bat";  // where the batch used to be: never touched now
const DWORD kTimeoutMs = 20000;

// The uninstaller's exit codes.
enum : DWORD { kRemoved = 0, kNotRemoved = 1, kNoRights = 2, kSaverInUse = 3, kLeftoversKept = 4, kDeclined = 5 };

const char* const kEntryValues[] = {"DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
                                    "Publisher",   "VersionMajor",    "VersionMinor"};
const char* const kSettingsValues[] = {"Sound", "Duration", "Resize"};

// The settings key the uninstaller removes (not the saver's own SettingsKey, which it leaves).
std::string RemovedSettingsKey(const std::string& name) { return std::string(kSettingsParent) + "\\" + name; }

// The system folder as this program sees it, ending in a backslash; the uninstaller, of the same
// width, sees the same folder.
std::string SystemFolder()
{
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, sizeof(folder));
    REQUIRE(length > 0 && length < sizeof(folder));
    return std::string(folder, length) + "\\";
}

// The self-deleting batches in the temporary folder ("kvu#####.bat").
std::vector<std::string> BatchFiles()
{
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof(temp), temp);
    std::vector<std::string> found;
    if (length == 0 || length >= sizeof(temp))
        return found;
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA((std::string(temp) + "kvu?????.bat").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(std::string(temp) + data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

bool WaitUntilNoBatch(DWORD timeoutMs)
{
    for (DWORD waited = 0;; waited += 50) {
        if (BatchFiles().empty())
            return true;
        if (waited >= timeoutMs)
            return false;
        Sleep(50);
    }
}

// One installed saver. The saver program and the registry keys are removed again when it goes out
// of scope.
struct Installation {
    Installation(const std::string& name, const std::string& folder)
        : Name(name), Folder(folder), Saver(SystemFolder() + name + ".scr"), Uninstaller(folder + "uninstall.exe"),
          Log(folder + "INSTALL.LOG"), entryGuard(HKEY_LOCAL_MACHINE, UninstallKey(name)),
          settingsGuard(HKEY_CURRENT_USER, RemovedSettingsKey(name)), soundGuard(HKEY_CURRENT_USER, SettingsKey(name))
    {
        Listed = {Saver, folder + name + ".dat", folder + "juk00001.wav", folder + "juk00002.mp3"};
    }
    ~Installation() { DeleteFileA(Saver.c_str()); }

    // The files, and the log as the setup writes it: the saver first, the uninstaller last.
    void WriteFiles(const std::vector<std::string>& addedLines = {})
    {
        REQUIRE(MakeDirs(Folder));
        for (const std::string& path : Listed)
            REQUIRE(WriteFileText(path, "installed file " + path));
        REQUIRE(CopyFileTo(ProgramPath("uninstall.exe"), Uninstaller));
        std::string log;
        for (const std::string& path : Listed)
            log += path + "\r\n";
        log += Uninstaller + "\r\n";
        for (const std::string& line : addedLines)
            log += line + "\r\n";
        REQUIRE(WriteFileText(Log, log));
    }

    void WriteRegistry()
    {
        const HKEY lm = HKEY_LOCAL_MACHINE, cu = HKEY_CURRENT_USER;
        REQUIRE(RegSetString(lm, UninstallKey(Name), "DisplayName", Name + " Screen Saver"));
        REQUIRE(RegSetString(lm, UninstallKey(Name), "UninstallString", Quote(Uninstaller)));
        REQUIRE(RegSetString(lm, UninstallKey(Name), "InstallLocation", Folder.substr(0, Folder.size() - 1)));
        REQUIRE(RegSetString(lm, UninstallKey(Name), "DisplayIcon", Saver));
        REQUIRE(RegSetString(lm, UninstallKey(Name), "Publisher", "KV Test Publisher"));
        REQUIRE(RegSetDword(lm, UninstallKey(Name), "VersionMajor", 7));
        REQUIRE(RegSetDword(lm, UninstallKey(Name), "VersionMinor", 1));
        REQUIRE(RegSetDword(cu, RemovedSettingsKey(Name), "Sound", 1));
        REQUIRE(RegSetDword(cu, RemovedSettingsKey(Name), "Duration", 30));
        REQUIRE(RegSetDword(cu, RemovedSettingsKey(Name), "Resize", 0));
        REQUIRE(RegSetDword(cu, SettingsKey(Name), "Sound", 0));
    }

    void Install()
    {
        WriteFiles();
        WriteRegistry();
    }

    // Everything as installed: files, log, uninstaller, both keys with all their values.
    void CheckIntact() const
    {
        for (const std::string& path : Listed)
            CHECK(FileExists(path));
        CHECK(FileExists(Log));
        CHECK(FileExists(Uninstaller));
        for (const char* value : kEntryValues)
            CHECK(RegValueExists(HKEY_LOCAL_MACHINE, UninstallKey(Name), value));
        for (const char* value : kSettingsValues)
            CHECK(RegValueExists(HKEY_CURRENT_USER, RemovedSettingsKey(Name), value));
    }

    // The listed files, the log and both keys are gone; the parents and the saver's own key stay.
    void CheckRemoved() const
    {
        for (const std::string& path : Listed)
            CHECK(!FileExists(path));
        CHECK(!FileExists(Log));
        CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(Name)));
        CHECK(!RegKeyExists(HKEY_CURRENT_USER, RemovedSettingsKey(Name)));
        CHECK(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallList));
        CHECK(RegKeyExists(HKEY_CURRENT_USER, kSettingsParent));
        CHECK(RegValueExists(HKEY_CURRENT_USER, SettingsKey(Name), "Sound"));
    }

    // After the uninstaller has exited, the batch deletes it, its folder and itself.
    void CheckSelfDeleted() const
    {
        CHECK(WaitUntilGone(Uninstaller, kTimeoutMs));
        CHECK(WaitUntilGone(Folder, kTimeoutMs));
        CHECK(WaitUntilNoBatch(kTimeoutMs));
    }

    std::string Name;
    std::string Folder;  // ends in a backslash
    std::string Saver;   // in the system folder
    std::string Uninstaller;
    std::string Log;
    std::vector<std::string> Listed;  // the saver first

private:
    RegistryKeyGuard entryGuard;
    RegistryKeyGuard settingsGuard;
    RegistryKeyGuard soundGuard;
};

void StartUninstaller(Process& process, const Installation& installed, const std::string& arguments)
{
    REQUIRE(WaitUntilNoBatch(kTimeoutMs));  // a batch of an earlier case must be gone
    std::string command = Quote(installed.Uninstaller);
    if (!arguments.empty())
        command += " " + arguments;
    REQUIRE(process.Start(command, CaseDir()));
}

// A silent run to its end; any message box would have kept it waiting.
DWORD RunSilently(const Installation& installed, const std::string& arguments = "/s")
{
    REQUIRE(WaitUntilNoBatch(kTimeoutMs));
    RunOptions options;
    options.Directory = CaseDir();
    options.TimeoutMs = kTimeoutMs;
    const RunResult run = Run(Quote(installed.Uninstaller) + " " + arguments, options);
    REQUIRE(run.Started);
    REQUIRE(!run.TimedOut);
    return run.ExitCode;
}

// A message box of the uninstaller, by caption.
HWND WaitForBox(const Process& process, const char* caption)
{
    return WaitForWindow("#32770", caption, process.Id(), kTimeoutMs);
}

std::string BoxText(HWND box)
{
    return WindowText(GetDlgItem(box, 0xFFFF));  // a message box's text control
}

void Answer(HWND box, int button)
{
    const HWND control = GetDlgItem(box, button);
    REQUIRE(control != nullptr);
    SendMessageA(control, BM_CLICK, 0, 0);
}

// Ends once the process exits with `expected`; a message box left open would keep it running.
void ExpectExit(Process& process, DWORD expected)
{
    DWORD code = 0xFFFF;
    const bool ended = process.Wait(kTimeoutMs, &code);
    CHECK(ended);
    if (ended)
        CHECK_EQ(code, expected);
}

void ExpectErrorBox(Process& process, const std::string& text, DWORD exitCode)
{
    const HWND box = WaitForBox(process, "Error!!!");
    REQUIRE(box != nullptr);
    CHECK_EQ(BoxText(box), text);
    Answer(box, IDOK);
    ExpectExit(process, exitCode);
}

// Answers the question with Yes.
void Confirm(Process& process)
{
    const HWND question = WaitForBox(process, "Confirm File Deletion");
    REQUIRE(question != nullptr);
    Answer(question, IDYES);
}

std::string SaverFolder(const std::string& name) { return CaseDir() + name + "\\"; }

const char kNotRemovedText[] = "Program not removed";
const char kAdminOnly[] = "This software was installed under an account with administrator rights. You should "
                          "log onto an account with administrator rights to uninstall this software.";

}  // namespace

KV_CASE(silent_removes_everything_then_itself_without_a_message)
{
    Installation installed("KV Sunset Beach", SaverFolder("Sunset Beach"));
    installed.Install();
    // Siblings of both keys stay.
    RegistryKeyGuard otherEntry(HKEY_LOCAL_MACHINE, UninstallKey("KV Other Saver"));
    RegistryKeyGuard otherSettings(HKEY_CURRENT_USER, RemovedSettingsKey("KV Other Saver"));
    REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey("KV Other Saver"), "DisplayName", "other"));
    REQUIRE(RegSetDword(HKEY_CURRENT_USER, RemovedSettingsKey("KV Other Saver"), "Sound", 1));

    CHECK_EQ(RunSilently(installed), kRemoved);
    installed.CheckRemoved();
    installed.CheckSelfDeleted();
    CHECK(RegValueExists(HKEY_LOCAL_MACHINE, UninstallKey("KV Other Saver"), "DisplayName"));
    CHECK(RegValueExists(HKEY_CURRENT_USER, RemovedSettingsKey("KV Other Saver"), "Sound"));
}

KV_CASE(every_spelling_of_the_silent_switch)
{
    const char* const switches[] = {"/S", "-s", "-S", "--x /silent"};
    int index = 0;
    for (const char* arguments : switches) {
        KV_INFO(std::string("arguments: ") + arguments);
        const std::string name = "KV Switch " + std::to_string(++index);
        Installation installed(name, SaverFolder(name));
        installed.Install();
        CHECK_EQ(RunSilently(installed, arguments), kRemoved);
        installed.CheckRemoved();
        installed.CheckSelfDeleted();
    }
}

KV_CASE(interactive_no_removes_nothing)
{
    Installation installed("KV Sunset Beach", SaverFolder("Saver Files"));
    installed.Install();
    Process process;
    StartUninstaller(process, installed, "/x -s");  // only the first slash counts: interactive
    const HWND question = WaitForBox(process, "Confirm File Deletion");
    REQUIRE(question != nullptr);
    CHECK_EQ(BoxText(question), std::string("Are you sure you want to completely remove KV Sunset Beach and all "
                                            "of its components?"));
    CHECK(GetDlgItem(question, IDYES) != nullptr);
    Answer(question, IDNO);
    ExpectExit(process, kDeclined);
    installed.CheckIntact();
    CHECK(RegValueExists(HKEY_CURRENT_USER, SettingsKey(installed.Name), "Sound"));
    CHECK(BatchFiles().empty());
}

KV_CASE(interactive_yes_removes_and_says_so)
{
    Installation installed("KV Harbour", SaverFolder("Harbour"));
    installed.Install();
    Process process;
    StartUninstaller(process, installed, "");
    const HWND question = WaitForBox(process, "Confirm File Deletion");
    REQUIRE(question != nullptr);
    CHECK_EQ(BoxText(question),
             std::string("Are you sure you want to completely remove KV Harbour and all of its components?"));
    Answer(question, IDYES);

    const HWND done = WaitForBox(process, "Program Removed");
    REQUIRE(done != nullptr);
    CHECK_EQ(BoxText(done), std::string("The program has been removed."));
    installed.CheckRemoved();  // all removal happens before the notice
    CHECK(FileExists(installed.Uninstaller));
    Answer(done, IDOK);
    ExpectExit(process, kRemoved);
    installed.CheckSelfDeleted();
}

// The log, or the uninstall entry that should name this program, cannot be used: nothing is removed.
// A silent run says so in its exit code and shows nothing; an interactive one says "Program not
// removed".
KV_CASE(unusable_log_or_entry_is_refused_and_nothing_removed)
{
    enum class Fault { MissingLog, HeldOpenLog, WholeLog, FirstLine, NoEntry, EntryNamesOther, TwoEntries, SaverPath };
    struct Refusal {
        const char* what;
        Fault fault;
        std::string text;  // the whole log, the line put first, or the entry's saver path
    };
    const std::string longName = std::string(260, 'n') + ".scr";
    const Refusal refusals[] = {
        {"missing log", Fault::MissingLog, ""},
        {"log held open by another program", Fault::HeldOpenLog, ""},
        {"empty log", Fault::WholeLog, ""},
        {"only control characters", Fault::WholeLog, std::string("\r\n\t\x01\x7F\0\r\n", 8)},
        {"first line without a dot", Fault::FirstLine, "C:\\Savers\\KV Refused"},
        {"first line another saver in the system folder", Fault::FirstLine, SystemFolder() + "KV Elsewhere.scr"},
        {"first line too long for its buffer", Fault::FirstLine, "C:\\Savers\\" + longName},
        {"no uninstall entry", Fault::NoEntry, ""},
        {"the entry starts another program", Fault::EntryNamesOther, ""},
        {"two entries start this program", Fault::TwoEntries, ""},
        {"the entry's saver in the install folder", Fault::SaverPath, "FOLDER"},
        {"the entry's saver under another name", Fault::SaverPath, SystemFolder() + "KV Elsewhere.scr"},
    };
    int index = 0;
    for (const Refusal& refusal : refusals) {
        KV_INFO(refusal.what);
        const std::string name = "KV Refused";
        Installation installed(name, SaverFolder("refused" + std::to_string(++index)));
        installed.Install();
        RegistryKeyGuard twin(HKEY_LOCAL_MACHINE, UninstallKey("KV Refused Twin"));
        switch (refusal.fault) {
        case Fault::MissingLog:
            REQUIRE(DeleteFileA(installed.Log.c_str()));
            break;
        case Fault::WholeLog:
            REQUIRE(WriteFileText(installed.Log, refusal.text));
            break;
        case Fault::FirstLine: {
            std::string log = refusal.text + "\r\n";
            for (const std::string& path : installed.Listed)
                log += path + "\r\n";
            REQUIRE(WriteFileText(installed.Log, log));
            break;
        }
        case Fault::NoEntry:
            RegDeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallKey(name));
            break;
        case Fault::EntryNamesOther:
            REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey(name), "UninstallString",
                                 Quote(installed.Folder + "other\\uninstall.exe")));
            break;
        case Fault::TwoEntries:
            REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey("KV Refused Twin"), "UninstallString",
                                 installed.Uninstaller));
            break;
        case Fault::SaverPath:
            REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey(name), "DisplayIcon",
                                 refusal.text == "FOLDER" ? installed.Folder + name + ".scr" : refusal.text));
            break;
        case Fault::HeldOpenLog:
            break;
        }
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (refusal.fault == Fault::HeldOpenLog) {
            holder = CreateFileA(installed.Log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            REQUIRE(holder != INVALID_HANDLE_VALUE);
        }
        CHECK_EQ(RunSilently(installed), kNotRemoved);
        if (refusal.fault == Fault::MissingLog) {
            Process process;
            StartUninstaller(process, installed, "");
            ExpectErrorBox(process, kNotRemovedText, kNotRemoved);
        }
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);

        for (const std::string& path : installed.Listed)
            CHECK(FileExists(path));
        CHECK(FileExists(installed.Uninstaller));
        CHECK_EQ(FileExists(installed.Log), refusal.fault != Fault::MissingLog);
        if (refusal.fault != Fault::NoEntry) {
            for (const char* value : kEntryValues)
                CHECK(RegValueExists(HKEY_LOCAL_MACHINE, UninstallKey(name), value));
        }
        for (const char* value : kSettingsValues)
            CHECK(RegValueExists(HKEY_CURRENT_USER, RemovedSettingsKey(name), value));
        CHECK(BatchFiles().empty());
    }
}

// Another product (its saver in the system folder, its folder, its uninstall entry) and files
// outside both folders: an edited log that names them deletes none of them. Added lines are
// skipped and this product still goes; a first line that is not this product's saver is refused.
KV_CASE(an_edited_log_deletes_nothing_of_another_product)
{
    Installation other("KV Other Product", SaverFolder("Other Product"));
    other.Install();
    const std::string outside = CaseDir() + "outside.txt";
    const std::string inSystem = SystemFolder() + "kvvictim.dll";
    REQUIRE(WriteFileText(outside, "not installed"));
    REQUIRE(WriteFileText(inSystem, "not installed"));
    struct Edit {
        const char* what;
        bool firstLineOther;
        DWORD exitCode;  // removed, the .dat under the other's name kept; or refused
    };
    const Edit edits[] = {
        {"lines added after the setup's", false, kLeftoversKept},
        {"a first line naming the other product's saver", true, kNotRemoved},
    };
    int index = 0;
    for (const Edit& edit : edits) {
        KV_INFO(edit.what);
        Installation installed("KV Edited", SaverFolder("Edited " + std::to_string(++index)));
        std::vector<std::string> added = other.Listed;
        added.insert(added.end(), {other.Uninstaller, other.Log, outside, inSystem,
                                   installed.Folder + "..\\Other Product\\juk00001.wav",
                                   installed.Folder + "KV Other Product.dat"});
        installed.WriteFiles(added);
        installed.WriteRegistry();
        REQUIRE(WriteFileText(installed.Folder + "KV Other Product.dat", "a file the setup did not install"));
        if (edit.firstLineOther)
            REQUIRE(WriteFileText(installed.Log, other.Saver + "\r\n" + ReadFileText(installed.Log)));

        CHECK_EQ(RunSilently(installed), edit.exitCode);
        other.CheckIntact();
        CHECK(FileExists(outside));
        CHECK(FileExists(inSystem));
        CHECK(FileExists(installed.Folder + "KV Other Product.dat"));
        if (!edit.firstLineOther) {
            installed.CheckRemoved();
            CHECK(WaitUntilGone(installed.Uninstaller, kTimeoutMs));
            CHECK(WaitUntilNoBatch(kTimeoutMs));
        } else {
            installed.CheckIntact();
        }
    }
    DeleteFileA(inSystem.c_str());
}

KV_CASE(user_without_rights_is_told_and_nothing_removed)
{
    for (const bool silent : {true, false}) {
        KV_INFO(silent ? "silent" : "interactive");
        Installation installed("KV Admin Only", SaverFolder(silent ? "Admin Silent" : "Admin Asked"));
        installed.Install();
        WriteDeniedKey denied(HKEY_LOCAL_MACHINE, UninstallKey(installed.Name));
        HKEY probe = nullptr;
        REQUIRE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(installed.Name).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &probe, nullptr) == ERROR_ACCESS_DENIED);
        if (silent) {
            CHECK_EQ(RunSilently(installed), kNoRights);
        } else {
            Process process;
            StartUninstaller(process, installed, "");
            Confirm(process);
            ExpectErrorBox(process, kAdminOnly, kNoRights);
        }
        installed.CheckIntact();
        CHECK(BatchFiles().empty());
    }
}

// The saver runs (here its settings dialog, which holds the program as the saver does): nothing is
// removed while it does. Silent: its exit code; interactive: Retry once it has ended goes on.
KV_CASE(a_running_saver_stops_the_uninstaller_before_it_removes_anything)
{
    Installation installed("KV Running", SaverFolder("Running"));
    installed.Install();
    REQUIRE(CopyFileTo(ProgramPath("kelvane.scr"), installed.Saver));
    Process saver;
    REQUIRE(saver.Start(Quote(installed.Saver) + " /c", CaseDir()));
    const HWND saverWindow = WaitForWindow(nullptr, nullptr, saver.Id(), kTimeoutMs);
    REQUIRE(saverWindow != nullptr);

    CHECK_EQ(RunSilently(installed), kSaverInUse);
    installed.CheckIntact();

    for (const int button : {IDCANCEL, IDRETRY}) {
        KV_INFO(button == IDCANCEL ? "Cancel" : "Retry");
        Process process;
        StartUninstaller(process, installed, "");
        Confirm(process);
        const HWND box = WaitForBox(process, "Screen saver in use");
        REQUIRE(box != nullptr);
        CHECK_EQ(BoxText(box), installed.Saver + " is in use: close the screen saver (also its preview in the display "
                                                 "settings and its settings dialog) and choose Retry. Cancel leaves "
                                                 "everything as it is.");
        installed.CheckIntact();
        if (button == IDCANCEL) {
            Answer(box, IDCANCEL);
            ExpectExit(process, kSaverInUse);
            installed.CheckIntact();
            CHECK(BatchFiles().empty());
        } else {
            saver.Kill();
            CHECK(saver.Wait(kTimeoutMs));
            Answer(box, IDRETRY);
            const HWND done = WaitForBox(process, "Program Removed");
            REQUIRE(done != nullptr);
            Answer(done, IDOK);
            ExpectExit(process, kRemoved);
            installed.CheckRemoved();
            installed.CheckSelfDeleted();
        }
    }
}

// A line longer than a path can be comes back cut; the cut text names a real file here, which must
// survive. What is left in the folder is then reported in the exit code.
KV_CASE(cut_line_is_skipped_not_deleted)
{
    Installation installed("KV Long Lines", SaverFolder("Long Lines"));
    std::string victim = installed.Folder;
    victim += std::string(259 - victim.size() - 4, 'v') + ".dat";
    REQUIRE(victim.size() == 259);
    // Cut to 259 characters, the line would name the victim.
    installed.WriteFiles({victim + "-and-more.dat"});
    installed.WriteRegistry();
    REQUIRE(WriteFileText(victim, "must survive"));

    CHECK_EQ(RunSilently(installed), kLeftoversKept);
    CHECK(FileExists(victim));
    installed.CheckRemoved();
    CHECK(WaitUntilGone(installed.Uninstaller, kTimeoutMs));
    CHECK(WaitUntilNoBatch(kTimeoutMs));
}

// A file added after the install keeps the folder: interactive runs say so in a box (then the
// notice), silent ones in their exit code alone.
KV_CASE(file_added_after_installation_is_reported_and_its_folder_kept)
{
    for (const bool silent : {false, true}) {
        KV_INFO(silent ? "silent" : "interactive");
        Installation installed("KV Leftover", SaverFolder(silent ? "Leftover Silent" : "Leftover"));
        installed.Install();
        const std::string extra = installed.Folder + "my notes.txt";
        REQUIRE(WriteFileText(extra, "added later"));

        if (silent) {
            CHECK_EQ(RunSilently(installed), kLeftoversKept);
        } else {
            Process process;
            StartUninstaller(process, installed, "");
            Confirm(process);
            const HWND warning = WaitForBox(process, "Not all files deleted");
            REQUIRE(warning != nullptr);
            std::string folder = installed.Folder;
            folder.pop_back();
            CHECK_EQ(BoxText(warning), "Not all files associated with this program were deleted.  For a list of files "
                                       "that were added after installation, look in the directory '" + folder + "'.");
            installed.CheckRemoved();
            Answer(warning, IDOK);
            const HWND done = WaitForBox(process, "Program Removed");
            REQUIRE(done != nullptr);
            Answer(done, IDOK);
            ExpectExit(process, kLeftoversKept);
        }
        installed.CheckRemoved();
        // The batch still runs: the uninstaller and the batch go, the folder and the extra file stay.
        CHECK(WaitUntilGone(installed.Uninstaller, kTimeoutMs));
        CHECK(WaitUntilNoBatch(kTimeoutMs));
        CHECK(FileExists(extra));
    }
}

namespace {

// Files planted for a case where other cases must never meet them; gone when the scope ends.
struct PlantedFiles {
    ~PlantedFiles()
    {
        for (const std::string& path : Paths)
            DeleteFileA(path.c_str());
    }
    void Plant(const std::string& path, const std::string& text)
    {
        Paths.push_back(path);
        REQUIRE(WriteFileText(path, text));
    }
    std::vector<std::string> Paths;
};

}  // namespace

// Spaces and characters outside ASCII (in the ANSI code page) in the folder and the program's name.
// What a user may plant where the batch used to live and work (the drive's root) and in the
// uninstaller's current folder is neither run nor touched: a file under the batch's old name, and
// "attrib" as a batch file of its own.
KV_CASE(odd_folder_name_and_planted_files_are_left_alone)
{
    Installation installed("KV Caf\xE9 \xC5sa", SaverFolder("Fl\xFC ge \xE9t\xE9 (x86)"));
    installed.Install();
    const std::string marker = CaseDir() + "planted program ran.txt";
    const std::string plantedBatch = "@echo ran > \"" + marker + "\"\r\n";
    PlantedFiles planted;
    planted.Plant(kOldBatchPath, "@echo a file of the user's\r\n");
    planted.Plant("C:\\attrib.bat", plantedBatch);
    planted.Plant(CaseDir() + "attrib.bat", plantedBatch);

    CHECK_EQ(RunSilently(installed, "-s"), kRemoved);
    installed.CheckRemoved();
    installed.CheckSelfDeleted();
    CHECK_EQ(ReadFileText(kOldBatchPath), std::string("@echo a file of the user's\r\n"));
    CHECK(!FileExists(marker));
}

// Two uninstalls at the same time: each has a batch of its own, and both savers go completely.
KV_CASE(two_uninstalls_at_once_never_share_a_batch)
{
    Installation first("KV Twin One", SaverFolder("Twin One"));
    Installation second("KV Twin Two", SaverFolder("Twin Two"));
    first.Install();
    second.Install();
    Process one, two;
    StartUninstaller(one, first, "/s");
    REQUIRE(two.Start(Quote(second.Uninstaller) + " /s", CaseDir()));
    ExpectExit(one, kRemoved);
    ExpectExit(two, kRemoved);
    first.CheckRemoved();
    second.CheckRemoved();
    first.CheckSelfDeleted();
    second.CheckSelfDeleted();
}

// The settings key and its parents were never written: none of them is made, and the uninstall
// entry goes as usual.
KV_CASE(missing_settings_keys_are_not_made)
{
    RegistryKeyGuard root(HKEY_CURRENT_USER, kSettingsRoot);
    Installation installed("KV No Keys", SaverFolder("No Keys"));
    installed.Install();
    RegDeleteKeyTree(HKEY_CURRENT_USER, kSettingsRoot);
    REQUIRE(!RegKeyExists(HKEY_CURRENT_USER, kSettingsRoot));

    CHECK_EQ(RunSilently(installed), kRemoved);
    CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(installed.Name)));
    CHECK(!RegKeyExists(HKEY_CURRENT_USER, kSettingsRoot));
    installed.CheckSelfDeleted();
}

// A read-only uninstaller (as files copied from a CD are): the uninstaller clears the attribute
// itself, since the batch runs no program but the command processor.
KV_CASE(a_read_only_uninstaller_is_still_deleted)
{
    Installation installed("KV Stubborn RO", SaverFolder("Stubborn RO"));
    installed.Install();
    REQUIRE(SetFileAttributesA(installed.Uninstaller.c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK_EQ(RunSilently(installed), kRemoved);
    installed.CheckRemoved();
    installed.CheckSelfDeleted();
}

// An uninstaller held open by another program for good: the batch retries a bounded number of
// times, then goes on to the folder and deletes itself; it never loops for ever.
KV_CASE(an_undeletable_uninstaller_never_keeps_the_batch_looping)
{
    Installation installed("KV Stubborn Open", SaverFolder("Stubborn Open"));
    installed.Install();
    const HANDLE holder = CreateFileA(installed.Uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(holder != INVALID_HANDLE_VALUE);
    CHECK_EQ(RunSilently(installed), kRemoved);
    installed.CheckRemoved();
    // Fifty tries, each starting the command processor: some seconds under Wine, up to a minute and
    // more when the machine is busy.
    CHECK(WaitUntilNoBatch(105000));
    CHECK(FileExists(installed.Uninstaller));
    CloseHandle(holder);
    CHECK(DeleteFileA(installed.Uninstaller.c_str()));
}

// The platform's active screen saver, stored as the display control panel does (short path) or as
// a long path, goes with the saver it named; another saver stays active.
KV_CASE(the_active_saver_setting_goes_only_with_the_saver_it_named)
{
    DesktopSettingsGuard desktop;
    const struct {
        const char* What;
        int Form;  // 0 the program's short path, 1 its long path in other letter case, 2 another saver
    } cases[] = {{"short path", 0}, {"long path", 1}, {"another saver", 2}};
    for (const auto& c : cases) {
        KV_INFO(c.What);
        Installation installed("KV Active Saver", SaverFolder("Active Saver Folder"));
        installed.Install();
        std::string active = ShortPath(installed.Saver);
        if (c.Form == 1) {
            active = installed.Saver;
            CharUpperA(&active[0]);
        }
        if (c.Form == 2)
            active = "C:\\windows\\system32\\KV Other.scr";
        REQUIRE(RegSetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", active));
        CHECK_EQ(RunSilently(installed), kRemoved);
        installed.CheckRemoved();
        installed.CheckSelfDeleted();
        std::string left;
        const bool kept = RegGetString(HKEY_CURRENT_USER, kDesktopKey, "SCRNSAVE.EXE", &left);
        CHECK_EQ(kept, c.Form == 2);
        if (kept)
            CHECK_EQ(left, active);
        else
            CHECK(RegGetString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive", &left) && left == "0");
    }
}


namespace {

// The access list of a file, as the platform reports it.
struct FileAccess {
    bool Read = false;
    std::vector<std::string> Allowed;  // the SIDs of the allowing entries, as text
    std::vector<DWORD> Masks;
    int OtherEntries = 0;            // entries that are not plain allowing ones
};

FileAccess ReadFileAccess(const std::string& path)
{
    FileAccess access;
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), size, &size))
        return access;
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(buffer.data(), &present, &list, &defaulted) || !present || !list)
        return access;
    access.Read = true;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(list, i, reinterpret_cast<void**>(&header)))
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ++access.OtherEntries;
            continue;
        }
        ACCESS_ALLOWED_ACE* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        char* sid = nullptr;
        if (ConvertSidToStringSidA(&entry->SidStart, &sid)) {
            access.Allowed.push_back(sid);
            access.Masks.push_back(entry->Mask);
            LocalFree(sid);
        }
    }
    return access;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

std::string OwnUserSid()
{
    HANDLE token = nullptr;
    REQUIRE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE buffer[256];
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    REQUIRE(got);
    char* sid = nullptr;
    REQUIRE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid));
    const std::string text = sid;
    LocalFree(sid);
    return text;
}

}  // namespace

// Windows would enforce the list; Wine keeps only what Unix permissions can hold (it reports an
// entry for the owner, the system and, when others may use the file, everyone), so that is what is
// checked: the batch file is always a new one (a file already at its name, planted or another
// uninstall's, is neither reused nor replaced), with entries for none but the system, the
// administrators and the uninstaller's user, that user with full access. Whether the list is also
// cut off from the folder's cannot be seen here.
KV_CASE(the_batch_file_is_made_anew_with_an_access_list_of_its_own)
{
    const std::string user = OwnUserSid();
    {
        const std::string planted = CaseDir() + "kvu00001.bat";
        PSECURITY_DESCRIPTOR open = nullptr;
        REQUIRE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), open, FALSE};
        const HANDLE file = CreateFileA(planted.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS, 0, nullptr);
        LocalFree(open);
        REQUIRE(file != INVALID_HANDLE_VALUE);
        DWORD written = 0;
        REQUIRE(WriteFile(file, "planted", 7, &written, nullptr) && written == 7);
        CloseHandle(file);
        CHECK(CreateBatchFile(planted.c_str()) == INVALID_HANDLE_VALUE);
        CHECK_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
        CHECK_EQ(ReadFileText(planted), std::string("planted"));
        const FileAccess kept = ReadFileAccess(planted);
        CHECK(std::count(kept.Allowed.begin(), kept.Allowed.end(), "S-1-1-0") == 1);
    }
    const std::string path = CaseDir() + "kvu00002.bat";
    const HANDLE batch = CreateBatchFile(path.c_str());
    REQUIRE(batch != INVALID_HANDLE_VALUE);
    CloseHandle(batch);
    const FileAccess after = ReadFileAccess(path);
    REQUIRE(after.Read);
    KV_INFO("made: " + Joined(after.Allowed));
    CHECK_EQ(after.OtherEntries, 0);
    bool userHasAll = false;
    for (size_t i = 0; i < after.Allowed.size(); ++i) {
        const std::string& sid = after.Allowed[i];
        CHECK(sid == "S-1-5-18" || sid == "S-1-5-32-544" || sid == user);
        if (sid == user)
            userHasAll = (after.Masks[i] & FILE_ALL_ACCESS) == DWORD(FILE_ALL_ACCESS);
    }
    CHECK(userHasAll);
}
