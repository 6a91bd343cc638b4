#include "photo_caption.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "caption_text.h"

struct CaptionFonts {
    PangoFontMap* Map = nullptr;
    PangoContext* Context = nullptr;
    ~CaptionFonts()
    {
        if (Context)
            g_object_unref(Context);
        if (Map)
            g_object_unref(Map);
    }
};

std::shared_ptr<CaptionFonts> NewCaptionFonts()
{
    auto fonts = std::make_shared<CaptionFonts>();
    fonts->Map = pango_cairo_font_map_new();
    fonts->Context = pango_font_map_create_context(fonts->Map);
    // Grey antialiasing (the picture is scaled and shown on any screen, so no subpixel order) and
    // outlines as designed: no hinting, and widths that grow in proportion to the size.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(fonts->Context, options);
    cairo_font_options_destroy(options);
    return fonts;
}

CaptionPlan PlanCaption(int width, int height, const CaptionPlace& place)
{
    CaptionPlan plan;
    plan.FontPixels = std::max(1, std::min(std::max(12, int(std::lround(height * 0.04))), height / 3));
    plan.BandHeight = std::min(height, 2 * plan.FontPixels);
    if (place.BarHeight >= plan.BandHeight && place.BarHeight <= height) {
        // In the bar, near the photograph: centred while the bar is low, at most half a band below
        // the photograph in a tall one.
        const int gap = std::min((place.BarHeight - plan.BandHeight) / 2, plan.BandHeight / 2);
        plan.BandTop = height - place.BarHeight + gap;
    } else {
        plan.Shaded = true;
        plan.BandTop = height - plan.BandHeight;
    }
    // Half an em of margin at each side, in shown pixels.
    const int margin = int(std::ceil(plan.FontPixels / 2.0 / std::max(place.PixelAspect, 1e-3)));
    int room = width;
    if (place.Triangle && height > 0) {
        // The triangle's width at the band's top row, centred.
        room = int(double(width) * plan.BandTop / height);
    }
    // Cairo draws at most 32767 pixels across; no caption needs more.
    plan.TextWidth = std::min(32000, std::max(1, room - 2 * margin));
    plan.TextLeft = std::max(0, (width - plan.TextWidth) / 2);
    plan.TextWidth = std::min(plan.TextWidth, width - plan.TextLeft);
    return plan;
}

