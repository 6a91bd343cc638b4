// The real saver as a user sees it: what the X server shows (xwd) while kelvane.scr runs full
// screen or in a preview pane. Frames reach the screen only through the scene's buffer swap and
// the X11 driver, so these cases catch what the scene host's back-buffer reads cannot: a missing
// swap, a scene window in the wrong place, a scene that never comes back.
#include "host_support.h"
#include "scene_support.h"

using namespace kvtest;
using namespace hosttest;
using namespace scenetest;

namespace {

// Where a window's client area lies on the screen.
SceneArea AreaOnScreen(HWND window)
{
    const RECT r = ClientInScreen(window);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

// How long the first pictures may take to reach the screen: the 32-bit saver, emulated, decodes and
// uploads them several times slower, and more so while other tests run.
const DWORD kFirstPicturesMs = 30000;

// The picture whose colour the pixel has; -1 for none of the show's.
int PictureAt(const Screenshot& shot, Pixel at, int pictures)
{
    for (int i = 0; i < pictures; ++i) {
        if (Shows(shot, at, PictureColour(i)))
            return i;
    }
    return -1;
}

// A card whose front (picture `front`) faces the eye and stays so: no spin, no orbit.
ShowSpec StillCard(int front, int back, const std::string& banner = "")
{
    ShowHeader header;
    header.FaceCount = 2;
    ShowSpec show = MakeShow(header, {front, back});
    show.Banner = banner;
    return show;
}

// Starts the saver full screen and returns its scene window's area on the screen.
SceneArea StartScene(Process& run, const InstalledSaver& saver, HWND* hostOut = nullptr)
{
    HWND host = StartInFront(run, saver);
    HWND scene = WaitForScene(host);
    REQUIRE(scene);
    if (hostOut)
        *hostOut = host;
    return AreaOnScreen(scene);
}

// A book of pictures 0 to 5 in table order, its pages 10 units away: the first turn takes six
// ticks and ends in a pause on the spread of pictures 1 and 2.
ShowSpec BookInOrder(int pauseSeconds)
{
    ShowHeader header;
    header.FaceCount = 0;
    header.KeepOrder = 1;
    header.TurnStep = -30;
    header.PauseSeconds = int8_t(pauseSeconds);
    header.DistanceIndex = 1;
    return MakeShow(header, {0, 1, 2, 3, 4, 5});
}

// A cube of pictures 0 to 5 spinning about the vertical axis, 3 degrees a tick.
ShowSpec SpinningCube()
{
    ShowHeader header;
    header.FaceCount = 6;
    header.SpinStepY = 3;
    return MakeShow(header, {0, 1, 2, 3, 4, 5});
}

// The screen, read until the book's pages lie flat showing pictures `left` and `right` (or the
// time is up), with both pages checked. The outer corners tell a page lying flat from one still
// turning, which shows the same picture nearer the spine.
Screenshot CheckSpread(const SceneArea& area, int left, int right, const std::string& what)
{
    const Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) {
            return Shows(s, ProjectIn(area, -1.8, -0.2, -10), PictureColour(left)) &&
                   Shows(s, ProjectIn(area, -3.5, -1.5, -10), PictureColour(left)) &&
                   Shows(s, ProjectIn(area, 2.2, -0.2, -10), PictureColour(right)) &&
                   Shows(s, ProjectIn(area, 3.5, -1.5, -10), PictureColour(right));
        },
        kFirstPicturesMs);
    REQUIRE(shot.Width > 0);
    CheckPicture(shot, -2, 0, -10, 2, left, what + ", left-hand page", area);
    CheckPicture(shot, 2, 0, -10, 2, right, what + ", right-hand page", area);
    return shot;
}

}  // namespace

KV_CASE(card_front_picture_fills_the_middle_of_the_screen_under_the_banner)
{
    InstalledSaver saver("KV Screen Card", StillCard(3, 4, "Kelvane on the X screen"));
    Process run;
    const SceneArea area = StartScene(run, saver);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    REQUIRE(area.Left == 0 && area.Top == 0 && area.Width == width);
    REQUIRE(area.Height < height);   // the banner's strip lies below the scene

    // The card lies 12 units away, 4 x 4 units, in the middle of the scene; the banner enters the
    // strip from the right within a few seconds.
    const Pixel middle = ProjectIn(area, 0.2, -0.2, -12);
    const Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) {
            return Shows(s, middle, PictureColour(3)) && CountWhite(s, area.Height, height) > 20;
        },
        kFirstPicturesMs);
    REQUIRE(shot.Width == width && shot.Height == height);
    CheckPicture(shot, 0, 0, -12, 2, 3, "front", area);
    const struct {
        double X, Y;
    } around[] = {{-2.5, 0}, {2.5, 0}, {0, 2.5}, {0, -2.5}};
    for (const auto& p : around)
        Probe(shot, ProjectIn(area, p.X, p.Y, -12), kBlack, "beside the card");
    CHECK(CountWhite(shot, area.Height, height) > 20);
    CHECK_EQ(CountWhite(shot, area.Height - 40, area.Height), 0);   // the banner keeps to its strip
    KeepIfFailed(shot, "card");
    run.Kill();
}

