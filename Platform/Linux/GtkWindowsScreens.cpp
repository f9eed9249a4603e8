#include "Platform/Linux/GtkWindows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "Platform/Linux/IconSearchPath.h"
#include "Platform/StyleSheetColor.h"

// The main window's screens over the web view (the loading, offline and welcome screens) and
// their motion on the window's frame clock.
namespace talvor {

namespace {

void setSource(cairo_t* cairo, const Color& color, double opacity = 1) {
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.opacity * opacity);
}

void capsule(cairo_t* cairo, double x, double y, double width, double height) {
    const double radius = height / 2;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, x + width - radius, y + radius, radius, -M_PI / 2, M_PI / 2);
    cairo_arc(cairo, x + radius, y + radius, radius, M_PI / 2, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

// Seconds on GLib's monotonic clock, which GTK's frame clock also reads.
double secondsNow() {
    return g_get_monotonic_time() / 1e6;
}

// A widget that has faded out away altogether, so that it takes no clicks.
void setOpacity(GtkWidget* widget, double opacity) {
    gtk_widget_set_opacity(widget, opacity);
    gtk_widget_set_visible(widget, opacity > 0);
}

}  // namespace

void GtkWindows::makeScreens() {
    loadingArea_ = gtk_drawing_area_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), loadingArea_);
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        loadingArea_, "draw", [this](GtkWidget* area, cairo_t* cairo) -> gboolean {
            drawLoading(cairo, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
            return TRUE;
        }));
    makeOfflineScreen();
    makeWelcomeScreen();
    // After the toolkit's own realize (a run-first signal), which made the window.
    windowSignals_.push_back(SignalConnection::connect<void(GtkWidget*)>(mainWindow_, "realize",
                                                                         [this](GtkWidget*) { paintWindowGround(); }));
    // The screens' motion starts afresh once the window is on screen, not while it is being made.
    onScreen_ = false;
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEvent*)>(
        mainWindow_, "map-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
            if (std::exchange(onScreen_, true)) return FALSE;
            motion_.windowMade(secondsNow());
            animate();
            return FALSE;
        }));
    // The offline screen and the welcome come in by their fades, which show them: left out of
    // the window's first showing, their text and images are not laid out before the page is
    // asked for.
    for (GtkWidget* screen : {offlineBox_, welcomeBox_}) {
        gtk_widget_show_all(screen);
        gtk_widget_hide(screen);
        gtk_widget_set_no_show_all(screen, TRUE);
    }
}

