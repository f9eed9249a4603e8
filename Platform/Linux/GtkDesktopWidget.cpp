/*
 * Shows a card of drawn pieces as an undecorated window kept below the others, and measures text
 * in the same fonts. `draw` stores the size, ground and pieces and queues a redraw; the draw
 * signal then reaches `paint`, which fills and clips the card and draws the pieces over it in
 * order. Button and motion events feed `drag_`, whose answers decide between a move by the window
 * manager and a click. Configure and enter events go through `placeNow`, which reports a new place
 * when `drag_` gives one.
 */
#include "Platform/Linux/GtkDesktopWidget.h"

#include <cmath>
#include <string_view>

#include <pango/pangocairo.h>

#include "Platform/Linux/PanelLook.h"
#include "Platform/Palette.h"

namespace talvor {
namespace {

// Used for both the painted card and the window's shape mask, so that the two outlines match.
constexpr double kCornerRadius = 20;

// The caller frees the result.
PangoFontDescription* description(const FontSpec& font) {
    PangoFontDescription* out = pango_font_description_new();
    pango_font_description_set_family(out, "Sans");
    // An absolute size is in device units, not points, so the font resolution setting does not
    // change it: size 12 becomes 12 * 1024 = 12288 Pango units.
    pango_font_description_set_absolute_size(out, font.size * PANGO_SCALE);
    // The weight goes over as a plain number, so it has to be on Pango's scale, where 400 is
    // normal and 700 bold.
    pango_font_description_set_weight(out, static_cast<PangoWeight>(font.weight));
    return out;
}

// Used for measuring as well as drawing, so that both break lines alike. A `maxWidth` of 0 or less
// leaves the text unwrapped, and a `lineLimit` of 0 or less leaves it whole.
void setUp(PangoLayout* layout, const std::string& text, const FontSpec& font, double maxWidth, int lineLimit) {
    PangoFontDescription* desc = description(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    if (maxWidth > 0) {
        // Rounded up so that a fraction of a unit never makes the layout narrower than asked.
        pango_layout_set_width(layout, static_cast<int>(std::ceil(maxWidth * PANGO_SCALE)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (lineLimit > 0) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // A negative height counts lines instead of units: -2 allows two lines for each paragraph
        // and ends the second with an ellipsis if more text follows.
        pango_layout_set_height(layout, -lineLimit);
    }
}

// The desktop's names for the widgets' symbols; those drawn here have none (the themes' only
// fire is a weather icon's sun).
const char* iconName(std::string_view symbol) {
    static constexpr std::pair<std::string_view, const char*> kIcons[] = {
        {"timer", "preferences-system-time-symbolic"},
        {"alarm", "alarm-symbolic"},
        {"play.fill", "media-playback-start-symbolic"},
        {"pause.fill", "media-playback-pause-symbolic"},
        {"calendar", "x-office-calendar-symbolic"},
        {"book", "accessories-dictionary-symbolic"},
        {"graduationcap.fill", "accessories-dictionary-symbolic"},
        {"snowflake", "weather-snow-symbolic"},
    };
    for (const auto& [name, icon] : kIcons)
        if (name == symbol) return icon;
    // For a name that is neither here nor drawn by `drawSymbol` itself, nothing is painted.
    return nullptr;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps the radius within half of each side, so opposite corners cannot overlap: a bar of 200
    // by 6 asked for radius 20 gets 3, which makes its ends round.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Without a new sub-path, cairo would join the current point to the first arc with a line. The
    // four arcs run clockwise from the top right, and cairo draws the straight edges between them.
    // The path is only built here; the caller fills or clips it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A flame filling the square of side `side` at x, y: a tongue bent to one side, its tip at the
// top, with a smaller flame cut out of its foot.
void flame(cairo_t* cr, double x, double y, double side) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The coordinates below are fractions of the side, from 0 to 1 with y downwards.
    cairo_scale(cr, side, side);
    cairo_new_path(cr);
    cairo_move_to(cr, 0.52, 0.02);
    cairo_curve_to(cr, 0.58, 0.22, 0.86, 0.36, 0.86, 0.64);
    cairo_curve_to(cr, 0.86, 0.85, 0.70, 0.98, 0.50, 0.98);
    cairo_curve_to(cr, 0.30, 0.98, 0.14, 0.85, 0.14, 0.64);
    cairo_curve_to(cr, 0.14, 0.48, 0.22, 0.38, 0.30, 0.28);
    cairo_curve_to(cr, 0.31, 0.38, 0.35, 0.45, 0.41, 0.48);
    cairo_curve_to(cr, 0.40, 0.30, 0.45, 0.14, 0.52, 0.02);
    cairo_close_path(cr);
    // The second outline lies inside the first and becomes the hole.
    cairo_move_to(cr, 0.50, 0.56);
    cairo_curve_to(cr, 0.55, 0.66, 0.66, 0.72, 0.66, 0.82);
    cairo_curve_to(cr, 0.66, 0.90, 0.59, 0.94, 0.50, 0.94);
    cairo_curve_to(cr, 0.41, 0.94, 0.34, 0.90, 0.34, 0.82);
    cairo_curve_to(cr, 0.34, 0.72, 0.45, 0.66, 0.50, 0.56);
    cairo_close_path(cr);
    // Restoring takes back the scaling but not the path, which cairo keeps apart from the saved
    // state, so the fill below still finds it in place.
    cairo_restore(cr);
    // Under the even-odd rule the inner outline is left empty whichever way it runs. The winding
    // rule is put back afterwards because later pieces use the same context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Strokes in whatever source is set, so the caller chooses the colour first. The points are
// fractions of the box: in one of 20 by 20 the mark runs from (4.4, 10.4) by (8.4, 14.4) to (15.6,
// 6).
void checkmark(cairo_t* cr, double x, double y, double w, double h, double lineWidth) {
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, x + w * 0.22, y + h * 0.52);
    cairo_line_to(cr, x + w * 0.42, y + h * 0.72);
    cairo_line_to(cr, x + w * 0.78, y + h * 0.3);
    cairo_stroke(cr);
}

// The card's ground in the look the program's windows wear, so that the panels and the widgets
// agree, clipped to its outline; gives the colour of the pieces that name none.
Color paintCard(cairo_t* cr, GtkWidget* window, std::optional<Color> background, double width, double height) {
    GdkRGBA themeText;
    gtk_style_context_get_color(gtk_widget_get_style_context(window), GTK_STATE_FLAG_NORMAL, &themeText);
    const auto [fill, ink] =
        cardColours(panelLook::isDark(), background, {themeText.red, themeText.green, themeText.blue, 1});
    cairo_save(cr);
    // Clears the area to transparent, corners included. The default operator would blend a
    // transparent colour over the old content and change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    roundedRect(cr, 0, 0, width, height, kCornerRadius);
    cairo_set_source_rgba(cr, fill.red, fill.green, fill.blue, fill.opacity);
    // The path is preserved because the clip needs it too. The clip is not undone here, so it also
    // holds the pieces drawn later within the card's corners.
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    return ink;
}

// What a piece is drawn in: its own colour, else the card's ink (fainter for a secondary
// piece), at its opacity.
struct PieceInk {
    Color color;
    double alpha = 1;

    // `extra` thins the ink further for one use: at alpha 0.5, the progress track's 0.2 gives 0.1.
    void use(cairo_t* cr, double extra = 1) const {
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, alpha * extra);
    }
};

PieceInk inkOf(const DrawnPiece& piece, const Color& ink) {
    // Red wins over a colour of the piece's own, and the card's ink comes last.
    const Color color = piece.red ? palette::redFor(panelLook::isDark()) : piece.color.value_or(ink);
    // Only a piece drawn in the card's ink is made fainter; one with its own colour or red keeps
    // its strength even when marked secondary.
    const bool faint = !piece.color && !piece.red && piece.secondary;
    return {color, color.opacity * piece.opacity * (faint ? kSecondaryOpacity : 1)};
}

void drawText(cairo_t* cr, const DrawnPiece& piece, const PieceInk& ink) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // The extra pixel of width leaves room for rounding, so text in a piece exactly as wide as its
    // measure does not wrap or lose its end.
    setUp(layout, piece.text, piece.font, piece.width + 1, piece.lineLimit > 0 ? piece.lineLimit : 0);
    ink.use(cr);
    cairo_move_to(cr, piece.x, piece.y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The theme's symbolic icon, tinted, centred in the piece at the display's scale.
void drawIcon(cairo_t* cr, const DrawnPiece& piece, const char* icon, const PieceInk& ink, int scale) {
    const double x = piece.x, y = piece.y, w = piece.width, h = piece.height;
    // The icon takes 85% of the shorter side, at least one pixel: a piece of 24 by 30 gives 20.4,
    // rounded to 20.
    const int pixels = std::max(1, static_cast<int>(std::lround(std::min(w, h) * 0.85)));
    GtkIconInfo* info = gtk_icon_theme_lookup_icon_for_scale(gtk_icon_theme_get_default(), icon, pixels, scale,
                                                             GTK_ICON_LOOKUP_FORCE_SIZE);
    // A theme without this icon leaves the piece blank.
    if (!info) return;
    const GdkRGBA tint{ink.color.red, ink.color.green, ink.color.blue, ink.alpha};
    GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic(info, &tint, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (pixbuf) {
        cairo_save(cr);
        // Half of what is left over on each axis: 24 wide with an icon of 20 shifts it by 2.
        cairo_translate(cr, x + (w - pixels) / 2, y + (h - pixels) / 2);
        // The pixbuf is loaded in device pixels. At scale 2 an icon of 20 is 40 pixels wide, and
        // halving it brings it back to 20 units at full sharpness.
        cairo_scale(cr, 1.0 / scale, 1.0 / scale);
        gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        g_object_unref(pixbuf);
    }
    g_object_unref(info);
}

// The symbols drawn here (circles, checkmarks, the flame), else the theme's icon of the name.
void drawSymbol(cairo_t* cr, const DrawnPiece& piece, const PieceInk& ink, int scale) {
    const double x = piece.x, y = piece.y, w = piece.width, h = piece.height;
    const double side = std::min(w, h);
    if (piece.text == "circle" || piece.text == "checkmark.circle") {
        ink.use(cr);
        cairo_set_line_width(cr, side * 0.08);
        // The line is centred on the radius, so the outline reaches 0.42 + 0.04 = 0.46 of the side
        // and stays inside the piece.
        cairo_arc(cr, x + w / 2, y + h / 2, side * 0.42, 0, 2 * M_PI);
        cairo_stroke(cr);
        if (piece.text == "checkmark.circle") checkmark(cr, x, y, w, h, side * 0.09);
    } else if (piece.text == "checkmark.circle.fill") {
        ink.use(cr);
        cairo_arc(cr, x + w / 2, y + h / 2, side * 0.45, 0, 2 * M_PI);
        cairo_fill(cr);
        // The mark is white on the filled disc whatever the ink, but it fades with the piece's
        // alpha.
        cairo_set_source_rgba(cr, 1, 1, 1, ink.alpha);
        checkmark(cr, x, y, w, h, side * 0.1);
    } else if (piece.text == "checkmark") {
        ink.use(cr);
        checkmark(cr, x, y, w, h, side * 0.14);
    } else if (piece.text == "flame.fill") {
        ink.use(cr);
        const double drawn = side * 0.85;
        flame(cr, x + (w - drawn) / 2, y + (h - drawn) / 2, drawn);
    } else if (const char* icon = iconName(piece.text)) {
        drawIcon(cr, piece, icon, ink, scale);
    }
}

// The filled and stroked shapes: circles, rings, capsules and bars, rounded rectangles and
// progress bars over their faint track.
void drawShape(cairo_t* cr, const DrawnPiece& piece, const PieceInk& ink) {
    const double x = piece.x, y = piece.y, w = piece.width, h = piece.height;
    switch (piece.kind) {
        // `paint` sends these two kinds to `drawText` and `drawSymbol`.
        case DrawnPiece::Kind::text:
        case DrawnPiece::Kind::symbol:
            return;
        case DrawnPiece::Kind::circle:
            ink.use(cr);
            cairo_arc(cr, x + w / 2, y + h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
            cairo_fill(cr);
            return;
        case DrawnPiece::Kind::ring: {
            const double line = piece.lineWidth > 0 ? piece.lineWidth : 1;
            ink.use(cr);
            cairo_set_line_width(cr, line);
            // Drawn half a line inwards so that the ring's outer edge meets the piece's: 40 across
            // with a line of 6 gives radius 20 - 3 = 17. A line thicker than the piece stops at
            // radius 0.
            cairo_arc(cr, x + w / 2, y + h / 2, std::max(0.0, std::min(w, h) / 2 - line / 2), 0, 2 * M_PI);
            cairo_stroke(cr);
            return;
        }
        case DrawnPiece::Kind::capsule:
        case DrawnPiece::Kind::bar:
            ink.use(cr);
            roundedRect(cr, x, y, w, h, std::min(w, h) / 2);
            cairo_fill(cr);
            return;
        case DrawnPiece::Kind::roundedRect:
            ink.use(cr);
            roundedRect(cr, x, y, w, h, 8);
            cairo_fill(cr);
            return;
        case DrawnPiece::Kind::progress:
            ink.use(cr, 0.2);
            roundedRect(cr, x, y, w, h, h / 2);
            cairo_fill(cr);
            // At zero only the track shows.
            if (piece.value > 0) {
                ink.use(cr);
                // `value` is the filled share of the width: 0.25 of 100 fills 25. A very short
                // fill gets smaller corners from `roundedRect`: at 2 wide and 8 high the radius is
                // 1, not 4.
                roundedRect(cr, x, y, w * piece.value, h, h / 2);
                cairo_fill(cr);
            }
            return;
    }
}

}  // namespace

// Cairo's default font map also serves the layouts made in `drawText`, so text is measured with
// the fonts it is drawn in.
PangoTextMeasure::PangoTextMeasure() : context_(pango_font_map_create_context(pango_cairo_font_map_get_default())) {}

PangoTextMeasure::~PangoTextMeasure() {
    g_object_unref(context_);
}

// Measures without a line limit, so the height covers all the wrapped lines; a caller that limits
// lines has to allow for that. Pango answers in 1024ths: 51712 comes back as 50.5.
TextSize PangoTextMeasure::measure(const std::string& text, const FontSpec& font, double maxWidth) const {
    PangoLayout* layout = pango_layout_new(context_);
    setUp(layout, text, font, maxWidth, 0);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    g_object_unref(layout);
    return {static_cast<double>(width) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE};
}

GtkDesktopWidget::GtkDesktopWidget(GtkApplication* application, const std::string& title, int x, int y, Events events)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      area_(gtk_drawing_area_new()),
      events_(std::move(events)),
      drag_(x, y) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_application(window, application);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_decorated(window, FALSE);
    // The user cannot resize the window; its size comes from the request that `draw` puts on the
    // area.
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    // Rounded corners where a compositor can show through them; elsewhere the window takes the
    // card's outline as its shape (`reshape`).
    GdkScreen* screen = gtk_widget_get_screen(window_);
    // The visual has to be chosen before the window is realized, which is why this is settled here
    // and not on the first `draw`.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual && gdk_screen_is_composited(screen)) {
        gtk_widget_set_visual(window_, visual);
        // Stops GTK from painting the theme's window background, which would fill the clear
        // corners.
        gtk_widget_set_app_paintable(window_, TRUE);
        translucent_ = true;
    }
    gtk_window_move(window, x, y);
    // A drawing area does not ask for pointer events by itself. Motion is wanted only while the
    // first button is held, which is all a drag needs.
    gtk_widget_add_events(
        area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK | GDK_ENTER_NOTIFY_MASK);
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        area_, "draw", [this](GtkWidget* area, cairo_t* cr) { return onDraw(area, cr, this); }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventButton*)>(
        area_, "button-press-event",
        [this](GtkWidget* area, GdkEventButton* event) { return onPress(area, event, this); }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventMotion*)>(
        area_, "motion-notify-event",
        [this](GtkWidget* area, GdkEventMotion* event) { return onMotion(area, event, this); }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventButton*)>(
        area_, "button-release-event",
        [this](GtkWidget* area, GdkEventButton* event) { return onRelease(area, event, this); }));
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
        window_, "configure-event",
        [this](GtkWidget* window, GdkEventConfigure* event) { return onConfigure(window, event, this); }));
    // A window manager that moves the window's frame without the configure that ICCCM asks of it
    // (weston's) leaves the widget one sign that its move is over: the pointer it held comes back.
    signals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventCrossing*)>(
        area_, "enter-notify-event", [this](GtkWidget*, GdkEventCrossing*) -> gboolean {
            placeNow();
            return FALSE;
        }));
    // Compositing can start or stop while the window is open, and the corners must then change
    // between clear and cut.
    signals_.push_back(
        SignalConnection::connect<void(GdkScreen*)>(screen, "composited-changed", [this](GdkScreen*) { reshape(); }));
    gtk_container_add(GTK_CONTAINER(window_), area_);
}