namespace {

bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

struct Surface {
    cairo_surface_t* Image = nullptr;
    cairo_t* Cairo = nullptr;
    PangoLayout* Layout = nullptr;
    ~Surface()
    {
        if (Layout)
            g_object_unref(Layout);
        if (Cairo)
            cairo_destroy(Cairo);
        if (Image)
            cairo_surface_destroy(Image);
    }
};

// The text's laid-out width in shown pixels at `pixels` size.
double TextWidthAt(PangoLayout* layout, PangoFontDescription* font, double pixels)
{
    pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

}  // namespace

bool DrawCaption(RgbImage* picture, const std::string& text, const CaptionPlace& place,
                 CaptionFonts* fonts, CaptionDrawn* drawn, std::string* error)
{
    CaptionDrawn ownDrawn;
    if (!drawn)
        drawn = &ownDrawn;
    *drawn = CaptionDrawn();
    if (text.empty() || picture->Width < 1 || picture->Height < 1)
        return true;
    const CaptionPlan plan = PlanCaption(picture->Width, picture->Height, place);
    // Shown pixels are PixelAspect times as wide as picture pixels. The text is laid out and drawn
    // as it is to be seen, in shown pixels, and then resampled to picture pixels: narrower where
    // the saver stretches the picture wider, so that it reads undistorted. (Pango under a Cairo
    // scale of unequal axes places its glyphs at their unscaled advances.)
    const double xScale = 1.0 / std::max(place.PixelAspect, 1e-3);
    const double room = std::min(32000.0, plan.TextWidth / xScale);
    // The text is drawn white with its coverage as alpha onto clear surfaces of the band's rows,
    // then laid over the picture.
    Surface shown, s;
    shown.Image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, int(std::ceil(room))),
                                             plan.BandHeight);
    s.Image = xScale == 1.0 ? cairo_surface_reference(shown.Image)
                            : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, plan.TextWidth,
                                                         plan.BandHeight);
    if (cairo_surface_status(shown.Image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(s.Image) != CAIRO_STATUS_SUCCESS)
        return Fail(error, "no room to draw the caption");
    shown.Cairo = cairo_create(shown.Image);
    pango_cairo_update_context(shown.Cairo, fonts->Context);
    shown.Layout = pango_layout_new(fonts->Context);
    // No caption shows more than a few hundred characters: a longer text is cut first, so that
    // shaping an endless line costs nothing.
    const std::string bounded = Utf8Prefix(text, 2048);
    pango_layout_set_text(shown.Layout, bounded.c_str(), int(bounded.size()));
    pango_layout_set_single_paragraph_mode(shown.Layout, TRUE);
    pango_layout_set_alignment(shown.Layout, PANGO_ALIGN_CENTER);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans, sans-serif");
    pango_font_description_set_weight(font, PANGO_WEIGHT_MEDIUM);
    // Too wide: smaller, down to 70%; then cut at the end with an ellipsis (where the text's
    // direction ends it: at the left of a right-to-left text).
    double size = plan.FontPixels;
    const double full = TextWidthAt(shown.Layout, font, size);
    if (full > room)
        size = std::max(size * 0.7, size * room / full * 0.995);
    TextWidthAt(shown.Layout, font, size);
    pango_font_description_free(font);
    pango_layout_set_width(shown.Layout, int(room * PANGO_SCALE));
    pango_layout_set_ellipsize(shown.Layout, PANGO_ELLIPSIZE_END);

    drawn->FontPixels = size;
    drawn->Ellipsized = pango_layout_is_ellipsized(shown.Layout);
    drawn->MissingGlyphs = pango_layout_get_unknown_glyphs_count(shown.Layout);

    PangoRectangle logical;
    pango_layout_get_pixel_extents(shown.Layout, nullptr, &logical);
    const double top = (plan.BandHeight - logical.height) / 2.0 - logical.y;
    // A soft shadow below and right of the text keeps it legible over light parts of the photograph.
    const double offset = std::max(1.0, size / 16);
    cairo_set_source_rgba(shown.Cairo, 0, 0, 0, 0.6);
    cairo_move_to(shown.Cairo, offset, top + offset);
    pango_cairo_show_layout(shown.Cairo, shown.Layout);
    cairo_set_source_rgba(shown.Cairo, 1, 1, 1, 1);
    cairo_move_to(shown.Cairo, 0, top);
    pango_cairo_show_layout(shown.Cairo, shown.Layout);
    s.Cairo = cairo_create(s.Image);
    if (xScale != 1.0) {
        cairo_scale(s.Cairo, plan.TextWidth / std::ceil(room), 1.0);
        cairo_set_source_surface(s.Cairo, shown.Image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(s.Cairo), CAIRO_FILTER_GOOD);
        cairo_paint(s.Cairo);
    }
    cairo_surface_flush(s.Image);
    for (cairo_t* cairo : {shown.Cairo, s.Cairo})
        if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS)
            return Fail(error, std::string("the caption could not be drawn (") +
                                   cairo_status_to_string(cairo_status(cairo)) + ")");

    // Onto the picture: the band darkened to 60% where it is shaded, then the text's colour over
    // it by its coverage (Cairo's pixels are premultiplied).
    const unsigned char* rows = cairo_image_surface_get_data(s.Image);
    const int stride = cairo_image_surface_get_stride(s.Image);
    for (int y = 0; y < plan.BandHeight; ++y) {
        uint8_t* out = picture->Pixels.data() + size_t(plan.BandTop + y) * size_t(picture->Width) * 3;
        if (plan.Shaded)
            for (size_t i = 0; i < size_t(picture->Width) * 3; ++i)
                out[i] = uint8_t((out[i] * 153 + 127) / 255);
        const uint32_t* in = reinterpret_cast<const uint32_t*>(rows + size_t(y) * size_t(stride));
        out += size_t(plan.TextLeft) * 3;
        for (int x = 0; x < plan.TextWidth; ++x, out += 3) {
            const uint32_t argb = in[x];
            const unsigned alpha = argb >> 24;
            if (alpha == 0)
                continue;
            const unsigned keep = 255 - alpha;
            out[0] = uint8_t((out[0] * keep + 127) / 255 + ((argb >> 16) & 0xFF));
            out[1] = uint8_t((out[1] * keep + 127) / 255 + ((argb >> 8) & 0xFF));
            out[2] = uint8_t((out[2] * keep + 127) / 255 + (argb & 0xFF));
        }
    }
    return true;
}
