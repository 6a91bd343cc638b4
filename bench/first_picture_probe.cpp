// Times how long a program takes to put its first picture on the X screen: starts the command, then
// reads the middle of the screen (half its width and height, around its centre) every 20 ms until a
// pixel there is no longer black, and writes "first_picture_ms=N" (-1 when none came within the
// timeout) to OUT. It then waits for the command and exits with its exit code, so that it can sit
// in front of a command whose own figures are measured: it is not part of the command's processes.
//
//   first_picture_probe [--timeout SECONDS] OUT COMMAND [ARGUMENT...]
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

namespace {

// A channel above this is no longer black (the scene clears to black; a photograph's darkest
// pixels are rarely this dark over a whole middle).
constexpr unsigned long kBlackLevel = 24;

bool MiddleShowsSomething(Display* display, Window root, int width, int height)
{
    XImage* image = XGetImage(display, root, width / 4, height / 4, unsigned(width / 2),
                              unsigned(height / 2), AllPlanes, ZPixmap);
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
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        timeoutSeconds = std::atof(argv[2]);
        first = 3;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: first_picture_probe [--timeout SECONDS] OUT COMMAND [ARGUMENT...]\n");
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
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);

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
        if (MiddleShowsSomething(display, root, width, height)) {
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
        std::fclose(out);
    }
    if (!ended)
        waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
