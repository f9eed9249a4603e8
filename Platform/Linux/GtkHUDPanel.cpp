/*
 * Shows a timer's icon, title and optional detail in a popup window that paints its own rounded
 * background. The first setContent builds the window through make; each later one keeps the
 * window, rewrites the colours and font sizes, and replaces the row of widgets. It returns the
 * natural size, from which a caller can work out the frame for setFrame before orderFront shows
 * the window. Before that first content, setFrame, orderFront and orderOut do nothing. The draw
 * handler reads view_ and composited_ at paint time, so both have to outlive the call that set
 * them.
 */
#include "Platform/Linux/GtkHUDPanel.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "Morvane/JSON/DecimalText.h"
#include "Platform/Linux/PanelLook.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/Palette.h"
#include "Platform/StyleSheetColor.h"

namespace talvor {

using namespace panelLook;

// The draw handler captures this, so it is disconnected before the window goes. The screen holds
// its own reference to the provider, and without the removal the rules would stay in force after
// the panel is gone.
GtkHUDPanel::~GtkHUDPanel() {
    draw_.disconnect();
    if (window_) gtk_widget_destroy(window_);
    if (css_) gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css_.get()));
}

void GtkHUDPanel::make() {
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(window_), "Timer display");
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
    gtk_window_stick(GTK_WINDOW(window_));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    // GTK then leaves the window's background to the draw handler below.
    gtk_widget_set_app_paintable(window_, TRUE);
    GdkScreen* screen = gtk_widget_get_screen(window_);
    GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
    // Without a compositor the corners outside the rounded shape would show black: square then.
    composited_ = visual && gdk_screen_is_composited(screen);
    // A visual takes effect when the window is realized, so it is chosen here, before anything
    // shows the window.
    if (composited_) gtk_widget_set_visual(window_, visual);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), "talvor-hud");
    panelLook::addEdge(window_);
    // No input region: clicks fall through to the window beneath.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window_, nothing);
    cairo_region_destroy(nothing);
    draw_ = SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        window_, "draw", [this](GtkWidget* widget, cairo_t* cairo) -> gboolean {
            // The SOURCE operator replaces pixels rather than blending: the whole area is first
            // cleared to transparent, then the shape is filled at 0.97 opacity, or fully opaque
            // and square without a compositor. The restore brings back the normal operator,
            // without which the labels drawn next would punch through the background.
            cairo_save(cairo);
            cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgba(cairo, 0, 0, 0, 0);
            cairo_paint(cairo);
            const Color& material = view_.dark ? kDarkMaterial : kLightMaterial;
            cairo_set_source_rgba(cairo, material.red, material.green, material.blue, composited_ ? 0.97 : 1);
            roundedRectangle(cairo, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                             composited_ ? view_.cornerRadius : 0);
            cairo_fill(cairo);
            cairo_restore(cairo);
            return FALSE;  // the content draws on top
        });
    addStyleSheet(styleSheet_);
    css_ = GObjectHandle<GtkCssProvider>(gtk_css_provider_new());
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css_.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

HUDPanel::Size GtkHUDPanel::setContent(const TimerHUDView& view) {
    if (!window_) make();
    view_ = view;
    const Color text = palette::textFor(view.dark);
    char values[512];
    std::snprintf(values, sizeof values,
                  "@define-color talvor_hud_icon %s;\n@define-color talvor_hud_text %s;\n"
                  "@define-color talvor_hud_detail %s;\n"
                  ".talvor-hud-title { font-size: %spx; }\n.talvor-hud-detail { font-size: %spx; }\n",
                  rgba(view.iconColor).c_str(), rgba(text, 1).c_str(), rgba(text, 0.6).c_str(),
                  morvane::decimal::fixed(view.titlePoints, 0).c_str(),
                  morvane::decimal::fixed(view.detailPoints, 0).c_str());
    // Loading replaces whatever the provider held, so values of earlier contents do not pile up.
    gtk_css_provider_load_from_data(css_.get(), values, -1, nullptr);

    // A GtkBin holds a single child, so the old row must go before the new one is added.
    if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(window_))) gtk_widget_destroy(old);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(view.iconSpacing));
    gtk_widget_set_margin_start(row, static_cast<int>(view.horizontalMargin));
    gtk_widget_set_margin_end(row, static_cast<int>(view.horizontalMargin));
    gtk_widget_set_margin_top(row, static_cast<int>(view.verticalMargin));
    gtk_widget_set_margin_bottom(row, static_cast<int>(view.verticalMargin));
    GtkWidget* icon = gtk_image_new_from_icon_name(iconName(view.icon), GTK_ICON_SIZE_BUTTON);
    gtk_image_set_pixel_size(GTK_IMAGE(icon), static_cast<int>(view.iconPoints));
    gtk_widget_set_valign(icon, GTK_ALIGN_CENTER);
    gtk_style_context_add_class(gtk_widget_get_style_context(icon), "talvor-hud-icon");
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    GtkWidget* lines = gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(view.lineSpacing));
    gtk_widget_set_valign(lines, GTK_ALIGN_CENTER);
    GtkWidget* title = gtk_label_new(view.title.c_str());
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(title), "talvor-hud-title");
    gtk_box_pack_start(GTK_BOX(lines), title, FALSE, FALSE, 0);
    if (view.detail) {
        GtkWidget* detail = gtk_label_new(view.detail->c_str());
        gtk_label_set_xalign(GTK_LABEL(detail), 0);
        gtk_style_context_add_class(gtk_widget_get_style_context(detail), "talvor-hud-detail");
        gtk_box_pack_start(GTK_BOX(lines), detail, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(row), lines, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), row);
    // Only the row is shown, not the window: a new content never brings up a hidden panel.
    gtk_widget_show_all(row);

    GtkRequisition natural{};
    // Measured after the font sizes are loaded and the row is shown, since hidden widgets count
    // for nothing; the row's margins are included.
    gtk_widget_get_preferred_size(window_, nullptr, &natural);
    return {static_cast<double>(natural.width), static_cast<double>(natural.height)};
}

std::optional<HUDPanel::Rect> GtkHUDPanel::workArea() const {
    return primaryWorkAreaAs<Rect>();
}

void GtkHUDPanel::setFrame(const Rect& frame) {
    if (!window_) return;
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(frame.x)),
                    static_cast<int>(std::lround(frame.y)));
    gtk_window_resize(GTK_WINDOW(window_), static_cast<int>(std::lround(frame.width)),
                      static_cast<int>(std::lround(frame.height)));
}

void GtkHUDPanel::setAlpha(double alpha) {
    alpha_ = alpha;
    if (window_) gtk_widget_set_opacity(window_, alpha);
}

void GtkHUDPanel::orderFront() {
    if (!window_) return;
    gtk_widget_show(window_);
    // The GdkWindow exists only once the widget is realized, which showing it brings about. A
    // panel already on screen is raised again too.
    if (GdkWindow* shown = gtk_widget_get_window(window_)) gdk_window_raise(shown);
}

// Hiding keeps the window and its content, so orderFront can show them again without a rebuild.
void GtkHUDPanel::orderOut() {
    if (window_) gtk_widget_hide(window_);
}

bool GtkHUDPanel::isDark() const {
    return panelLook::isDark();
}

}  // namespace talvor
