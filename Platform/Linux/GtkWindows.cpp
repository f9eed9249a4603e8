#include "Platform/Linux/GtkWindows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Linux/DesktopTheme.h"
#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WindowFocus.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/WindowFit.h"

namespace talvor {

namespace {

void setSource(cairo_t* cairo, const MainWindowView::Color& color, double alpha = 1) {
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha * alpha);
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

GtkWindows::GtkWindows(GtkApplication* application, std::filesystem::path styleSheet)
    : application_(application), styleSheet_(std::move(styleSheet)), portal_([this] {
          applyAppearance();
          if (desktopAppearanceChanged_) desktopAppearanceChanged_();
      }) {
    // The desktop's look, from the portal's colour scheme or GTK's theme, from the start; and
    // followed as the desktop changes its theme.
    applyAppearance();
    if (GtkSettings* settings = gtk_settings_get_default())
        themeSignal_ = SignalConnection::connect<void(GObject*, GParamSpec*)>(settings, "notify::gtk-theme-name",
                                                                              [this](GObject*, GParamSpec*) {
                                                                                  applyAppearance();
                                                                                  if (desktopAppearanceChanged_)
                                                                                      desktopAppearanceChanged_();
                                                                              });
    // Every window of the program counts, the panels' too, which are no windows of the
    // application's: a window's focus change is seen wherever it happens, and a window that
    // goes with the focus tells no focus change.
    for (const char* signal : {"focus-in-event", "focus-out-event", "unmap"}) {
        const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
        focusHooks_.emplace_back(id, g_signal_add_emission_hook(id, 0, &GtkWindows::focusMoved, this, nullptr));
    }
}

GtkWindows::~GtkWindows() {
    // Its portal goes with it.
    desktopTheme::setPortalDark(std::nullopt);
    desktopTheme::setForced(std::nullopt);
    if (nextFrame_) g_source_remove(nextFrame_);
    for (const auto& [signal, hook] : focusHooks_) g_signal_remove_emission_hook(signal, hook);
    if (focusCheck_) g_source_remove(focusCheck_);
    closeMainWindow();
}

gboolean GtkWindows::focusMoved(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
    auto* me = static_cast<GtkWindows*>(self);
    // Once the focus has settled: leaving one window of the program for another is no activation.
    if (count > 0 && GTK_IS_WINDOW(g_value_get_object(&values[0])) && !me->focusCheck_)
        me->focusCheck_ = g_idle_add(
            [](gpointer self) -> gboolean {
                auto* me = static_cast<GtkWindows*>(self);
                me->focusCheck_ = 0;
                const bool active = anyWindowActive(true);
                if (active && !me->active_ && me->becameActive_) me->becameActive_();
                me->active_ = active;
                return G_SOURCE_REMOVE;
            },
            me);
    return TRUE;
}

void GtkWindows::setWebView(GtkWidget* webView) {
    webView_ = GObjectHandle<GtkWidget>::retain(webView);
    holdWebView();
}

void GtkWindows::pageRequested() {
    if (std::exchange(pageRequested_, true) || !mainWindow_) return;
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(band_), TRUE);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(mainWindow_), TRUE);
    holdWebView();
}

void GtkWindows::holdWebView() {
    if (!overlay_ || !webView_ || !pageRequested_ || gtk_widget_get_parent(webView_.get())) return;
    gtk_container_add(GTK_CONTAINER(overlay_), webView_.get());
    gtk_widget_show(webView_.get());
}

