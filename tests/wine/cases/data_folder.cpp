// Where a saver finds its show file: the common application data (only where standard users can
// neither change nor replace its folder), the recorded install location, or its own folder; seen
// from a copy of the probe program installed under a saver's name, run as it is and as a standard
// user runs it (the limited token), and from the saver's settings dialog.
#include <aclapi.h>  // after <windows.h>, through harness.h
#include <sddl.h>

#include "harness.h"
#include "show_writer.h"

using namespace kvtest;

namespace {

struct ProbeAnswer {
    std::string DataDir;
    std::string SaverName;
    std::string ShowFile;
};

enum class RunAs { Itself, StandardUser };

// Installs the probe as `fileName` in `folder` and runs it, by `runAs` when given (a short path),
// as the driver runs or with a standard user's limited token.
ProbeAnswer RunProbe(const std::string& folder, const std::string& fileName, const std::string& runAs = "",
                     RunAs user = RunAs::Itself)
{
    REQUIRE(MakeDirs(folder));
    const std::string program = folder + fileName;
    REQUIRE(CopyFileTo(ProgramPath("showdata_probe.exe"), program));
    RunOptions options;
    options.Directory = CaseDir();
    options.AsStandardUser = user == RunAs::StandardUser;
    const RunResult run = Run(Quote(runAs.empty() ? program : runAs), options);
    REQUIRE(run.Started);
    CHECK_EQ(run.ExitCode, 0u);
    KV_INFO("probe said: " + run.Output);
    // 3: the limited token, as the platform gives a standard user's programs; 2: elevated.
    CHECK_EQ(OutputField(run.Output, "Elevation"), std::string(user == RunAs::StandardUser ? "3" : "2"));
    return {OutputField(run.Output, "DataDir", "<missing>"), OutputField(run.Output, "SaverName", "<missing>"),
            OutputField(run.Output, "ShowFile", "<missing>")};
}

const RunAs kBothUsers[] = {RunAs::Itself, RunAs::StandardUser};

// Records `folder` (ending in a backslash) as the saver's install location, without its backslash
// as the setup program writes it (the lookup appends one, also after one that is there).
void RecordInstallLocation(const std::string& name, const std::string& folder)
{
    REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey(name), "InstallLocation", folder.substr(0, folder.size() - 1)));
}

std::string Who(RunAs user) { return user == RunAs::StandardUser ? "as a standard user" : "elevated"; }

// Gives the folder an access list that lets everyone do anything.
void OpenToEveryone(const std::string& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    REQUIRE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                 nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    const DWORD rc = SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr);
    LocalFree(descriptor);
    REQUIRE(rc == ERROR_SUCCESS);
}

// The saver's folder in the common application data and an install location recorded for it:
// the install location when the first is passed over.
struct TwoPlaces {
    std::string Name;
    RegistryKeyGuard Key;
    std::string Common;
    std::string Installed;

    explicit TwoPlaces(const std::string& name)
        : Name(name), Key(HKEY_LOCAL_MACHINE, UninstallKey(name)), Common(kCommonData + name + "\\"),
          Installed(CaseDir() + "Installed Here\\")
    {
        REQUIRE(MakeDirs(Common));
        REQUIRE(MakeDirs(Installed));
        RecordInstallLocation(name, Installed);
    }
    ~TwoPlaces() { RemoveTree(kCommonData); }
};

}  // namespace

KV_CASE(a_common_data_folder_that_standard_users_may_change_is_passed_over)
{
    // Wine makes each folder's list up from its Unix mode: its owner is the signed-in account,
    // which may do anything in it (and is, under the limited token, a standard user), everyone
    // else may read. Given a list of its own that lets everyone write, the folder is as open as it
    // gets. Either way the install location is taken, elevated or not.
    for (bool everyone : {false, true}) {
        TwoPlaces places("KV Open Common Saver");
        if (everyone)
            OpenToEveryone(places.Common);
        for (RunAs user : kBothUsers) {
            KV_INFO(std::string(everyone ? "open to everyone, " : "Wine's own list, ") + Who(user));
            const ProbeAnswer answer = RunProbe(CaseDir() + "prog\\", places.Name + ".scr", "", user);
            CHECK_EQ(answer.DataDir, ShortPath(places.Installed));
            CHECK_EQ(answer.ShowFile, ShortPath(places.Installed) + places.Name + ".dat");
        }
    }
}

KV_CASE(a_standard_user_finds_the_install_location_through_a_read_only_entry)
{
    // The machine-wide entry as a standard user meets it: readable, not writable. Reading asks
    // for no more than reading needs, so the install location is found all the same.
    const std::string name = "KV Read Only Entry Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    const std::string installed = CaseDir() + "Installed Here\\";
    REQUIRE(MakeDirs(installed));
    RecordInstallLocation(name, installed);
    WriteDeniedKey readOnly(HKEY_LOCAL_MACHINE, UninstallKey(name), kReadOnlyKeySddl);
    // The list holds: all access is refused even to the driver, reading is not.
    HKEY handle = nullptr;
    REQUIRE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(name).c_str(), 0, KEY_ALL_ACCESS, &handle) ==
            ERROR_ACCESS_DENIED);
    REQUIRE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(name).c_str(), 0, KEY_QUERY_VALUE, &handle) ==
            ERROR_SUCCESS);
    RegCloseKey(handle);

    for (RunAs user : kBothUsers) {
        KV_INFO(Who(user));
        const ProbeAnswer answer = RunProbe(CaseDir() + "prog\\", name + ".scr", "", user);
        CHECK_EQ(answer.DataDir, ShortPath(installed));
    }
}