GtkDesktopWidget::~GtkDesktopWidget() {
    // The handlers capture `this`, so they go before the window does: destroying it could still
    // emit events, and the screen lives on after the widget.
    signals_.clear();
    gtk_widget_destroy(window_);
}

void GtkDesktopWidget::draw(double width, double height, std::optional<Color> background,
                            std::vector<DrawnPiece> pieces) {
    // Compared before the new size is stored; with an unchanged size the window and its shape are
    // left alone.
    const bool resized = width != width_ || height != height_;
    width_ = width;
    height_ = height;
    background_ = background;
    pieces_ = std::move(pieces);
    if (resized) {
        // Rounded up so that a card of 169.5 gets 170 pixels and is not cut off at its edge.
        gtk_widget_set_size_request(area_, static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
        gtk_window_resize(GTK_WINDOW(window_), static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
        reshape();
    }
    // The constructor shows nothing, so the window first appears here, once it has a size and
    // content.
    gtk_widget_show_all(window_);
    gtk_widget_queue_draw(area_);
}

void GtkDesktopWidget::repaint() {
    gtk_widget_queue_draw(area_);
}

void GtkDesktopWidget::reshape() {
    if (translucent_ && gdk_screen_is_composited(gtk_widget_get_screen(window_))) {
        // No region means no shape, which also removes one set while there was no compositor.
        gtk_widget_shape_combine_region(window_, nullptr);
        return;
    }
    // Without a compositor nothing shows through the corners a card leaves clear (they would be
    // black): the window is cut to the card's outline instead, input and all.
    const int width = static_cast<int>(std::ceil(width_)), height = static_cast<int>(std::ceil(height_));
    // Nothing has been drawn yet, so there is no outline to cut; `draw` calls again once there is
    // a size.
    if (width <= 0 || height <= 0) return;
    // One bit per pixel is enough, as a pixel either belongs to the window or does not. For the
    // same reason antialiasing is off.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    roundedRect(cr, 0, 0, width_, height_, kCornerRadius);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_region_t* outline = gdk_cairo_region_create_from_surface(mask);
    gtk_widget_shape_combine_region(window_, outline);
    cairo_region_destroy(outline);
    cairo_surface_destroy(mask);
}

gboolean GtkDesktopWidget::onDraw(GtkWidget*, cairo_t* cr, GtkDesktopWidget* self) {
    self->paint(cr);
    // The card is the whole content, so no further draw handler needs to run.
    return TRUE;
}

void GtkDesktopWidget::paint(cairo_t* cr) {
    const Color ink = paintCard(cr, window_, background_, width_, height_);
    GdkWindow* window = gtk_widget_get_window(area_);
    // Only the theme icons need the scale, to load enough pixels; cairo scales the other drawing
    // itself.
    const int scale = window ? gdk_window_get_scale_factor(window) : 1;
    for (const DrawnPiece& piece : pieces_) {
        const PieceInk pieceInk = inkOf(piece, ink);
        // Drops the current point the previous piece may have left, as text does; otherwise the
        // next arc would start with a line from there.
        cairo_new_path(cr);
        if (piece.kind == DrawnPiece::Kind::text)
            drawText(cr, piece, pieceInk);
        else if (piece.kind == DrawnPiece::Kind::symbol)
            drawSymbol(cr, piece, pieceInk, scale);
        else
            drawShape(cr, piece, pieceInk);
    }
}

gboolean GtkDesktopWidget::onPress(GtkWidget*, GdkEventButton* event, GtkDesktopWidget* self) {
    // GDK sends extra double- and triple-press events besides the plain ones; ignoring them starts
    // each press just once.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    // Root coordinates stay meaningful while the window itself moves under the pointer;
    // coordinates within the area would shift with it.
    self->drag_.pressed(event->x_root, event->y_root);
    return TRUE;
}

gboolean GtkDesktopWidget::onMotion(GtkWidget*, GdkEventMotion* event, GtkDesktopWidget* self) {
    const auto from = self->drag_.pointerMoved(event->x_root, event->y_root);
    if (!from) return FALSE;
    // From here the window manager moves the window and may hold the pointer, so the release need
    // not reach `onRelease`. The new place is learnt through `placeNow` instead.
    gtk_window_begin_move_drag(GTK_WINDOW(self->window_), 1, static_cast<int>(from->first),
                               static_cast<int>(from->second), event->time);
    return TRUE;
}

gboolean GtkDesktopWidget::onRelease(GtkWidget*, GdkEventButton* event, GtkDesktopWidget* self) {
    if (event->button != 1) return FALSE;
    // The click is given in the area's coordinates, the same ones the pieces are laid out in, so
    // the receiver can compare them directly.
    if (self->drag_.released() && self->events_.clicked) self->events_.clicked(event->x, event->y);
    return TRUE;
}

gboolean GtkDesktopWidget::onConfigure(GtkWidget*, GdkEventConfigure*, GtkDesktopWidget* self) {
    self->placeNow();
    // Lets GTK go on with its own handling of the new size and place.
    return FALSE;
}

void GtkDesktopWidget::placeNow() {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    // `drag_` decides whether this position is news. Configure and enter events also come without
    // a move, so both handlers may call this freely and `moved` runs only when a place is
    // returned.
    if (const auto place = drag_.windowAt(x, y); place && events_.moved) events_.moved(place->first, place->second);
}

}  // namespace talvor
