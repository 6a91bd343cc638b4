// A caption drawn into a prepared picture, along its bottom: white, centred, sized to the picture,
// in the letterbox bar under the photograph when there is one tall enough, else on a dark
// translucent band over the photograph's bottom. Text of any script is shaped and laid out by
// Pango (with fontconfig choosing a font for each script and bidi handled) and drawn with Cairo.
#pragma once
#include <memory>
#include <string>

#include "photo_geometry.h"

// Where the saver shows the picture, as far as a caption cares.
struct CaptionPlace {
    int BarHeight = 0;      // rows of letterbox under the photograph
    bool Triangle = false;  // shown on a triangle whose apex is the top edge's middle (the
                            // pyramid's sides): only the part inside it is seen
    double PixelAspect = 1; // width over height of one picture pixel as shown: the saver stretches
                            // a picture that is not of the face's shape
};

// The caption's rows and the room its text has, in picture pixels.
struct CaptionPlan {
    int FontPixels = 0;          // the text's full size (its em)
    int BandTop = 0, BandHeight = 0;
    bool Shaded = false;         // a dark band is laid under the text
    int TextLeft = 0, TextWidth = 0;  // the text is centred in this, shrunk or cut to fit it
};

// 4% of the picture's height (at least 12 pixels, at most a third of it) for the text, twice that
// for its band.
CaptionPlan PlanCaption(int width, int height, const CaptionPlace& place);

// The fonts a worker lays captions out with (Pango's font map and context), kept from one picture
// to the next. One per thread: Pango's objects are not shared between threads.
struct CaptionFonts;
std::shared_ptr<CaptionFonts> NewCaptionFonts();

// How a caption came out.
struct CaptionDrawn {
    double FontPixels = 0;   // the size drawn: the plan's, or less for a long text
    bool Ellipsized = false; // cut, with an ellipsis
    int MissingGlyphs = 0;   // characters no font here has (drawn as boxes)
};

// Draws `text` (UTF-8, one line) into the picture as PlanCaption places it; an empty text draws
// nothing. Only the plan's band changes. A text too wide for its room is made smaller, down to
// 70% of its size, and beyond that cut with an ellipsis.
bool DrawCaption(RgbImage* picture, const std::string& text, const CaptionPlace& place,
                 CaptionFonts* fonts, CaptionDrawn* drawn, std::string* error);
