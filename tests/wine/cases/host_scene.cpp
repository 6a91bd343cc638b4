// The saver procedure seen from outside: the scene window over the saver's area, the banner strip
// along the bottom of the screen, the scene dropped on focus loss and re-created a second after the
// focus returns, and a run without its show file.
#include "host_support.h"

using namespace kvtest;
using namespace hosttest;

namespace {

bool IsBlack(uint32_t pixel) { return Near(pixel, {0, 0, 0}, 30); }

// The leftmost column of the rows [top, bottom) that holds a white pixel; -1 when none does.
int LeftmostWhite(const Screenshot& shot, int top, int bottom)
{
    for (int x = 0; x < shot.Width; ++x)
        for (int y = top; y < bottom; ++y)
            if (IsWhite(shot.At(x, y)))
                return x;
    return -1;
}

}  // namespace

KV_CASE(banner_scrolls_white_on_black_along_the_bottom)
{
    InstalledSaver saver("KV Banner Saver", {"Kelvane banner text moving along"});
    Process run;
    HWND host = StartInFront(run, saver);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND scene = WaitForScene(host);
    REQUIRE(scene);

    // The scene leaves a strip at the bottom: the banner's line height.
    const RECT area = ClientInScreen(scene);
    CHECK_EQ(area.left, 0);
    CHECK_EQ(area.top, 0);
    CHECK_EQ(area.right, width);
    const int strip = height - area.bottom;
    KV_INFO("strip height " + std::to_string(strip));
    CHECK(strip >= 8 && strip <= 40);
    CHECK(!IsWindowEnabled(scene));
    CHECK(IsWindowVisible(scene));

    // A few seconds in, the text has entered from the right edge; it moves left by 4 pixels
    // every 200 ms, 20 pixels a second: over three seconds 60, give or take a step at each end.
    PumpMessages(3000);
    const Screenshot first = CaptureScreen();
    const DWORD firstAt = GetTickCount();
    PumpMessages(3000);
    const Screenshot second = CaptureScreen();
    const DWORD took = GetTickCount() - firstAt;
    const int x1 = LeftmostWhite(first, area.bottom, height);
    const int x2 = LeftmostWhite(second, area.bottom, height);
    const double expected = 20.0 * took / 1000;
    KV_INFO("banner left edge " + std::to_string(x1) + " then " + std::to_string(x2) + " after " +
            std::to_string(took) + " ms");
    CHECK(x1 > width - 120 && x1 < width);
    CHECK(x2 >= 0 && x1 - x2 >= expected - 8 && x1 - x2 <= expected + 8);
    CHECK(CountWhite(second, area.bottom, height) > 20);
    // The strip left of the text is black; nothing white lands above the strip.
    CHECK(IsBlack(second.At(10, height - strip / 2)));
    CHECK(IsBlack(second.At(x2 - 2, height - 2)));
    if (CaseFailed())
        second.SavePpm(CaseDir() + "banner.ppm");
    run.Kill();
}