void GtkWindows::makeMainWindow() {
    mainWindow_ = gtk_application_window_new(application_);
    GtkWindow* window = GTK_WINDOW(mainWindow_);
    gtk_window_set_title(window, "Talvor Planner");
    gtk_widget_set_name(mainWindow_, "main");
    std::optional<WindowFit> area;
    if (const std::optional<GdkRectangle> work = primaryWorkArea()) area = WindowFit{work->width, work->height};
    const WindowFit first = WindowFit::within({1280, 848}, area), minimum = WindowFit::within({900, 600}, area);
    gtk_window_set_default_size(window, first.width, first.height);
    GdkGeometry smallest{};
    smallest.min_width = minimum.width;
    smallest.min_height = minimum.height;
    gtk_window_set_geometry_hints(window, nullptr, &smallest, GDK_HINT_MIN_SIZE);

    addStyleSheet(styleSheet_);
    band_ = gtk_header_bar_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(band_), "talvor-band");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(band_), pageRequested_);
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(band_), gtk_label_new(nullptr));  // no title text
    // The band folds away upwards in full screen and unfolds as the window leaves it; GTK leaves
    // the motion out where the desktop turns animations off.
    bandHolder_ = gtk_revealer_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(bandHolder_), "talvor-band-holder");
    gtk_revealer_set_transition_type(GTK_REVEALER(bandHolder_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    gtk_revealer_set_transition_duration(GTK_REVEALER(bandHolder_), guint(MainWindowMotion::kBandSeconds * 1000));
    gtk_container_add(GTK_CONTAINER(bandHolder_), band_);
    gtk_window_set_titlebar(window, bandHolder_);
    gtk_window_set_title(window, "Talvor Planner");

    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(mainWindow_), overlay_);
    loadingArea_ = gtk_drawing_area_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), loadingArea_);

    offlineBox_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(offlineBox_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(offlineBox_, GTK_ALIGN_FILL);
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
    gtk_box_pack_start(GTK_BOX(offlineBox_), inner, TRUE, TRUE, 0);
    GtkWidget* offlineBackground = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(offlineBackground), offlineBox_);
    gtk_style_context_add_class(gtk_widget_get_style_context(offlineBackground), "background");
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), offlineBackground);
    offlineBox_ = offlineBackground;

    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        band_, "draw", [this](GtkWidget* band, cairo_t* cairo) -> gboolean {
            const double width = gtk_widget_get_allocated_width(band);
            const double height = gtk_widget_get_allocated_height(band);
            const std::vector<Fill> fills = bandFills_ ? bandFills_(width) : std::vector<Fill>{};
            // Without fills, the window's own background, as the offline screen shows it.
            if (fills.empty() && mainWindow_)
                gtk_render_background(gtk_widget_get_style_context(mainWindow_), cairo, 0, 0, width, height);
            for (const Fill& fill : fills) {
                setSource(cairo, fill.color);
                cairo_rectangle(cairo, fill.x, 0, fill.width, height);
                cairo_fill(cairo);
            }
            return FALSE;  // then the buttons
        }));
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        loadingArea_, "draw", [this](GtkWidget* area, cairo_t* cairo) -> gboolean {
            drawLoading(cairo, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
            return TRUE;
        }));
    windowSignals_.push_back(
        SignalConnection::connect<void(GtkButton*)>(tryAgainButton_, "clicked", [this](GtkButton*) {
            if (tryAgain_) tryAgain_();
        }));
    windowSignals_.push_back(SignalConnection::connect<void(GtkWidget*)>(mainWindow_, "destroy", [this](GtkWidget*) {
        mainWindow_ = band_ = bandHolder_ = overlay_ = loadingArea_ = offlineBox_ = nullptr;
        welcomeBox_ = welcomeHeading_ = welcomeButton_ = nullptr;
        tick_ = 0;  // gone with the window
    }));
    // Closing the window keeps the view: it is taken out before the window goes.
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEvent*)>(
        mainWindow_, "delete-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
            closeMainWindow();
            if (closedByStudent_) closedByStudent_();
            return TRUE;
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
    // The band goes in full screen: this window's own state, as the desktop reports it.
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
        mainWindow_, "window-state-event", [this](GtkWidget* window, GdkEventWindowState* event) -> gboolean {
            if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && fullScreenObserver_)
                fullScreenObserver_(gtk_widget_get_name(window),
                                    (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
            return FALSE;
        }));
    welcomeBox_ = gtk_event_box_new();
    GtkWidget* welcomeColumn = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_start(welcomeColumn, 32);
    gtk_widget_set_margin_end(welcomeColumn, 32);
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
    gtk_box_pack_start(GTK_BOX(welcomeColumn), heading, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(welcomeColumn), welcomeButton_, FALSE, FALSE, 0);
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

    // Unfolded before it is shown: a new window has its band at once.
    gtk_revealer_set_reveal_child(GTK_REVEALER(bandHolder_), bandHeight_ > 0);
    // The offline screen and the welcome come in by their fades, which show them: left out of
    // the window's first showing, their text and images are not laid out before the page is
    // asked for.
    for (GtkWidget* screen : {offlineBox_, welcomeBox_}) {
        gtk_widget_show_all(screen);
        gtk_widget_hide(screen);
        gtk_widget_set_no_show_all(screen, TRUE);
    }
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(mainWindow_), pageRequested_);
    gtk_widget_show_all(mainWindow_);
    holdWebView();
    // A new window is not in full screen.
    if (fullScreenObserver_) fullScreenObserver_(gtk_widget_get_name(mainWindow_), false);
    motion_.windowMade(secondsNow());
    showScreen();
    showWelcomeScreen();
}

