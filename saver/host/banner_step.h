// The arithmetic of the banner's travel along the bottom of the screen; the saver procedure draws
// each step.
#pragma once

// The banner: BannerOffset starts here once per process, so the first step wipes the strip.
constexpr int kBannerStartOffset = -30000;
constexpr int kBannerStepPixels = 4;

struct BannerStep {
    int Offset = 0;            // the new BannerOffset
    bool WipeStrip = false;    // the line has passed the left edge: clear the strip, start again
    // Screen columns [TrailLeft, TrailRight) that the previous step drew past the text's new right
    // end; cleared before the text is drawn again, so that no trail is left. Empty after a wipe.
    int TrailLeft = 0;
    int TrailRight = 0;
};

// One step of the banner that travels `span` pixels (screen width plus text width). The text's
// left edge lies at screen width + offset, so its right end lies at offset + span.
BannerStep NextBannerStep(int offset, int span);
