// The arithmetic of preparing a photograph for the saver: turning a decoded picture upright by its
// orientation tag, the shape of the faces a style shows pictures on, and where the picture goes on
// the prepared canvas for each fit. No file or codec here.
#pragma once
#include <cstdint>
#include <vector>

// Packed 8-bit RGB, rows top to bottom, no padding between rows.
struct RgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Width * Height * 3
};

// The orientation values of EXIF (and TIFF): 1 upright, 2 mirrored left to right, 3 turned half
// round, 4 mirrored top to bottom, 5 mirrored along the main diagonal, 6 stored turned a quarter
// anticlockwise (shown turned clockwise), 7 mirrored along the other diagonal, 8 stored turned a
// quarter clockwise. Anything else counts as 1.
int NormalOrientation(int orientation);
// True when the upright picture's width is the stored height (5 to 8).
bool OrientationSwapsSides(int orientation);
// The picture as it is meant to be seen.
RgbImage OrientImage(const RgbImage& stored, int orientation);
// The same, written straight into a larger picture at (x, y): the upright picture must fit there.
void OrientInto(const RgbImage& stored, int orientation, RgbImage* canvas, int x, int y);

enum class FitMode { Pad, Crop, Stretch };

// Width over height of the faces a show of `faceCount` (0 book, 2 card, 5 pyramid, 6 cube; other
// values are drawn as a book page) shows its pictures on, measured from the scene's face tables:
// the length of the picture's bottom edge over the distance from its middle to the middle of the
// top edge (the apex of a triangle).
double FaceAspect(int faceCount);

// Where the upright picture goes: the canvas to write, the part of the picture that is drawn (in
// the picture's own pixels) and the rectangle of the canvas it is drawn into; the rest of the
// canvas is the letterbox.
struct FitPlan {
    int CanvasWidth = 0, CanvasHeight = 0;
    double SourceX = 0, SourceY = 0, SourceWidth = 0, SourceHeight = 0;
    int DrawX = 0, DrawY = 0, DrawWidth = 0, DrawHeight = 0;
};

// Pad: the whole picture, centred on a canvas of the face's shape. Crop: the largest centred part
// of the face's shape, filling the canvas. Stretch: the whole picture at its own shape (the saver
// stretches it onto the face). The canvas's long side is at most maxSide; nothing is enlarged.
FitPlan PlanFit(int width, int height, FitMode mode, double faceAspect, int maxSide);

// True when the plan draws the whole picture unscaled onto a canvas of its own size.
bool PlanKeepsPicture(const FitPlan& plan, int width, int height);
