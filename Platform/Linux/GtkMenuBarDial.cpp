#include "Platform/Linux/GtkMenuBarWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/GtkMenuBarParts.h"

// The menu-bar panel's dial: the ring, its arc, and the time at its centre.
namespace talvor {
namespace {

using menuBarParts::kDialLineWidth;

// The centre, sized from the dial: caption, time and end line, or the check and "Session
// complete" while the alarm rings. `tinted` sets the ring's colour.
void drawCentre(GtkWidget* area, cairo_t* cr, const MenuBarPanelView::Dial& dial, double size,
                const std::function<void(double alpha)>& tinted) {
    const double centre = size / 2;
    GdkRGBA fg{};
    gtk_style_context_get_color(gtk_widget_get_style_context(area), GTK_STATE_FLAG_NORMAL, &fg);
    PangoLayout* layout = gtk_widget_create_pango_layout(area, nullptr);
    // Inside the ring, with three line widths of room on either side: a longer line wraps,
    // centred, and the time, which keeps to one line, shrinks to as little as 0.6 of its size.
    const double room = std::max(1.0, size - 6 * kDialLineWidth);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    const auto measure = [&](const std::string& value, const char* family, double points, PangoWeight weight,
                             bool shrinks) {
        PangoFontDescription* font = pango_font_description_from_string(family);
        pango_font_description_set_weight(font, weight);
        pango_layout_set_width(layout, shrinks ? -1 : int(room * PANGO_SCALE));
        pango_layout_set_text(layout, value.c_str(), -1);
        int width = 0, height = 0;
        for (const double scale : {1.0, 0.9, 0.8, 0.7, 0.6}) {
            pango_font_description_set_absolute_size(font, points * scale * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_layout_get_pixel_size(layout, &width, &height);
            if (!shrinks || width <= room) break;
        }
        pango_font_description_free(font);
        return std::pair<double, double>(width, height);
    };
    struct Line {
        std::string text;
        const char* family;
        double points;
        PangoWeight weight;
        double alpha;
        bool tinted, shrinks;
    };
    std::vector<Line> lines;
    double spacing = 2;
    if (dial.complete) {
        spacing = 6;
        lines = {{"\u2714", "Sans", size * 0.15, PANGO_WEIGHT_BOLD, 1, true, false},
                 {"Session complete", "Sans", std::max(12.0, size * 0.088), PANGO_WEIGHT_SEMIBOLD, 1, false, false}};
    } else {
        lines = {{dial.caption, "Sans", std::max(10.0, size * 0.074), PANGO_WEIGHT_MEDIUM, 0.6, false, false},
                 {dial.time, "Monospace", size * 0.25, PANGO_WEIGHT_MEDIUM, 1, false, true},
                 {dial.ends.value_or(" "), "Sans", std::max(10.0, size * 0.07), PANGO_WEIGHT_NORMAL,
                  dial.ends ? 0.6 : 0, false, false}};
    }
    double total = spacing * (lines.size() - 1);
    for (const Line& line : lines)
        total += measure(line.text, line.family, line.points, line.weight, line.shrinks).second;
    double y = centre - total / 2;
    for (const Line& line : lines) {
        const auto [width, height] = measure(line.text, line.family, line.points, line.weight, line.shrinks);
        if (line.tinted)
            tinted(1);
        else
            cairo_set_source_rgba(cr, fg.red, fg.green, fg.blue, line.alpha);
        // A wrapping layout is `room` wide and centres its lines in it.
        cairo_move_to(cr, line.shrinks ? centre - width / 2 : centre - room / 2, y);
        pango_cairo_show_layout(cr, layout);
        y += height + spacing;
    }
    g_object_unref(layout);
}

}  // namespace

gboolean GtkMenuBarWindow::drawDial(GtkWidget* area, cairo_t* cr) const {
    if (!view_.timer) return FALSE;
    const MenuBarPanelView::Timer& timer = view_.timer.value();
    const MenuBarPanelView::Dial& dial = timer.dial;
    const double size = std::min(gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
    const double centre = size / 2, radius = (size - kDialLineWidth) / 2;
    // The ring brightens while it flashes.
    const double raise = dial.flash ? (appearance().dark ? 0.18 : 0.12) : 0;
    const Color& tint = timer.tint;
    const auto useTint = [&](double alpha) {
        cairo_set_source_rgba(cr, std::min(1.0, tint.red + raise), std::min(1.0, tint.green + raise),
                              std::min(1.0, tint.blue + raise), alpha);
    };
    cairo_set_line_width(cr, kDialLineWidth);
    useTint(dial.trackOpacity);
    cairo_arc(cr, centre, centre, radius, 0, 2 * M_PI);
    cairo_stroke(cr);
    if (dial.arc && dial.progress > 0) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        useTint(tint.opacity);
        cairo_arc(cr, centre, centre, radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * std::min(1.0, dial.progress));
        cairo_stroke(cr);
    }
    drawCentre(area, cr, dial, size, useTint);
    return FALSE;
}

}  // namespace talvor