void GtkWindows::setBandHeight(double height) {
    bandHeight_ = height;
    if (bandHolder_) gtk_revealer_set_reveal_child(GTK_REVEALER(bandHolder_), height > 0);
}

void GtkWindows::setFullScreenObserver(
    std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) {
    fullScreenObserver_ = std::move(observer);
}

void GtkWindows::setAppearance(std::optional<bool> dark) {
    forcedDark_ = dark;
    applyAppearance();
}

void GtkWindows::applyAppearance() {
    desktopTheme::setPortalDark(portal_.dark());
    desktopTheme::setForced(forcedDark_);
    desktopTheme::apply();
}

bool GtkWindows::desktopDark() const {
    return desktopTheme::desktopDark();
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
    const auto rgb = [](const Color& c) {
        return "rgba(" + std::to_string(int(c.red * 255)) + "," + std::to_string(int(c.green * 255)) + "," +
               std::to_string(int(c.blue * 255)) + "," + std::to_string(c.alpha) + ")";
    };
    const std::string colours = "@define-color talvor_welcome_fill " + rgb(welcome_->buttonFill) +
                                ";\n@define-color talvor_welcome_text " + rgb(welcome_->buttonText) + ";\n";
    static GtkCssProvider* buttonColours = gtk_css_provider_new();
    gtk_css_provider_load_from_data(buttonColours, colours.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(buttonColours),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_button_set_label(GTK_BUTTON(welcomeButton_), welcome_->button.c_str());
    gtk_widget_grab_default(welcomeButton_);
    gtk_widget_grab_focus(welcomeButton_);
}

void GtkWindows::showMainWindow() {
    if (!mainWindow_) makeMainWindow();
    gtk_window_present(GTK_WINDOW(mainWindow_));
}

void GtkWindows::closeMainWindow() {
    if (!mainWindow_) return;
    if (webView_ && gtk_widget_get_parent(webView_.get()) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), webView_.get());
    GtkWidget* window = mainWindow_;
    gtk_widget_destroy(window);
    windowSignals_.clear();
    mainWindow_ = band_ = bandHolder_ = overlay_ = loadingArea_ = offlineBox_ = nullptr;
    welcomeBox_ = welcomeHeading_ = welcomeButton_ = nullptr;
    tick_ = 0;
}

bool GtkWindows::isActive() const {
    return anyActive(gtk_application_get_windows(application_));
}

void GtkWindows::setBand(std::function<std::vector<Fill>(double width)> fills) {
    bandFills_ = std::move(fills);
    if (band_) gtk_widget_queue_draw(band_);
}

void GtkWindows::showLoading(const Loading& loading) {
    screen_ = Screen::loading;
    loading_ = loading;
    motion_.showLoading(loading, secondsNow());
    paintWindowGround();
    showScreen();
}

