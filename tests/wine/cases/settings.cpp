// The settings dialog through the saver program's configure mode: what it shows from the show
// file, what OK and Cancel store and return, the display settings it opens when it has no owner,
// the caption it paints, and the three information dialogs behind its buttons.
#include <cstdlib>

#include "harness.h"
#include "host_support.h"
#include "show_writer.h"
#include "test_song.h"

using namespace kvtest;
using hosttest::WaitUntil;

namespace {

const char kDialogClass[] = "#32770";

// Controls of dialog 2003.
const int kTitleText = 1000;
const int kDescription = 1001;
const int kHowToMake = 1002;
const int kEnableSound = 1003;
const int kEveryMonitor = 1005;
const int kTroubleshooting = 1004;
const int kWarranty = 5;
const int kWebSite = 1021;

// A dialog of the process with this caption, once it has set itself up and shows (a dialog has its
// caption, and may be found, before its set-up has ended).
HWND WaitForDialog(const char* caption, DWORD processId)
{
    HWND dialog = WaitForWindow(kDialogClass, caption, processId, 10000);
    if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 5000))
        return nullptr;
    return dialog;
}

struct SaverSetup {
    bool WriteShow = true;
    std::string Title = "KV Settings Show";
    std::string Description = "Sunsets over the sea.\r\nTwelve pictures.";
    bool Songs = false;
};

// The program copied as "<name>.scr" into a folder of the case with "<name>.dat" (and maybe a
// song) beside it, the way the authoring product installs a saver. The keys it touches go at the end.
class SettingsSaver {
public:
    SettingsSaver(const std::string& name, const SaverSetup& setup)
        : name_(name), setup_(setup), uninstallKey_(HKEY_LOCAL_MACHINE, UninstallKey(name)),
          settingsKey_(HKEY_CURRENT_USER, SettingsKey(setup.Title))
    {
        folder_ = CaseDir() + name + "\\";
        REQUIRE(MakeDirs(folder_));
        REQUIRE(CopyFileTo(ProgramPath("kelvane.scr"), folder_ + name + ".scr"));
        // WinExec finds a control.exe beside the program before the system's.
        REQUIRE(CopyFileTo(ProgramPath("control_probe.exe"), folder_ + "control.exe"));
        if (setup.WriteShow) {
            ShowSpec spec;
            spec.Header.FaceCount = 2;
            spec.Title = setup.Title;
            spec.Description = setup.Description;
            std::string error;
            const std::vector<uint8_t> bytes = BuildShowFile(spec, &error);
            REQUIRE(!bytes.empty());
            REQUIRE(WriteFileBytes(folder_ + name + ".dat", bytes));
        }
        if (setup.Songs)
            REQUIRE(WriteFileText(folder_ + "juk_0001.mp3", "a song"));
    }

    std::string Key() const { return SettingsKey(setup_.Title); }
    void SetSound(DWORD value) const { REQUIRE(RegSetDword(HKEY_CURRENT_USER, Key(), "Sound", value)); }
    bool Sound(DWORD* value) const { return RegGetDword(HKEY_CURRENT_USER, Key(), "Sound", value); }
    void SetEveryMonitor(DWORD value) const
    {
        REQUIRE(RegSetDword(HKEY_CURRENT_USER, Key(), "EveryMonitor", value));
    }
    bool EveryMonitor(DWORD* value) const
    {
        return RegGetDword(HKEY_CURRENT_USER, Key(), "EveryMonitor", value);
    }
    std::string ControlPanelLog() const { return folder_ + "control_ran.txt"; }
    const std::string& Folder() const { return folder_; }
    std::string Program() const { return folder_ + name_ + ".scr"; }

    // Starts configure mode with these arguments and waits for the dialog.
    HWND Open(Process& process, const std::string& arguments, const std::string& caption) const
    {
        REQUIRE(process.Start(Quote(Program()) + arguments, folder_));
        HWND dialog = WaitForDialog(caption.c_str(), process.Id());
        REQUIRE(dialog);
        return dialog;
    }

private:
    std::string name_;
    SaverSetup setup_;
    std::string folder_;
    RegistryKeyGuard uninstallKey_;
    RegistryKeyGuard settingsKey_;
};