KV_CASE(book_shows_its_first_spread_on_the_screen)
{
    // The first turn ends in a long pause on the spread of pictures 1 and 2, facing the eye.
    InstalledSaver saver("KV Screen Book", BookInOrder(60));
    Process run;
    const SceneArea area = StartScene(run, saver);
    CHECK_EQ(area.Height, GetSystemMetrics(SM_CYSCREEN));   // no banner: the scene fills the screen

    const Screenshot shot = CheckSpread(area, 1, 2, "first spread");
    Probe(shot, ProjectIn(area, 0, 2.5, -10), kBlack, "above the book");
    Probe(shot, ProjectIn(area, -4.5, 0, -10), kBlack, "left of the book");
    KeepIfFailed(shot, "book");
    run.Kill();
}

KV_CASE(spinning_cube_turns_its_four_side_faces_to_the_middle_of_the_screen)
{
    // A cube spinning about the vertical axis: front, back, left and right (pictures 0 to 3) pass
    // the middle of the screen one after another; top and bottom (4 and 5) never face it.
    InstalledSaver saver("KV Screen Cube", SpinningCube());
    Process run;
    const SceneArea area = StartScene(run, saver);
    // Below the middle: clear of each picture's mark, whatever the face's angle.
    const Pixel middle = ProjectIn(area, 0, -0.4, -10);
    int seen[6] = {};
    int readings = 0, other = 0;
    Screenshot last;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000 && !(seen[0] && seen[1] && seen[2] && seen[3])) {
        last = CaptureXScreen();
        REQUIRE(last.Width > 0);
        ++readings;
        const int picture = PictureAt(last, middle, 6);
        if (picture >= 0)
            ++seen[picture];
        else
            ++other;
        PumpMessages(30);
    }
    std::ostringstream counts;
    counts << readings << " readings: ";
    for (int i = 0; i < 6; ++i)
        counts << "picture " << i << " x" << seen[i] << ", ";
    counts << "other x" << other;
    KV_INFO(counts.str());
    for (int i = 0; i < 4; ++i) {
        KV_INFO("side face picture " + std::to_string(i));
        CHECK(seen[i] > 0);
    }
    CHECK_EQ(seen[4] + seen[5], 0);
    // An edge of the turning cube may pass the point now and then; mostly a face's picture shows.
    CHECK(other * 4 <= readings);
    KeepIfFailed(last, "cube");
    run.Kill();
}

KV_CASE(preview_shows_the_scene_in_its_parent_rectangle)
{
    InstalledSaver saver("KV Screen Preview", StillCard(6, 7, "no banner in a preview"));
    HWND pane = CreatePreviewPane("KvScreenPreviewPane", nullptr, 400, 300);
    REQUIRE(pane);
    Process run;
    REQUIRE(run.Start(saver.Command("/p " + HandleText(pane)), saver.Folder()));
    REQUIRE(WaitForPreview(pane));
    const SceneArea area = AreaOnScreen(pane);
    KV_INFO("pane at " + std::to_string(area.Left) + "," + std::to_string(area.Top));
    REQUIRE(area.Width == 400 && area.Height == 300);

    const Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) { return Shows(s, ProjectIn(area, 0.2, -0.2, -12), PictureColour(6)); },
        kFirstPicturesMs);
    REQUIRE(shot.Width > 0);
    CheckPicture(shot, 0, 0, -12, 2, 6, "card in the pane", area);
    // The rest of the pane's client area is the scene's black, the banner is not drawn, and the
    // scene does not spill out of the pane.
    Probe(shot, {area.Left + 10, area.Top + 10}, kBlack, "pane's top-left");
    Probe(shot, {area.Left + area.Width / 2, area.Top + area.Height - 4}, kBlack, "pane's bottom");
    const Pixel outside[] = {{area.Left + area.Width + 20, area.Top + area.Height / 2},
                             {area.Left + area.Width / 2, area.Top + area.Height + 20}};
    for (const Pixel& p : outside)
        CHECK(!Shows(shot, p, PictureColour(6)));
    KeepIfFailed(shot, "preview");
    run.Kill();
    DestroyWindow(pane);
}