void GtkWindows::makeOfflineScreen() {
    GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(inner, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(inner, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(inner, TRUE);
    gtk_widget_set_margin_start(inner, 40);
    gtk_widget_set_margin_end(inner, 40);
    GtkWidget* symbol = gtk_image_new_from_icon_name("network-offline-symbolic", GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(symbol), 28);
    offlineTitle_ = gtk_label_new(nullptr);
    offlineSentence_ = gtk_label_new(nullptr);
    gtk_label_set_justify(GTK_LABEL(offlineSentence_), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(offlineSentence_), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(offlineSentence_), "dim-label");
    tryAgainButton_ = gtk_button_new_with_label("");
    gtk_widget_set_halign(tryAgainButton_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(tryAgainButton_, 4);
    gtk_widget_set_can_default(tryAgainButton_, TRUE);
    for (GtkWidget* item : {symbol, offlineTitle_, offlineSentence_, tryAgainButton_})
        gtk_box_pack_start(GTK_BOX(inner), item, FALSE, FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(column, GTK_ALIGN_FILL);
    gtk_widget_set_valign(column, GTK_ALIGN_FILL);
    gtk_box_pack_start(GTK_BOX(column), inner, TRUE, TRUE, 0);
    offlineBox_ = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(offlineBox_), column);
    gtk_style_context_add_class(gtk_widget_get_style_context(offlineBox_), "background");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), offlineBox_);
    windowSignals_.push_back(
        SignalConnection::connect<void(GtkButton*)>(tryAgainButton_, "clicked", [this](GtkButton*) {
            if (tryAgain_) tryAgain_();
        }));
}

void GtkWindows::makeWelcomeScreen() {
    GtkWidget* heading = welcomeHeading_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_valign(heading, GTK_ALIGN_CENTER);
    GtkWidget* logo = gtk_image_new_from_icon_name("com.talvorplanner.TalvorPlanner", GTK_ICON_SIZE_DIALOG);
    gtk_image_set_pixel_size(GTK_IMAGE(logo), 64);
    gtk_widget_set_margin_bottom(logo, 28);
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title),
                         "<span font_family='serif' size='32pt' weight='500'>Talvor Planner <i>for</i> Linux</span>");
    gtk_widget_set_margin_bottom(title, 10);
    GtkWidget* subtitle = gtk_label_new(nullptr);
    gtk_widget_set_name(subtitle, "welcome-subtitle");
    gtk_label_set_justify(GTK_LABEL(subtitle), GTK_JUSTIFY_CENTER);
    gtk_style_context_add_class(gtk_widget_get_style_context(subtitle), "dim-label");
    for (GtkWidget* item : {logo, title, subtitle}) gtk_box_pack_start(GTK_BOX(heading), item, FALSE, FALSE, 0);
    welcomeButton_ = gtk_button_new_with_label("");
    gtk_widget_set_name(welcomeButton_, "welcome-button");
    gtk_widget_set_size_request(welcomeButton_, 360, 40);
    gtk_widget_set_halign(welcomeButton_, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_bottom(welcomeButton_, 56);
    gtk_widget_set_can_default(welcomeButton_, TRUE);
    GtkWidget* welcomeColumn = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_start(welcomeColumn, 32);
    gtk_widget_set_margin_end(welcomeColumn, 32);
    gtk_box_pack_start(GTK_BOX(welcomeColumn), heading, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(welcomeColumn), welcomeButton_, FALSE, FALSE, 0);
    welcomeBox_ = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(welcomeBox_), welcomeColumn);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), welcomeBox_);
    windowSignals_.push_back(SignalConnection::connect<void(GtkButton*)>(welcomeButton_, "clicked", [this](GtkButton*) {
        if (dismissWelcome_) dismissWelcome_();
    }));
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        welcomeBox_, "draw", [this](GtkWidget*, cairo_t* cairo) -> gboolean {
            if (welcome_) setSource(cairo, welcome_->background);
            cairo_paint(cairo);
            return FALSE;
        }));
    // The welcome covers the window and holds its one control: Tab stays there, showing the
    // keyboard's focus at once, instead of going on to what lies hidden under it.
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventKey*)>(
        mainWindow_, "key-press-event", [this](GtkWidget* window, GdkEventKey* key) -> gboolean {
            if (!welcome_ ||
                (key->keyval != GDK_KEY_Tab && key->keyval != GDK_KEY_ISO_Left_Tab && key->keyval != GDK_KEY_KP_Tab))
                return FALSE;
            gtk_widget_grab_focus(welcomeButton_);
            gtk_window_set_focus_visible(GTK_WINDOW(window), TRUE);
            return TRUE;
        }));
}

void GtkWindows::startScreens() {
    motion_.windowMade(secondsNow());
    showScreen();
    showWelcomeScreen();
}

void GtkWindows::showWelcome(const Welcome& welcome, std::function<void()> dismiss) {
    welcome_ = welcome;
    dismissWelcome_ = std::move(dismiss);
    motion_.showWelcome(welcome.rises, secondsNow());
    showWelcomeScreen();
}

void GtkWindows::hideWelcome() {
    welcome_.reset();
    motion_.hideWelcome(secondsNow());
    showWelcomeScreen();
}