// Waits for the process to end; its exit code as a signed number, or a value below -1000 on
// timeout.
int EndCode(Process& process, DWORD timeoutMs = 10000)
{
    if (!WaitUntil([&] { return !process.Running(); }, timeoutMs))
        return -1001;
    DWORD code = 0;
    process.Wait(0, &code);
    return static_cast<int>(code);
}

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

void Click(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    REQUIRE(button);
    PostMessageA(button, BM_CLICK, 0, 0);
}

// Escape, as the key reaches the dialog's focused control.
void PressEscape(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    HWND target = dialog;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
        target = info.hwndFocus;
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// The texts of a dialog's child windows, in their order.
std::vector<std::string> ChildTexts(HWND dialog)
{
    std::vector<std::string> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    return texts;
}

bool HasText(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

bool Checked(HWND dialog, int box = kEnableSound)
{
    return IsDlgButtonChecked(dialog, box) == BST_CHECKED;
}

// A control's place in the dialog's client area.
RECT PlaceOf(HWND dialog, int control)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(GetDlgItem(dialog, control), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The visible controls of the dialog (but the group of `control` itself) that overlap it.
int OverlapsOf(HWND dialog, int control)
{
    const RECT place = PlaceOf(dialog, control);
    int overlaps = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == GetDlgItem(dialog, control) || !IsWindowVisible(child))
            continue;
        RECT other, both;
        GetWindowRect(child, &other);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&other), 2);
        if (IntersectRect(&both, &place, &other))
            ++overlaps;
    }
    return overlaps;
}

// How far the control's middle lies from the dialog's middle, across.
int OffCentre(HWND dialog, int control)
{
    RECT client;
    GetClientRect(dialog, &client);
    const RECT place = PlaceOf(dialog, control);
    return std::abs((place.left + place.right) - client.right) / 2;
}
bool SoundBoxVisible(HWND dialog)
{
    return (GetWindowLongA(GetDlgItem(dialog, kEnableSound), GWL_STYLE) & WS_VISIBLE) != 0;
}

// A plain window of the driver that stands for the display settings as the dialog's owner.
class OwnerWindow {
public:
    OwnerWindow()
    {
        window_ = CreateWindowExA(0, "STATIC", "KV display settings", WS_POPUP, 0, 0, 50, 50, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        REQUIRE(window_);
    }
    ~OwnerWindow() { DestroyWindow(window_); }
    std::string Switch() const
    {
        return " /c:" + std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window_)));
    }

private:
    HWND window_;
};

}  // namespace

