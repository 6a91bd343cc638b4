// Times how long a program takes to put its first picture on the X screen: starts the command, then
// reads the middle of the screen (half its width and height, around its centre) every 20 ms until a
// pixel there is no longer black, and writes "first_picture_ms=N" (-1 when none came within the
// timeout) to OUT. It then waits for the command and exits with its exit code, so that it can sit
// in front of a command whose own figures are measured: it is not part of the command's processes.
//
// With --area WxH+X+Y (once per monitor) it watches the middle of each area instead and writes
// "first_picture_ms.N=MS" for area N (from 0) as each shows a picture, and "first_picture_ms=MS"
// when the last of them does (-1 when one did not within the timeout).
//
//   first_picture_probe [--timeout SECONDS] [--area WxH+X+Y]... OUT COMMAND [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A channel above this is no longer black (the scene clears to black; a photograph's darkest
// pixels are rarely this dark over a whole middle).
constexpr unsigned long kBlackLevel = 24;

struct Area {
    int Width = 0, Height = 0, Left = 0, Top = 0;
    long FirstMs = -1;
};

bool MiddleShowsSomething(Display* display, Window root, const Area& area)
{
    XImage* image = XGetImage(display, root, area.Left + area.Width / 4, area.Top + area.Height / 4,
                              unsigned(area.Width / 2), unsigned(area.Height / 2), AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return false;
    bool found = false;
    for (int y = 0; y < image->height && !found; y += 2) {
        for (int x = 0; x < image->width && !found; x += 2) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned long red = (pixel & image->red_mask) >> __builtin_ctzl(image->red_mask);
            const unsigned long green = (pixel & image->green_mask) >> __builtin_ctzl(image->green_mask);
            const unsigned long blue = (pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
            found = red > kBlackLevel || green > kBlackLevel || blue > kBlackLevel;
        }
    }
    XDestroyImage(image);
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    double timeoutSeconds = 60;
    std::vector<Area> areas;
    int first = 1;
    for (;;) {
        if (argc - first > 1 && std::strcmp(argv[first], "--timeout") == 0) {
            timeoutSeconds = std::atof(argv[first + 1]);
            first += 2;
        } else if (argc - first > 1 && std::strcmp(argv[first], "--area") == 0) {
            Area area;
            if (std::sscanf(argv[first + 1], "%dx%d+%d+%d", &area.Width, &area.Height, &area.Left,
                            &area.Top) != 4 || area.Width < 2 || area.Height < 2) {
                std::fprintf(stderr, "first_picture_probe: an area is WxH+X+Y\n");
                return 2;
            }
            areas.push_back(area);
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: first_picture_probe [--timeout SECONDS] [--area WxH+X+Y]... OUT COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const char* outPath = argv[first];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_picture_probe: cannot open the X display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const bool perArea = !areas.empty();
    if (!perArea) {
        Area whole;
        whole.Width = DisplayWidth(display, screen);
        whole.Height = DisplayHeight(display, screen);
        areas.push_back(whole);
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        execvp(argv[first + 1], argv + first + 1);
        std::_Exit(127);
    }

    long firstMs = -1;
    int status = 0;
    bool ended = false;
    for (;;) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutSeconds)
            break;
        bool all = true;
        for (Area& area : areas) {
            if (area.FirstMs < 0 && MiddleShowsSomething(display, root, area))
                area.FirstMs = long(elapsed * 1000);
            all = all && area.FirstMs >= 0;
        }
        if (all) {
            firstMs = long(elapsed * 1000);
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    if (std::FILE* out = std::fopen(outPath, "w")) {
        std::fprintf(out, "first_picture_ms=%ld\n", firstMs);
        for (size_t i = 0; perArea && i < areas.size(); ++i)
            std::fprintf(out, "first_picture_ms.%zu=%ld\n", i, areas[i].FirstMs);
        std::fclose(out);
    }
    if (!ended)
        waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
