// Shared by the scene and screen groups: shows of Marked test pictures, where a point of the scene
// lands in a frame, and pixel probes that say which picture shows there and which way up.
#pragma once
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "show_writer.h"
#include "test_picture.h"

namespace scenetest {

using namespace kvtest;

// The scene test host's window: the aspect quotient 640 / 480 is 1.
const int kWidth = 640;
const int kHeight = 480;
const int kTolerance = 48;

// A show of Marked test pictures: entry i shows picture pictures[i], or has no picture when that
// is -1, or points at bytes that are no JPEG stream when it is -2.
inline ShowSpec MakeShow(const ShowHeader& header, const std::vector<int>& pictures, int side = 64)
{
    ShowSpec show;
    show.Header = header;
    show.Title = "Scene Case";
    for (int picture : pictures) {
        if (picture < 0) {
            show.Entries.push_back({-1, picture == -2 ? 100 : 0, 0});
            continue;
        }
        TestPictureSpec spec;
        spec.Width = side;
        spec.Height = side;
        spec.Index = picture;
        show.Streams.push_back(MakeTestJpeg(spec));
        show.Entries.push_back({int(show.Streams.size()) - 1, 0, 0});
    }
    return show;
}

// Where a point of eye space lands in the frame: 55 degrees of vertical field of view, the aspect
// quotient 1, y counted from the top.
struct Pixel {
    int X, Y;
};
inline Pixel Project(double x, double y, double z, int width = kWidth, int height = kHeight)
{
    const double f = 1 / std::tan(55.0 / 2 * 3.14159265358979 / 180);
    const double ndcX = f * x / -z, ndcY = f * y / -z;
    return {int(std::lround((ndcX + 1) / 2 * width)), int(std::lround((1 - ndcY) / 2 * height))};
}

// The scene window's place in a frame: the whole frame of the test host, or the scene's rectangle
// on the screen.
struct SceneArea {
    int Left = 0;
    int Top = 0;
    int Width = kWidth;
    int Height = kHeight;
};
inline Pixel ProjectIn(const SceneArea& area, double x, double y, double z)
{
    const Pixel p = Project(x, y, z, area.Width, area.Height);
    return {area.Left + p.X, area.Top + p.Y};
}

inline Colour PictureColour(int index)
{
    const Rgb c = TestPictureColour(index);
    return {c.r, c.g, c.b};
}

const Colour kWhite = {255, 255, 255};
const Colour kBlack = {0, 0, 0};

inline void Probe(const Screenshot& frame, Pixel at, Colour expected, const std::string& what)
{
    if (at.X < 0 || at.Y < 0 || at.X >= frame.Width || at.Y >= frame.Height) {
        ReportFailure(__FILE__, __LINE__, what + ": probe outside the frame");
        return;
    }
    const uint32_t pixel = frame.At(at.X, at.Y);
    if (!Near(pixel, expected, kTolerance)) {
        std::ostringstream out;
        out << what << " at (" << at.X << "," << at.Y << ") is " << ColourOf(pixel) << ", expected "
            << expected;
        ReportFailure(__FILE__, __LINE__, out.str());
    }
}

// A Marked picture facing the eye, centred at (x, y, z) with half side h: the mark in its top-left
// quarter, its colour in the other three quarters and at its centre.
inline void CheckPicture(const Screenshot& frame, double x, double y, double z, double h, int index,
                         const std::string& what, const SceneArea& area = {})
{
    const double q = 0.75 * h;
    Probe(frame, ProjectIn(area, x - q, y + q, z), kWhite, what + ", mark top-left");
    Probe(frame, ProjectIn(area, x + q, y + q, z), PictureColour(index), what + ", top-right");
    Probe(frame, ProjectIn(area, x - q, y - q, z), PictureColour(index), what + ", bottom-left");
    Probe(frame, ProjectIn(area, x + q, y - q, z), PictureColour(index), what + ", bottom-right");
    Probe(frame, ProjectIn(area, x + 0.1 * h, y - 0.1 * h, z), PictureColour(index), what + ", centre");
}

// The pixel has the colour, within the probes' tolerance.
inline bool Shows(const Screenshot& shot, Pixel at, Colour colour)
{
    return Near(shot.At(at.X, at.Y), colour, kTolerance);
}

// The X screen, read again until `shows` holds for it or the time is up; the last reading.
template <typename Condition>
Screenshot ScreenWhen(Condition shows, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        Screenshot shot = CaptureXScreen();
        if ((shot.Width > 0 && shows(shot)) || GetTickCount() - start > timeoutMs)
            return shot;
        PumpMessages(50);
    }
}

// Keeps a frame or screenshot of a failing case in its folder ("<name>.kept.ppm") to look at.
inline void KeepIfFailed(const Screenshot& shot, const std::string& name)
{
    if (CaseFailed() && shot.Width > 0)
        shot.SavePpm(CaseDir() + name + ".kept.ppm");
}

}  // namespace scenetest