KV_CASE(the_dialog_shows_the_shows_title_and_description)
{
    SaverSetup setup;
    setup.Songs = true;
    SettingsSaver saver("KV Settings Texts", setup);
    Process run;
    HWND dialog = saver.Open(run, "", "KV Settings Show Screen Saver");
    CHECK_EQ(ItemText(dialog, kTitleText), setup.Title);
    CHECK_EQ(ItemText(dialog, kDescription), setup.Description);
    CHECK_EQ(ItemText(dialog, kWebSite), std::string("www.example.com"));
    CHECK_EQ(ItemText(dialog, kEnableSound), std::string("&Enable Sound"));
    CHECK_EQ(ItemText(dialog, kEveryMonitor), std::string("&Play on every monitor"));
    // Songs beside the show file: the box shows; no stored choice: both boxes are checked.
    CHECK(SoundBoxVisible(dialog));
    CHECK(Checked(dialog));
    CHECK(Checked(dialog, kEveryMonitor));
    // The two boxes share a row between the description and the buttons, overlapping nothing,
    // the pair centred in the dialog.
    const RECT sound = PlaceOf(dialog, kEnableSound), monitors = PlaceOf(dialog, kEveryMonitor);
    CHECK_EQ(sound.top, monitors.top);
    CHECK(sound.right < monitors.left);
    CHECK(PlaceOf(dialog, kDescription).bottom < sound.top);
    CHECK_EQ(OverlapsOf(dialog, kEnableSound), 0);
    CHECK_EQ(OverlapsOf(dialog, kEveryMonitor), 0);
    RECT pairArea;
    GetClientRect(dialog, &pairArea);
    CHECK(std::abs(sound.left + monitors.right - pairArea.right) <= 4);
    // The template: no system menu, the icon twice, the version.
    CHECK((GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) == 0);
    int icons = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (WindowClass(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            SendMessageA(child, STM_GETICON, 0, 0) != 0)
            ++icons;
    CHECK_EQ(icons, 2);
    CHECK(HasText(ChildTexts(dialog), "7.00"));

    // The caption painted across the top: dark text on the button face, above the title line.
    PumpMessages(300);
    RECT client;
    GetClientRect(dialog, &client);
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    const Screenshot shot = CaptureScreen();
    int dark = 0;
    for (int y = origin.y; y < origin.y + 12; ++y)
        for (int x = origin.x + client.right / 4; x < origin.x + client.right * 3 / 4; ++x)
            dark += Near(shot.At(x, y), {0, 0, 0}, 90) ? 1 : 0;
    KV_INFO("dark pixels in the caption band: " + std::to_string(dark));
    CHECK(dark > 40);
    if (CaseFailed())
        shot.SavePpm(CaseDir() + "settings.ppm");

    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);
}

KV_CASE(ok_stores_the_sound_and_monitor_choices_and_ends_with_1)
{
    struct Case {
        const char* What;
        bool Songs;
        int Stored;       // -1: nothing stored
        bool ClickBox;
        DWORD Expected;
        int StoredMonitors;  // "EveryMonitor": -1 nothing stored
        bool ClickMonitors;
        DWORD ExpectedMonitors;
    };
    const Case cases[] = {
        {"songs, nothing stored, OK", true, -1, false, 1, -1, false, 1},
        {"songs, stored 1, box cleared; every monitor cleared", true, 1, true, 0, -1, true, 0},
        {"songs, stored 0, box checked; every monitor stored 0, checked", true, 0, true, 1, 0, true, 1},
        {"no songs: hidden box, nothing stored", false, -1, false, 1, 1, false, 1},
        {"no songs: hidden box, stored 0; every monitor stored 0", false, 0, false, 0, 0, false, 0},
    };
    OwnerWindow owner;
    for (const Case& c : cases) {
        KV_INFO(c.What);
        SaverSetup setup;
        setup.Songs = c.Songs;
        SettingsSaver saver("KV Settings Ok " + std::to_string(&c - cases), setup);
        if (c.Stored >= 0)
            saver.SetSound(static_cast<DWORD>(c.Stored));
        if (c.StoredMonitors >= 0)
            saver.SetEveryMonitor(static_cast<DWORD>(c.StoredMonitors));
        Process run;
        HWND dialog = saver.Open(run, owner.Switch(), "KV Settings Show Screen Saver");
        CHECK_EQ(SoundBoxVisible(dialog), c.Songs);
        CHECK_EQ(Checked(dialog), c.Stored != 0);
        CHECK_EQ(Checked(dialog, kEveryMonitor), c.StoredMonitors != 0);
        // Alone on its row, the monitor box stands in the middle.
        if (!c.Songs)
            CHECK(OffCentre(dialog, kEveryMonitor) <= 2);
        if (c.ClickBox)
            Click(dialog, kEnableSound);
        if (c.ClickMonitors)
            Click(dialog, kEveryMonitor);
        PumpMessages(100);
        Click(dialog, IDOK);
        CHECK_EQ(EndCode(run), 1);
        DWORD sound = 99, everyMonitor = 99;
        CHECK(saver.Sound(&sound));
        CHECK_EQ(sound, c.Expected);
        CHECK(saver.EveryMonitor(&everyMonitor));
        CHECK_EQ(everyMonitor, c.ExpectedMonitors);
        // Started with an owner: the display settings are not opened again.
        PumpMessages(500);
        CHECK(!FileExists(saver.ControlPanelLog()));
    }
}

