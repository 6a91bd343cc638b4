// The saver on two monitors, as a user with a second monitor sees it: what the X server shows while
// kelvane.scr runs full screen. These cases need a session with two monitors (scripts/wine-session.sh
// with KELVANE_MONITORS="PRIMARY SECOND SIDE", which ctest's wine.monitors_* tests start): the
// primary at 0,0 and the second beside it on SIDE, the desktop painted #ff00ff.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host_support.h"
#include "scene_support.h"
#include "test_song.h"

using namespace kvtest;
using namespace hosttest;
using namespace scenetest;

namespace {

// The desktop's colour in the two-monitor session: no picture of the tests has it.
const Colour kDesktop = {255, 0, 255};

const DWORD kFirstPicturesMs = 30000;

// The two monitors as the session set them up, in screen coordinates (the primary's top-left is
// 0,0), read from KELVANE_MONITORS.
struct Monitors {
    RECT Primary = {0, 0, 0, 0};
    RECT Second = {0, 0, 0, 0};
    std::string Side;
};

Monitors SessionMonitors()
{
    const char* text = std::getenv("KELVANE_MONITORS");
    REQUIRE(text != nullptr);   // the case runs only in a two-monitor session
    std::istringstream in(text);
    std::string primary, second, side;
    in >> primary >> second >> side;
    int pw = 0, ph = 0, sw = 0, sh = 0;
    REQUIRE(std::sscanf(primary.c_str(), "%dx%d", &pw, &ph) == 2);
    REQUIRE(std::sscanf(second.c_str(), "%dx%d", &sw, &sh) == 2);
    Monitors m;
    m.Side = side;
    SetRect(&m.Primary, 0, 0, pw, ph);
    if (side == "right")
        SetRect(&m.Second, pw, 0, pw + sw, sh);
    else if (side == "left")
        SetRect(&m.Second, -sw, 0, 0, sh);
    else if (side == "below")
        SetRect(&m.Second, 0, ph, sw, ph + sh);
    else
        SetRect(&m.Second, 0, -sh, sw, 0);
    return m;
}

RECT VirtualScreen()
{
    RECT r;
    SetRect(&r, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return r;
}

std::string Describe(const RECT& r)
{
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

bool Same(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

// The platform sees both monitors where the session put them; the screen shot starts at the
// virtual screen's top-left corner.
Monitors CheckedMonitors()
{
    const Monitors m = SessionMonitors();
    RECT both;
    UnionRect(&both, &m.Primary, &m.Second);
    KV_INFO("virtual screen " + Describe(VirtualScreen()) + ", monitors " + Describe(m.Primary) +
            " and " + Describe(m.Second));
    REQUIRE(Same(VirtualScreen(), both));
    return m;
}

// A rectangle of the screen as an area of the X screen shot.
SceneArea InShot(const RECT& r)
{
    const RECT screen = VirtualScreen();
    return {int(r.left - screen.left), int(r.top - screen.top), int(r.right - r.left),
            int(r.bottom - r.top)};
}

RECT WindowOnScreen(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// The host's scene windows, in the order of the window list.
std::vector<HWND> ScenesOf(HWND host)
{
    std::vector<HWND> scenes;
    for (HWND child = FindWindowExA(host, nullptr, kSceneClass, nullptr); child;
         child = FindWindowExA(host, child, kSceneClass, nullptr))
        scenes.push_back(child);
    return scenes;
}

// The scene window whose area lies within the monitor; null for none.
HWND SceneOn(const std::vector<HWND>& scenes, const RECT& monitor)
{
    for (HWND scene : scenes) {
        RECT r = WindowOnScreen(scene), inside;
        if (IntersectRect(&inside, &r, &monitor) && Same(inside, r))
            return scene;
    }
    return nullptr;
}

// A card whose front shows picture `front` and back `back`, still, 12 units away; with a banner.
ShowSpec StillCard(int front, int back)
{
    ShowHeader header;
    header.FaceCount = 2;
    ShowSpec show = MakeShow(header, {front, back});
    show.Banner = "Kelvane on two monitors";
    show.Title = "Two Monitor Case";
    return show;
}

// Where the card's middle lies in a scene, clear of its picture's mark.
Pixel CardMiddle(const SceneArea& area)
{
    return ProjectIn(area, 0.2, -0.2, -12);
}

// How many pixels of the area have the colour.
int CountColour(const Screenshot& shot, const SceneArea& area, Colour colour, int tolerance)
{
    int n = 0;
    for (int y = area.Top; y < area.Top + area.Height; ++y)
        for (int x = area.Left; x < area.Left + area.Width; ++x)
            n += Near(shot.At(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

SceneArea WholeShot(const Screenshot& shot)
{
    return {0, 0, shot.Width, shot.Height};
}

// Moves the pointer to a point of the virtual screen as a mouse device would.
void SendMoveToVirtual(int x, int y)
{
    const RECT screen = VirtualScreen();
    const LONG width = screen.right - screen.left, height = screen.bottom - screen.top;
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    input.mi.dx = LONG(((x - screen.left) * 65536LL + width - 1) / width);
    input.mi.dy = LONG(((y - screen.top) * 65536LL + height - 1) / height);
    SendInput(1, &input, sizeof(INPUT));
}

}  // namespace

KV_CASE(both_monitors_play_each_its_own_show_with_the_banner_and_songs_once)
{
    const Monitors m = CheckedMonitors();
    // Before the saver: the desktop shows on the second monitor, so the probes below can see it.
    const Screenshot before = CaptureXScreen();
    REQUIRE(before.Width > 0);
    const SceneArea second = InShot(m.Second);
    CHECK(Shows(before, {second.Left + second.Width / 2, second.Top + second.Height / 2}, kDesktop));

    InstalledSaver saver("KV Two Monitors", StillCard(3, 4));
    REQUIRE(WriteFileBytes(saver.Folder() + "juk00001.wav", MakeTestWave(30000, 440)));
    Process run;
    HWND host = StartInFront(run, saver);
    KV_INFO("host " + Describe(WindowOnScreen(host)));
    CHECK(Same(WindowOnScreen(host), VirtualScreen()));

    std::vector<HWND> scenes;
    REQUIRE(WaitUntil([&] { return (scenes = ScenesOf(host)).size() == 2; }, 5000));
    HWND primaryScene = SceneOn(scenes, m.Primary);
    HWND secondScene = SceneOn(scenes, m.Second);
    REQUIRE(primaryScene && secondScene);
    // The second's scene covers its monitor; the primary's leaves the banner's strip at its bottom.
    const RECT secondRect = WindowOnScreen(secondScene);
    const RECT primaryRect = WindowOnScreen(primaryScene);
    KV_INFO("scenes " + Describe(primaryRect) + " and " + Describe(secondRect));
    CHECK(Same(secondRect, m.Second));
    CHECK(primaryRect.left == m.Primary.left && primaryRect.top == m.Primary.top &&
          primaryRect.right == m.Primary.right);
    CHECK(primaryRect.bottom < m.Primary.bottom && primaryRect.bottom > m.Primary.bottom - 40);
    // The songs play once: the primary's scene has the song list, the second's none.
    CHECK(SongListOf(primaryScene) != nullptr);
    CHECK(SongListOf(secondScene) == nullptr);

    // Each monitor its own show: the primary's card opens on picture 3, the second's half way
    // through the show, on picture 4. The banner scrolls in along the primary's bottom.
    const SceneArea onPrimary = InShot(primaryRect);
    const SceneArea onSecond = InShot(secondRect);
    const SceneArea strip = InShot({m.Primary.left, primaryRect.bottom, m.Primary.right, m.Primary.bottom});
    const Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) {
            return Shows(s, CardMiddle(onPrimary), PictureColour(3)) &&
                   Shows(s, CardMiddle(onSecond), PictureColour(4)) &&
                   CountColour(s, strip, {255, 255, 255}, 60) > 20;
        },
        kFirstPicturesMs);
    REQUIRE(shot.Width > 0);
    CheckPicture(shot, 0, 0, -12, 2, 3, "primary's card", onPrimary);
    CheckPicture(shot, 0, 0, -12, 2, 4, "second's card", onSecond);
    CHECK(CountColour(shot, strip, {255, 255, 255}, 60) > 20);
    // The banner keeps to the primary: the second monitor's bottom rows show no text.
    const SceneArea secondBottom = {onSecond.Left, onSecond.Top + onSecond.Height - 40, onSecond.Width, 40};
    CHECK_EQ(CountColour(shot, secondBottom, {255, 255, 255}, 60), 0);
    // No desktop pixel anywhere on the virtual screen.
    CHECK_EQ(CountColour(shot, WholeShot(shot), kDesktop, 40), 0);
    KeepIfFailed(shot, "two-monitors-" + m.Side);
    CloseAndCheckItEnds(run, host);
}

KV_CASE(a_mouse_move_over_the_second_monitor_ends_the_saver)
{
    const Monitors m = CheckedMonitors();
    InstalledSaver saver("KV Two Monitors Mouse", StillCard(3, 4));
    // The pointer starts on the primary, away from where it goes.
    SetCursorPos(m.Primary.left + 100, m.Primary.top + 100);
    Process run;
    HWND host = StartInFront(run, saver);
    REQUIRE(WaitUntil([&] { return ScenesOf(host).size() == 2; }, 5000));
    PumpMessages(500);
    CHECK(run.Running());
    SendMoveToVirtual((m.Second.left + m.Second.right) / 2, (m.Second.top + m.Second.bottom) / 2);
    int exitCode = -1;
    CHECK(Ended(run, 5000, &exitCode));
    CHECK_EQ(exitCode, 0);
    POINT now;
    GetCursorPos(&now);
    KV_INFO("pointer at " + std::to_string(now.x) + "," + std::to_string(now.y));
    CHECK(PtInRect(&m.Second, now));
}

KV_CASE(every_monitor_off_plays_the_primary_alone_and_leaves_the_second_black)
{
    const Monitors m = CheckedMonitors();
    const ShowSpec show = StillCard(3, 4);
    RegistryKeyGuard settings(HKEY_CURRENT_USER, SettingsKey(show.Title));
    REQUIRE(RegSetDword(HKEY_CURRENT_USER, SettingsKey(show.Title), "EveryMonitor", 0));
    InstalledSaver saver("KV Two Monitors Off", show);
    Process run;
    HWND host = StartInFront(run, saver);
    CHECK(Same(WindowOnScreen(host), VirtualScreen()));
    HWND scene = WaitForScene(host);
    REQUIRE(scene);
    CHECK_EQ(ScenesOf(host).size(), size_t(1));
    const RECT primaryRect = WindowOnScreen(scene);
    CHECK(primaryRect.left == m.Primary.left && primaryRect.top == m.Primary.top);
    const SceneArea onPrimary = InShot(primaryRect);
    Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) { return Shows(s, CardMiddle(onPrimary), PictureColour(3)); },
        kFirstPicturesMs);
    REQUIRE(shot.Width > 0);
    CheckPicture(shot, 0, 0, -12, 2, 3, "primary's card", onPrimary);
    // The second stays black while the primary plays: a second later as well.
    PumpMessages(1000);
    shot = CaptureXScreen();
    REQUIRE(shot.Width > 0);
    const SceneArea second = InShot(m.Second);
    CHECK_EQ(CountColour(shot, second, {0, 0, 0}, 8), second.Width * second.Height);
    CHECK_EQ(CountColour(shot, WholeShot(shot), kDesktop, 40), 0);
    KeepIfFailed(shot, "primary-alone-" + m.Side);
    CloseAndCheckItEnds(run, host);
}