void GtkWindows::showWelcomeScreen() {
    if (!mainWindow_) return;
    animate();
    if (band_) gtk_widget_queue_draw(band_);
    if (!welcome_) {
        if (screen_ == Screen::offline) gtk_widget_grab_default(tryAgainButton_);
        return;
    }
    gtk_widget_set_app_paintable(welcomeBox_, TRUE);
    GList* children = gtk_container_get_children(GTK_CONTAINER(welcomeHeading_));
    // logo, title, subtitle
    gtk_label_set_text(GTK_LABEL(g_list_nth_data(children, 2)), welcome_->subtitle.c_str());
    g_list_free(children);
    const std::string colours = "@define-color talvor_welcome_fill " + rgba(welcome_->buttonFill) +
                                ";\n@define-color talvor_welcome_text " + rgba(welcome_->buttonText) + ";\n";
    static GtkCssProvider* buttonColours = gtk_css_provider_new();
    gtk_css_provider_load_from_data(buttonColours, colours.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(buttonColours),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_button_set_label(GTK_BUTTON(welcomeButton_), welcome_->button.c_str());
    gtk_widget_grab_default(welcomeButton_);
    gtk_widget_grab_focus(welcomeButton_);
}

void GtkWindows::showLoading(const Loading& loading) {
    screen_ = Screen::loading;
    loading_ = loading;
    motion_.showLoading(loading, secondsNow());
    paintWindowGround();
    // Its colours may be new: the frames that follow redraw only what moves.
    if (loadingArea_) gtk_widget_queue_draw(loadingArea_);
    showScreen();
}

void GtkWindows::paintWindowGround() {
    GdkWindow* window = mainWindow_ ? gtk_widget_get_window(mainWindow_) : nullptr;
    // An opaque window without a compositor only: a translucent one, or any under a compositor
    // (Wayland's always), holds the margin GTK draws its shadow in, which the ground would
    // cover, and the compositor shows nothing of the window until it is drawn.
    GdkScreen* screen = window ? gdk_window_get_screen(window) : nullptr;
    if (!window || loading_.background.opacity < 1 || gdk_screen_is_composited(screen) ||
        gdk_window_get_visual(window) != gdk_screen_get_system_visual(screen))
        return;
    const GdkRGBA ground{loading_.background.red, loading_.background.green, loading_.background.blue, 1};
    // GDK's only way to the window's own background, which the toolkit itself no longer sets.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(window, &ground);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void GtkWindows::showOffline(const Offline& offline, std::function<void()> tryAgain) {
    screen_ = Screen::offline;
    offline_ = offline;
    tryAgain_ = std::move(tryAgain);
    motion_.showOffline(secondsNow());
    showScreen();
}

void GtkWindows::showPage() {
    screen_ = Screen::page;
    motion_.showPage(secondsNow());
    showScreen();
}

bool GtkWindows::reduceMotion() const {
    gboolean animations = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animations, nullptr);
    return !animations;
}

void GtkWindows::showScreen() {
    if (!mainWindow_) return;
    // The web view stays in place below: the screen leaving uncovers it as it fades.
    animate();
    if (band_) gtk_widget_queue_draw(band_);
    if (screen_ == Screen::offline) {
        char* title = g_markup_printf_escaped("<span size='17pt' weight='600'>%s</span>", offline_.title.c_str());
        gtk_label_set_markup(GTK_LABEL(offlineTitle_), title);
        g_free(title);
        gtk_label_set_text(GTK_LABEL(offlineSentence_), offline_.sentence.c_str());
        gtk_button_set_label(GTK_BUTTON(tryAgainButton_), offline_.button.c_str());
        gtk_widget_grab_default(tryAgainButton_);
    }
}

void GtkWindows::animate() {
    if (!mainWindow_) return;
    const double now = secondsNow();
    applyFrame(now);
    if (!tick_ && !motion_.settled(now)) tick_ = gtk_widget_add_tick_callback(mainWindow_, frameTick, this, nullptr);
}