KV_CASE(ok_without_an_owner_opens_the_display_settings_on_their_saver_page)
{
    SettingsSaver saver("KV Settings Panel", {});
    Process run;
    HWND dialog = saver.Open(run, "", "KV Settings Show Screen Saver");
    Click(dialog, IDOK);
    CHECK_EQ(EndCode(run), 1);
    WaitUntil([&] { return FileExists(saver.ControlPanelLog()); }, 5000);
    PumpMessages(200);
    bool read = false;
    const std::vector<uint8_t> line = ReadFileBytes(saver.ControlPanelLog(), &read);
    REQUIRE(read);
    CHECK_EQ(std::string(line.begin(), line.end()), std::string("control.exe desk.cpl,@0,1"));
}

KV_CASE(cancel_stores_nothing_and_ends_with_2)
{
    OwnerWindow owner;
    for (int stored : {-1, 0}) {
        KV_INFO("stored " + std::to_string(stored));
        SaverSetup setup;
        setup.Songs = true;
        SettingsSaver saver("KV Settings Cancel " + std::to_string(stored), setup);
        if (stored >= 0)
            saver.SetSound(static_cast<DWORD>(stored));
        Process run;
        HWND dialog = saver.Open(run, owner.Switch(), "KV Settings Show Screen Saver");
        Click(dialog, kEnableSound);
        Click(dialog, kEveryMonitor);
        PumpMessages(100);
        Click(dialog, IDCANCEL);
        CHECK_EQ(EndCode(run), 2);
        DWORD sound = 99;
        if (stored < 0) {
            CHECK(!RegKeyExists(HKEY_CURRENT_USER, saver.Key()));
        } else {
            CHECK(saver.Sound(&sound));
            CHECK_EQ(sound, 0u);
            CHECK(!saver.EveryMonitor(&sound));
        }
    }
    // Started without an owner, Cancel opens nothing either.
    SettingsSaver saver("KV Settings Cancel", {});
    Process run;
    HWND dialog = saver.Open(run, "", "KV Settings Show Screen Saver");
    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);
    PumpMessages(500);
    CHECK(!FileExists(saver.ControlPanelLog()));
}

KV_CASE(a_title_of_length_0_gives_the_caption_screen_saver_alone)
{
    SaverSetup setup;
    setup.Title = "";
    SettingsSaver saver("KV Settings Untitled", setup);
    Process run;
    HWND dialog = saver.Open(run, "", " Screen Saver");
    CHECK_EQ(ItemText(dialog, kTitleText), std::string(""));
    CHECK_EQ(ItemText(dialog, kDescription), setup.Description);
    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);
}

KV_CASE(without_a_show_file_the_dialog_keeps_its_template_texts)
{
    SaverSetup setup;
    setup.WriteShow = false;
    SettingsSaver saver("KV Settings Showless", setup);
    Process run;
    HWND dialog = saver.Open(run, "", "NAME Screen Saver");
    CHECK_EQ(ItemText(dialog, kTitleText), std::string("NAME"));
    CHECK_EQ(ItemText(dialog, kDescription), std::string(""));
    CHECK(SoundBoxVisible(dialog));
    CHECK(Checked(dialog));
    CHECK_EQ(ItemText(dialog, kWebSite), std::string("www.example.com"));
    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);
}