KV_CASE(short_banner_leaves_no_trail_behind_its_text)
{
    // Each step moves the text 4 pixels left; what the step before drew past the text's new right
    // end must not stay behind it as a row of the last glyph's edges.
    const char text[] = "32-bit build";
    InstalledSaver saver("KV Short Banner Saver", {text});
    Process run;
    HWND host = StartInFront(run, saver);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND scene = WaitForScene(host);
    REQUIRE(scene);
    const int top = int(ClientInScreen(scene).bottom);

    // The text's width as the saver measures it: the desktop's font.
    HDC desktop = GetDC(nullptr);
    RECT measured = {0, 0, 0, 0};
    DrawTextA(desktop, text, -1, &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    ReleaseDC(nullptr, desktop);
    const int textWidth = int(measured.right);
    REQUIRE(textWidth > 20 && textWidth < width / 2);

    // Wait until the whole text is in and has travelled 40 more pixels (about 2 s at 20 px/s),
    // so that a trail would have grown well past its end.
    Screenshot shot;
    int left = -1;
    REQUIRE(WaitUntil(
        [&] {
            shot = CaptureScreen();
            left = LeftmostWhite(shot, top, height);
            return left >= 0 && left < width - textWidth - 40;
        },
        20000));
    KV_INFO("text from " + std::to_string(left) + ", " + std::to_string(textWidth) + " px wide");
    CHECK(CountWhite(shot, top, height) > 20);
    int behind = 0;
    for (int x = left + textWidth + 1; x < width; ++x)
        for (int y = top; y < height; ++y)
            behind += IsBlack(shot.At(x, y)) ? 0 : 1;
    CHECK_EQ(behind, 0);
    if (CaseFailed())
        shot.SavePpm(CaseDir() + "banner.ppm");
    run.Kill();
}

KV_CASE(no_banner_no_strip_the_scene_fills_the_screen)
{
    InstalledSaver saver("KV Plain Banner Saver", {""});
    Process run;
    HWND host = StartInFront(run, saver);
    HWND scene = WaitForScene(host);
    REQUIRE(scene);
    const RECT area = ClientInScreen(scene);
    CHECK_EQ(area.right, GetSystemMetrics(SM_CXSCREEN));
    CHECK_EQ(area.bottom, GetSystemMetrics(SM_CYSCREEN));
    RECT hostArea = ClientInScreen(host);
    CHECK_EQ(hostArea.right, GetSystemMetrics(SM_CXSCREEN));
    CHECK_EQ(hostArea.bottom, GetSystemMetrics(SM_CYSCREEN));
    CHECK(GetWindowLongA(host, GWL_EXSTYLE) & WS_EX_TOPMOST);
    run.Kill();
}

KV_CASE(missing_show_file_ends_the_run_at_once_without_a_window)
{
    SaverShow none;
    none.WriteShow = false;
    InstalledSaver saver("KV Showless Saver", none);
    Process run;
    REQUIRE(run.Start(saver.Command("/s"), saver.Folder()));
    int code = 0;
    REQUIRE(Ended(run, 5000, &code));
    CHECK_EQ(code, -1);
    CHECK(!FindWindowA(kHostClass, nullptr));
}

KV_CASE(focus_loss_drops_the_scene_and_its_return_brings_a_new_one_after_a_second)
{
    InstalledSaver saver("KV Focus Saver");
    Process run;
    HWND host = StartInFront(run, saver);
    HWND first = WaitForScene(host);
    REQUIRE(first);
    PumpMessages(1500);   // the start's own retry timer has run

    SendMessageA(host, WM_KILLFOCUS, 0, 0);
    CHECK(!SceneOf(host));
    CHECK(!IsWindow(first));

    SendMessageA(host, WM_SETFOCUS, 0, 0);
    const DWORD back = GetTickCount();
    PumpMessages(700);
    CHECK(!SceneOf(host));
    HWND second = WaitForScene(host, 1500);
    CHECK(second);
    const DWORD took = GetTickCount() - back;
    KV_INFO("re-created after " + std::to_string(took) + " ms");
    CHECK(took >= 900);
    CHECK(second && !IsWindowEnabled(second));

    // Losing the focus again within the second cancels the re-creation.
    SendMessageA(host, WM_KILLFOCUS, 0, 0);
    SendMessageA(host, WM_SETFOCUS, 0, 0);
    PumpMessages(400);
    SendMessageA(host, WM_KILLFOCUS, 0, 0);
    PumpMessages(1600);
    CHECK(!SceneOf(host));
    CHECK(run.Running());
    run.Kill();
}

KV_CASE(started_under_its_short_path_the_saver_finds_the_show_of_its_long_name)
{
    InstalledSaver saver("KV Long Named Banner Saver", {"short path banner"});
    const std::string shortProgram = ShortPath(saver.Program());
    REQUIRE(shortProgram.find("Long Named") == std::string::npos);
    Process run;
    REQUIRE(run.Start(Quote(shortProgram) + " /s", saver.Folder()));
    HWND host = WaitForHost(run);
    REQUIRE(host);
    CHECK(WaitUntil([&] { return SceneOf(host) != nullptr; }, 5000));
    run.Kill();
}