void GtkWindows::paintWindowGround() {
    GdkWindow* window = mainWindow_ ? gtk_widget_get_window(mainWindow_) : nullptr;
    // An opaque window only: a translucent one (a compositor's, for its shadows) is the
    // compositor's to show, and shows nothing until it is drawn.
    if (!window || loading_.background.alpha < 1 ||
        gdk_window_get_visual(window) != gdk_screen_get_system_visual(gdk_window_get_screen(window)))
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
        me->nextFrame_ = g_idle_add(
            [](gpointer self) -> gboolean {
                auto* me = static_cast<GtkWindows*>(self);
                me->nextFrame_ = 0;
                me->animate();
                return G_SOURCE_REMOVE;
            },
            me);
    return G_SOURCE_REMOVE;
}

void GtkWindows::applyFrame(double now) {
    const MainWindowMotion::Frame last = frame_;
    frame_ = motion_.at(now);
    setOpacity(loadingArea_, frame_.ground);
    setOpacity(offlineBox_, frame_.offline);
    setOpacity(welcomeBox_, frame_.welcome);
    gtk_widget_set_opacity(welcomeHeading_, frame_.welcomeContent);
    gtk_widget_set_opacity(welcomeButton_, frame_.welcomeContent);
    // Centred in its space, the heading moves down by half its top margin.
    gtk_widget_set_margin_top(welcomeHeading_, int(std::lround(2 * frame_.headingDrop)));
    if (frame_.ground == 0) return;
    if (frame_.loading != last.loading || frame_.bar != last.bar || frame_.hint != last.hint) {
        gtk_widget_queue_draw(loadingArea_);
        return;
    }
    // Only the logo and the bar move: the page below redraws no more than their square, which
    // keeps the frames cheap where the web view paints without a compositor.
    const int width = gtk_widget_get_allocated_width(loadingArea_);
    const int top = (gtk_widget_get_allocated_height(loadingArea_) - 99) / 2;
    gtk_widget_queue_draw_area(loadingArea_, width / 2 - 45, top - 2, 90, 104);
}

void GtkWindows::drawLoading(cairo_t* cairo, int width, int height) {
    setSource(cairo, loading_.background);
    cairo_paint(cairo);
    if (frame_.loading == 0) return;
    // What stands on the ground comes in together.
    cairo_push_group(cairo);
    // The logo (72), 24 apart, the bar (3): centred as one stack.
    const double top = (height - 99) / 2.0;
    const double centre = width / 2.0;
    if (!logo_)
        logo_ = GObjectHandle<GdkPixbuf>(gtk_icon_theme_load_icon(
            gtk_icon_theme_get_default(), "com.talvorplanner.TalvorPlanner", 58, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr));
    if (logo_) {
        // The logo breathes about its centre.
        cairo_save(cairo);
        cairo_translate(cairo, centre, top + 36);
        cairo_scale(cairo, frame_.logoScale, frame_.logoScale);
        gdk_cairo_set_source_pixbuf(cairo, logo_.get(), -gdk_pixbuf_get_width(logo_.get()) / 2.0,
                                    -gdk_pixbuf_get_height(logo_.get()) / 2.0);
        cairo_paint(cairo);
        cairo_restore(cairo);
    }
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
    if (frame_.hint > 0) {
        PangoLayout* layout = pango_cairo_create_layout(cairo);
        PangoFontDescription* font = pango_font_description_from_string("Sans 12px");
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, loading_.hint.c_str(), -1);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        // The desktop's third-level text: faint on either background.
        const double ink = loading_.background.red < 0.5 ? 1 : 0;
        cairo_set_source_rgba(cairo, ink, ink, ink, 0.45 * frame_.hint);
        cairo_move_to(cairo, centre - textWidth / 2.0, top + 119);
        pango_cairo_show_layout(cairo, layout);
        g_object_unref(layout);
    }
    cairo_pop_group_to_source(cairo);
    cairo_paint_with_alpha(cairo, frame_.loading);
}

}  // namespace talvor