KV_CASE(each_information_dialog_opens_from_its_button_and_closes_with_ok_and_escape)
{
    // The warranty box holds exactly the bytes of the program's "TEXT" 100 resource.
    std::string warranty;
    {
        HMODULE program = LoadLibraryExA(ProgramPath("kelvane.scr").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        REQUIRE(program);
        HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(100), "TEXT");
        if (CHECK(found)) {
            const void* data = LockResource(LoadResource(program, found));
            warranty.assign(static_cast<const char*>(data), SizeofResource(program, found));
        }
        FreeLibrary(program);
    }
    CHECK(warranty.size() > 500);
    CHECK(warranty.find("\r\n") != std::string::npos);
    CHECK(warranty.find('\0') == std::string::npos);

    struct Case {
        int Button;
        const char* Caption;
        std::vector<std::string> Texts;  // some of its children's texts
    };
    const Case cases[] = {
        {kHowToMake, "Vistrelle Ordering Info",
         {"This custom screen saver was created with", "VISTRELLE", "Or visit our website at",
          "www.example.com", "OK"}},
        {kWarranty, "Warranty", {warranty, "OK"}},
        {kTroubleshooting, "Troubleshooting",
         {"This screen saver requires you to have OPENGL32 on your system. The button below labeled "
          "\"Download Now\" will download:",
          "ftp://ftp.example.net/softlib/mslfiles/opengl95.exe",
          "This file contains OPENGL32 and instructions on how to install it.", "&Download Now", "OK"}},
    };

    SettingsSaver saver("KV Settings Info", {});
    Process run;
    HWND dialog = saver.Open(run, "", "KV Settings Show Screen Saver");
    for (const Case& c : cases) {
        KV_INFO(c.Caption);
        for (int close = 0; close < 2; ++close) {
            KV_INFO(close == 0 ? "closed with OK" : "closed with Escape");
            Click(dialog, c.Button);
            HWND info = WaitForDialog(c.Caption, run.Id());
            REQUIRE(info);
            CHECK(GetWindow(info, GW_OWNER) == dialog);
            const std::vector<std::string> texts = ChildTexts(info);
            for (const std::string& text : c.Texts)
                CHECK(HasText(texts, text));
            if (c.Button == kHowToMake)
                CHECK_EQ(ItemText(info, 1090), std::string("www.example.com"));
            if (close == 0)
                Click(info, IDOK);
            else
                PressEscape(info);
            CHECK(WaitUntil([&] { return !IsWindow(info); }, 5000));
            // The settings dialog stays.
            CHECK(IsWindow(dialog));
        }
    }
    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);
}

// A title too long for a key name of its own (256 to 259 characters, and longer ones, which the
// show file may hold): the dialog stores the choice under the key the scene reads, so a cleared box
// keeps the songs silent in the next full-screen run.
KV_CASE(a_title_too_long_for_a_key_still_carries_the_sound_choice_to_the_saver)
{
    for (size_t length : {257u, 300u}) {
        KV_INFO("title of " + std::to_string(length) + " characters");
        SaverSetup setup;
        setup.Title = std::string(length - 1, 'T') + "x";
        SettingsSaver saver("KV Settings Long " + std::to_string(length), setup);
        REQUIRE(WriteFileBytes(CaseDir() + "KV Settings Long " + std::to_string(length) + "\\juk00001.wav",
                               MakeTestWave(250, 0, 8000)));
        // The key holds 255 characters from the settings key's root on.
        const std::string key = SettingsKey(setup.Title).substr(0, 255);
        RegistryKeyGuard guard(HKEY_CURRENT_USER, key);
        const std::string program = saver.Program();
        OwnerWindow owner;
        for (DWORD expected : {1u, 0u}) {
            KV_INFO("the box " + std::string(expected ? "kept" : "cleared"));
            Process dialogRun;
            REQUIRE(dialogRun.Start(Quote(program) + owner.Switch()));
            HWND dialog = WaitForDialog(nullptr, dialogRun.Id());
            REQUIRE(dialog);
            CHECK_EQ(ItemText(dialog, kTitleText), setup.Title.substr(0, 259));
            // What the last OK stored shows again.
            CHECK(Checked(dialog));
            if (expected == 0)
                Click(dialog, kEnableSound);
            PumpMessages(100);
            Click(dialog, IDOK);
            CHECK_EQ(EndCode(dialogRun), 1);
            DWORD sound = 99;
            CHECK(RegGetDword(HKEY_CURRENT_USER, key, "Sound", &sound));
            CHECK_EQ(sound, expected);

            // The saver full screen: its scene keeps a song list only when songs are to play. The
            // scene is looked up afresh each time: a moment without the focus makes it anew.
            Process run;
            REQUIRE(run.Start(Quote(program) + " /s"));
            HWND host = hosttest::WaitForHost(run);
            REQUIRE(host);
            const auto songList = [&] {
                HWND scene = hosttest::SceneOf(host);
                return scene ? hosttest::SongListOf(scene) : nullptr;
            };
            // The scene first (its creation decodes the pictures and sets up the rendering
            // context), so that a list that never comes is not a scene that never came.
            CHECK(hosttest::WaitForScene(host, 8000) != nullptr);
            const bool listed = WaitUntil([&] { return songList() != nullptr; }, expected ? 5000 : 1500);
            CHECK_EQ(listed, expected == 1);
            run.Kill();
        }
    }
}