KV_CASE(scene_leaves_the_screen_on_focus_loss_and_returns_a_second_after_the_focus)
{
    InstalledSaver saver("KV Screen Focus", StillCard(2, 3));
    Process run;
    HWND host = nullptr;
    const SceneArea area = StartScene(run, saver, &host);
    const Pixel middle = ProjectIn(area, 0.2, -0.2, -12);
    Screenshot shot =
        ScreenWhen([&](const Screenshot& s) { return Shows(s, middle, PictureColour(2)); }, kFirstPicturesMs);
    REQUIRE(Shows(shot, middle, PictureColour(2)));
    PumpMessages(1500);   // the start's own retry timer has run

    SendMessageA(host, WM_KILLFOCUS, 0, 0);
    shot = ScreenWhen([&](const Screenshot& s) { return Shows(s, middle, kBlack); }, 5000);
    CHECK(Shows(shot, middle, kBlack));
    KeepIfFailed(shot, "focus-lost");

    SendMessageA(host, WM_SETFOCUS, 0, 0);
    const DWORD back = GetTickCount();
    shot = ScreenWhen([&](const Screenshot& s) { return Shows(s, middle, PictureColour(2)); }, 8000);
    const DWORD took = GetTickCount() - back;
    KV_INFO("the card showed again after " + std::to_string(took) + " ms");
    REQUIRE(Shows(shot, middle, PictureColour(2)));
    CHECK(took >= 900);
    CHECK(took < 4000);
    CheckPicture(shot, 0, 0, -12, 2, 2, "card again", area);
    KeepIfFailed(shot, "focus-back");
    run.Kill();
}

KV_CASE(show_in_a_common_application_data_folder_open_to_users_is_passed_over)
{
    // The common application data would win over the program's own folder, but only where
    // standard users can change nothing there; under Wine the signed-in account owns the folder and
    // may write into it. So the card shows picture 1, the show beside the program, not picture 5.
    const std::string name = "KV Screen Common";
    const std::string dataDir = kCommonData + name + "\\";
    RemoveTree(kCommonData + name);
    InstalledSaver saver(name, StillCard(1, 0));
    REQUIRE(MakeDirs(dataDir));
    std::string error;
    const std::vector<uint8_t> bytes = BuildShowFile(StillCard(5, 0), &error);
    REQUIRE(!bytes.empty());
    REQUIRE(WriteFileBytes(dataDir + name + ".dat", bytes));

    Process run;
    const SceneArea area = StartScene(run, saver);
    const Screenshot shot = ScreenWhen(
        [&](const Screenshot& s) { return Shows(s, ProjectIn(area, 0.2, -0.2, -12), PictureColour(1)); },
        kFirstPicturesMs);
    REQUIRE(shot.Width > 0);
    CheckPicture(shot, 0, 0, -12, 2, 1, "card from beside the program", area);
    KeepIfFailed(shot, "common");
    run.Kill();
    RemoveTree(kCommonData + name);
}

KV_CASE(book_turns_to_its_next_spread_after_a_pause)
{
    // A pause of a second: at the end of the first pause the saver swaps in the spread its worker
    // prepared, turns the page and shows pictures 3 and 4 in the second pause.
    InstalledSaver saver("KV Screen Book Pause", BookInOrder(1));
    Process run;
    const SceneArea area = StartScene(run, saver);
    KeepIfFailed(CheckSpread(area, 1, 2, "first spread"), "first-spread");
    KeepIfFailed(CheckSpread(area, 3, 4, "second spread"), "second-spread");
    run.Kill();
}

KV_CASE(scene_made_again_after_the_focus_returns_animates)
{
    // A spinning cube: once the scene is back after the focus returned, two readings of the screen
    // a moment apart differ in the middle of the scene, and each shows a face there.
    InstalledSaver saver("KV Screen Again", SpinningCube());
    Process run;
    HWND host = nullptr;
    const SceneArea area = StartScene(run, saver, &host);
    const Pixel middle = ProjectIn(area, 0, -0.4, -10);
    auto faceShows = [&](const Screenshot& s) { return PictureAt(s, middle, 4) >= 0; };
    REQUIRE(faceShows(ScreenWhen(faceShows, 10000)));
    PumpMessages(1500);   // the start's own retry timer has run

    SendMessageA(host, WM_KILLFOCUS, 0, 0);
    CHECK(Shows(ScreenWhen([&](const Screenshot& s) { return Shows(s, middle, kBlack); }, 5000), middle, kBlack));
    SendMessageA(host, WM_SETFOCUS, 0, 0);
    const Screenshot first = ScreenWhen(faceShows, 8000);
    REQUIRE(faceShows(first));
    PumpMessages(400);
    const Screenshot second = CaptureXScreen();
    REQUIRE(second.Width == first.Width && second.Height == first.Height);
    // The rows through the middle of the scene, where the turning faces pass.
    int changed = 0;
    for (int y = middle.Y - 40; y <= middle.Y + 40; ++y)
        for (int x = area.Left + area.Width / 4; x < area.Left + area.Width * 3 / 4; ++x)
            changed += first.At(x, y) != second.At(x, y) ? 1 : 0;
    KV_INFO(std::to_string(changed) + " pixels changed");
    CHECK(changed > 500);
    KeepIfFailed(first, "again-first");
    KeepIfFailed(second, "again-second");
    run.Kill();
}