gboolean GtkWindows::frameTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
    auto* me = static_cast<GtkWindows*>(self);
    const double now = gdk_frame_clock_get_frame_time(clock) / 1e6;
    me->applyFrame(now);
    me->tick_ = 0;
    // The next frame waits for the loop's idle work: where frames take longer than the display's
    // refresh (a slow machine, software drawing) an endless motion would otherwise starve it,
    // the web view's among it.
    if (!me->motion_.settled(now) && !me->nextFrame_)
        me->nextFrame_ = GSourceHandle(g_idle_add(
            [](gpointer self) -> gboolean {
                auto* me = static_cast<GtkWindows*>(self);
                me->nextFrame_.release();
                me->animate();
                return G_SOURCE_REMOVE;
            },
            me));
    return G_SOURCE_REMOVE;
}

void GtkWindows::applyFrame(double now) {
    const MainWindowMotion::Frame last = frame_;
    frame_ = motion_.at(now);
    // The loading screen draws its own fade (drawLoading).
    gtk_widget_set_visible(loadingArea_, frame_.ground > 0);
    setOpacity(offlineBox_, frame_.offline);
    setOpacity(welcomeBox_, frame_.welcome);
    gtk_widget_set_opacity(welcomeHeading_, frame_.welcomeContent);
    gtk_widget_set_opacity(welcomeButton_, frame_.welcomeContent);
    // Centred in its space, the heading moves down by half its top margin.
    gtk_widget_set_margin_top(welcomeHeading_, int(std::lround(2 * frame_.headingDrop)));
    if (frame_.ground == 0) return;
    // The hint's width is known only as it is drawn.
    if (frame_.ground != last.ground || frame_.hint != last.hint ||
        (frame_.hint > 0 && frame_.loading != last.loading)) {
        gtk_widget_queue_draw(loadingArea_);
        return;
    }
    // Only the logo and the bar change, as they move or fade in: the page below redraws no more
    // than their square, which keeps the frames cheap where the web view paints without a
    // compositor, and leaves the web process starting beside them the processor.
    const int width = gtk_widget_get_allocated_width(loadingArea_);
    const int top = (gtk_widget_get_allocated_height(loadingArea_) - 99) / 2;
    gtk_widget_queue_draw_area(loadingArea_, width / 2 - 45, top - 4, 90, 128);
}