// A program that loads the saver as a module and runs its exported dialog: the dialog shows the show
// of the module that holds it, not one named after the program that runs it (which has a show file
// of its own name beside it here). The same for the exported saver procedure and the scene window
// it makes: banner and scene come from the module's show.
KV_CASE(the_exported_dialog_shows_the_show_of_the_module_that_holds_it)
{
    SaverSetup setup;
    setup.Title = "KV Module Show";
    SettingsSaver saver("KV Module Saver", setup);
    const std::string hostFolder = CaseDir() + "host\\";
    REQUIRE(MakeDirs(hostFolder));
    REQUIRE(CopyFileTo(ProgramPath("config_host.exe"), hostFolder + "config_host.exe"));
    RegistryKeyGuard hostKey(HKEY_LOCAL_MACHINE, UninstallKey("config_host"));
    ShowSpec decoy;
    decoy.Title = "KV Host Program Show";
    decoy.Description = "The show of the running program.";
    std::string error;
    const std::vector<uint8_t> bytes = BuildShowFile(decoy, &error);
    REQUIRE(!bytes.empty());
    REQUIRE(WriteFileBytes(hostFolder + "config_host.dat", bytes));

    Process run;
    REQUIRE(run.Start(Quote(hostFolder + "config_host.exe") + " " + Quote(saver.Program()), hostFolder));
    HWND dialog = WaitForDialog(nullptr, run.Id());
    REQUIRE(dialog);
    CHECK_EQ(WindowText(dialog), std::string("KV Module Show Screen Saver"));
    CHECK_EQ(ItemText(dialog, kTitleText), setup.Title);
    CHECK_EQ(ItemText(dialog, kDescription), setup.Description);
    Click(dialog, IDCANCEL);
    CHECK_EQ(EndCode(run), 2);

    // The saver procedure in a window of the host's own (of the module's instance) reads the banner
    // of the same show, and its scene window plays it: the songs beside the module's show, not
    // those beside the host program's. Without the host's show the procedure still finds its own;
    // a procedure or scene that looked for the running program's would refuse its creation.
    REQUIRE(WriteFileText(saver.Folder() + "jukSaver.wav", "a song"));
    REQUIRE(WriteFileText(hostFolder + "jukHosts.wav", "a song"));
    RunOptions options;
    options.Directory = hostFolder;
    for (const bool hostShow : {true, false}) {
        KV_INFO(hostShow ? "beside the host's own show" : "without a show of the host's");
        if (!hostShow)
            REQUIRE(DeleteFileA((hostFolder + "config_host.dat").c_str()));
        const RunResult hosted =
            Run(Quote(hostFolder + "config_host.exe") + " --window " + Quote(saver.Program()), options);
        REQUIRE(hosted.Started);
        CHECK_EQ(hosted.ExitCode, 0u);
        KV_INFO(hosted.Output);
        CHECK_EQ(OutputField(hosted.Output, "scene"), std::string("1"));
        const std::string song = OutputField(hosted.Output, "first_song");
        CHECK_EQ(song.substr(song.find_last_of('\\') + 1), std::string("jukSaver.wav"));
    }
}