KV_CASE(a_standard_user_s_settings_dialog_shows_the_show_of_the_install_location)
{
    // The saver itself, as the display settings start it for a standard user: its show lies in
    // the install location that a read-only entry records, none beside the program.
    const std::string name = "KV Standard User Saver";
    const std::string title = "KV Standard User Show";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    const std::string installed = CaseDir() + "Installed Here\\";
    const std::string programFolder = CaseDir() + "prog\\";
    REQUIRE(MakeDirs(installed));
    REQUIRE(MakeDirs(programFolder));
    REQUIRE(CopyFileTo(ProgramPath("kelvane.scr"), programFolder + name + ".scr"));
    ShowSpec spec;
    spec.Header.FaceCount = 2;
    spec.Title = title;
    std::string error;
    const std::vector<uint8_t> bytes = BuildShowFile(spec, &error);
    REQUIRE(!bytes.empty());
    REQUIRE(WriteFileBytes(installed + name + ".dat", bytes));
    RecordInstallLocation(name, installed);
    WriteDeniedKey readOnly(HKEY_LOCAL_MACHINE, UninstallKey(name), kReadOnlyKeySddl);

    Process settings;
    REQUIRE(settings.StartAsStandardUser(Quote(programFolder + name + ".scr") + " /c", programFolder));
    const HWND dialog = WaitForWindow("#32770", (title + " Screen Saver").c_str(), settings.Id(), 10000);
    CHECK(dialog != nullptr);
    if (dialog) {
        CHECK_EQ(WindowText(GetDlgItem(dialog, 1000)), title);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        CHECK(settings.Wait(10000));
    }
}

KV_CASE(install_location_of_an_existing_folder)
{
    const std::string name = "KV Located Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    const std::string installed = CaseDir() + "Installed Here\\";
    REQUIRE(MakeDirs(installed));
    RecordInstallLocation(name, installed);

    const ProbeAnswer answer = RunProbe(CaseDir() + "prog\\", name + ".scr");
    CHECK_EQ(answer.DataDir, ShortPath(installed));
}

KV_CASE(install_location_of_a_missing_folder_falls_back_to_the_program_folder)
{
    const std::string name = "KV Moved Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    REQUIRE(RegSetString(HKEY_LOCAL_MACHINE, UninstallKey(name), "InstallLocation", CaseDir() + "gone"));

    const std::string programFolder = CaseDir() + "prog\\";
    const ProbeAnswer answer = RunProbe(programFolder, name + ".scr");
    CHECK_EQ(answer.DataDir, ShortPath(programFolder));
}

KV_CASE(no_saver_folder_and_no_entry_uses_the_program_folder_and_creates_no_key)
{
    // Reading writes nothing, also where the program could (elevated).
    const std::string name = "KV Plain Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    for (RunAs user : kBothUsers) {
        KV_INFO(Who(user));
        REQUIRE(!RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(name)));
        const std::string programFolder = CaseDir() + "Program Folder With Spaces\\";
        const ProbeAnswer answer = RunProbe(programFolder, name + ".scr", "", user);
        CHECK_EQ(answer.DataDir, ShortPath(programFolder));
        CHECK(answer.DataDir.find(' ') == std::string::npos);   // the short form
        CHECK(!RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(name)));
    }
}

KV_CASE(started_under_its_short_path_the_saver_keeps_its_long_name)
{
    const std::string name = "KV Long Named Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    const std::string installed = CaseDir() + "Installed Here\\";
    REQUIRE(MakeDirs(installed));
    RecordInstallLocation(name, installed);
    const std::string folder = CaseDir() + "prog\\";
    REQUIRE(MakeDirs(folder));
    REQUIRE(CopyFileTo(ProgramPath("showdata_probe.exe"), folder + name + ".scr"));
    const std::string shortProgram = ShortPath(folder + name + ".scr");
    CHECK(shortProgram.find(name) == std::string::npos);

    const ProbeAnswer answer = RunProbe(folder, name + ".scr", shortProgram);
    CHECK_EQ(answer.SaverName, name);
    CHECK_EQ(answer.DataDir, ShortPath(installed));
}

KV_CASE(a_name_with_several_dots_is_cut_at_the_last_one)
{
    const std::string name = "KV.Best.Saver";
    RegistryKeyGuard key(HKEY_LOCAL_MACHINE, UninstallKey(name));
    const std::string installed = CaseDir() + "Installed Here\\";
    REQUIRE(MakeDirs(installed));
    RecordInstallLocation(name, installed);

    const ProbeAnswer answer = RunProbe(CaseDir() + "prog\\", name + ".scr");
    CHECK_EQ(answer.SaverName, name);
    CHECK_EQ(answer.DataDir, ShortPath(installed));
    CHECK_EQ(answer.ShowFile, ShortPath(installed) + name + ".dat");
}