void GtkWindows::drawLoadingLogo(cairo_t* cairo, double centreX, double centreY) {
    // 58 px, from the build's rendering for the window's scale: one of its pixels to each of the
    // display's, as the SVG would draw it. An image of its own, made once: made from the pixbuf
    // at each frame, GDK puts it in cairo's shared memory with the X server, where these small
    // images scatter the window-sized ones over more of it (4 MB more of the program's memory).
    const int scale = std::clamp(gtk_widget_get_scale_factor(loadingArea_), 1, 2);
    if (!logo_ || logoScale_ != scale) {
        logoScale_ = scale;
        GObjectHandle<GdkPixbuf> drawn = loadLogo(logos_, 58 * scale);
        if (!drawn)
            drawn = GObjectHandle<GdkPixbuf>(gtk_icon_theme_load_icon(gtk_icon_theme_get_default(),
                                                                      "com.talvorplanner.TalvorPlanner", 58 * scale,
                                                                      GTK_ICON_LOOKUP_FORCE_SIZE, nullptr));
        logo_.reset(drawn ? gdk_cairo_surface_create_from_pixbuf(drawn.get(), scale, nullptr) : nullptr);
    }
    if (!logo_) return;
    const double half = cairo_image_surface_get_width(logo_.get()) / (2.0 * scale);
    // The logo breathes about its centre.
    cairo_save(cairo);
    cairo_translate(cairo, centreX, centreY);
    cairo_scale(cairo, frame_.logoScale, frame_.logoScale);
    cairo_set_source_surface(cairo, logo_.get(), -half, -half);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

void GtkWindows::drawLoading(cairo_t* cairo, int width, int height) {
    // The logo (72), 24 apart, the bar (3): centred as one stack, the hint below.
    const double top = (height - 99) / 2.0;
    const double centre = width / 2.0;
    GObjectHandle<PangoLayout> hint;
    int hintWidth = 0, hintHeight = 0;
    if (frame_.loading > 0 && frame_.hint > 0) {
        hint = GObjectHandle<PangoLayout>(pango_cairo_create_layout(cairo));
        PangoFontDescription* font = pango_font_description_from_string("Sans 12px");
        pango_layout_set_font_description(hint.get(), font);
        pango_font_description_free(font);
        pango_layout_set_text(hint.get(), loading_.hint.c_str(), -1);
        pango_layout_get_pixel_size(hint.get(), &hintWidth, &hintHeight);
    }
    // The screen fades as one (`ground`), the stack on it with it, as a layer would. Drawn so
    // here, not by GTK's opacity: where the page below draws the window through cairo's shared
    // memory with the X server, a layer the window's size is copied back from the X server into
    // a second window-sized image of that memory, which the program then keeps (4 MB). Only the
    // stack's box, whole pixels, takes a layer; around it the ground is one colour.
    const double half = std::ceil(std::max(40.0, hintWidth / 2.0 + 4));
    const double boxX = std::floor(centre - half), boxY = std::floor(top - 4);
    const double boxWidth = std::ceil(centre + half) - boxX, boxHeight = std::ceil(top + 124 + hintHeight) - boxY;
    cairo_save(cairo);
    cairo_rectangle(cairo, 0, 0, width, height);
    if (frame_.loading > 0) cairo_rectangle(cairo, boxX, boxY, boxWidth, boxHeight);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cairo);
    setSource(cairo, loading_.background, frame_.ground);
    cairo_paint(cairo);
    cairo_restore(cairo);
    if (frame_.loading == 0) return;
    cairo_save(cairo);
    cairo_rectangle(cairo, boxX, boxY, boxWidth, boxHeight);
    cairo_clip(cairo);
    cairo_push_group(cairo);
    setSource(cairo, loading_.background);
    cairo_paint(cairo);
    drawLoadingStack(cairo, centre, top, hint.get(), hintWidth);
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, frame_.ground);
    cairo_restore(cairo);
}

void GtkWindows::drawLoadingStack(cairo_t* cairo, double centre, double top, PangoLayout* hint, int hintWidth) {
    // What stands on the ground comes in together.
    cairo_push_group(cairo);
    drawLoadingLogo(cairo, centre, top + 36);
    if (frame_.bar > 0) {
        const double x = centre - MainWindowMotion::kTrack / 2, y = top + 96;
        // The bar fades in as one piece, its highlight with it.
        cairo_push_group(cairo);
        setSource(cairo, loading_.track);
        capsule(cairo, x, y, MainWindowMotion::kTrack, 3);
        cairo_fill(cairo);
        if (loading_.moving) {
            capsule(cairo, x, y, MainWindowMotion::kTrack, 3);
            cairo_clip(cairo);
            setSource(cairo, loading_.primary);
            capsule(cairo, x + frame_.highlight, y, MainWindowMotion::kHighlight, 3);
            cairo_fill(cairo);
        } else {
            setSource(cairo, loading_.primary, 0.5);
            capsule(cairo, x, y, MainWindowMotion::kTrack, 3);
            cairo_fill(cairo);
        }
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, frame_.bar);
    }
    if (hint) {
        // The desktop's third-level text: faint on either background.
        const double ink = loading_.background.red < 0.5 ? 1 : 0;
        cairo_set_source_rgba(cairo, ink, ink, ink, 0.45 * frame_.hint);
        cairo_move_to(cairo, centre - hintWidth / 2.0, top + 119);
        pango_cairo_show_layout(cairo, hint);
    }
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, frame_.loading);
}

}  // namespace talvor
