#include "Platform/Linux/GtkWindows.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Linux/StyleSheet.h"
#include "Platform/Linux/WindowFocus.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/WindowFit.h"

namespace talvor {

GtkWindows::GtkWindows(GtkApplication* application, std::filesystem::path styleSheet, std::filesystem::path logos)
    : application_(application), styleSheet_(std::move(styleSheet)), logos_(std::move(logos)) {}

GtkWindows::~GtkWindows() {
    nextFrame_.reset();
    closeMainWindow();
}

void GtkWindows::setWebView(GtkWidget* webView) {
    webView_ = GObjectHandle<GtkWidget>::retain(webView);
    // Under the loading screen's opaque ground the view's drawing is never seen: left out, the
    // window's frames, the whole window's at the page's commit among them, copy none of the page
    // and none can wait on the web process still starting. The page's own frames go on.
    webViewDraw_ = SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        webView, "draw", [this](GtkWidget*, cairo_t*) -> gboolean { return loadingCoversWebView(); });
    holdWebView();
}

bool GtkWindows::loadingCoversWebView() const {
    // Without a compositor only, where WebKit paints into the view's own copy of the page, which
    // the window then draws; a composited view's frames are left as WebKit hands them over.
    return mainWindow_ && screen_ == Screen::loading && frame_.ground >= 1 && loading_.background.opacity >= 1 &&
           !gdk_screen_is_composited(gtk_widget_get_screen(mainWindow_));
}

void GtkWindows::pageRequested() {
    if (std::exchange(pageRequested_, true) || !mainWindow_) return;
    setFurniture();
    holdWebView();
}

void GtkWindows::afterFirstFrame(std::function<void()> then) {
    afterFirstFrame_.push_back(std::move(then));
    if (!mainWindow_ || firstFrameDrawn_) runAfterFirstFrame();
}

void GtkWindows::runAfterFirstFrame() {
    for (std::function<void()>& then : std::exchange(afterFirstFrame_, {})) {
        // An idle below GTK's drawing: the frame is on the screen first.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(then)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
}

void GtkWindows::holdWebView() {
    if (!overlay_ || !webView_ || !pageRequested_ || gtk_widget_get_parent(webView_.get())) return;
    gtk_container_add(GTK_CONTAINER(overlay_), webView_.get());
    gtk_widget_show(webView_.get());
}

void GtkWindows::makeMainWindow() {
    mainWindow_ = gtk_application_window_new(application_);
    gtk_widget_set_name(mainWindow_, "main");
    firstFrameDrawn_ = false;
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        mainWindow_, "draw", [this](GtkWidget*, cairo_t*) -> gboolean {
            if (!std::exchange(firstFrameDrawn_, true)) runAfterFirstFrame();
            return FALSE;
        }));
    sizeMainWindow();
    addStyleSheet(styleSheet_);
    makeBand();
    overlay_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(mainWindow_), overlay_);
    makeScreens();
    connectWindowSignals();
    // Unfolded before it is shown: a new window has its band at once.
    gtk_revealer_set_reveal_child(GTK_REVEALER(bandHolder_), bandHeight_ > 0);
    setFurniture();
    fitWholeWindow();
    gtk_widget_show_all(mainWindow_);
    holdWebView();
    // A new window is not in full screen.
    if (fullScreenObserver_) fullScreenObserver_(gtk_widget_get_name(mainWindow_), false);
    startScreens();
}

void GtkWindows::sizeMainWindow() {
    GtkWindow* window = GTK_WINDOW(mainWindow_);
    std::optional<WindowFit> area;
    if (const std::optional<GdkRectangle> work = primaryWorkArea()) area = WindowFit{work->width, work->height};
    const WindowFit first = WindowFit::within(kFirstSize, area), minimum = WindowFit::within({900, 600}, area);
    gtk_window_set_default_size(window, first.width, first.height);
    // The smallest size goes to the window manager as the whole window's.
    GdkGeometry smallest{};
    smallest.min_width = minimum.width;
    smallest.min_height = minimum.height;
    gtk_window_set_geometry_hints(window, nullptr, &smallest, GDK_HINT_MIN_SIZE);
}

void GtkWindows::fitWholeWindow() {
    const std::optional<GdkRectangle> work = primaryWorkArea();
    if (!work) return;
    // GTK's default size is the size below the band, inside the window's border: the band, the
    // border and, on a composited screen, the shadow come on top of it, and the whole window ran
    // off a screen the size just fitted. Realized with its parts shown, the window has the size
    // it would show at, whose excess over the default size is what it adds.
    gtk_widget_show_all(bandHolder_);
    gtk_widget_show_all(overlay_);
    gtk_widget_realize(mainWindow_);
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(mainWindow_), &width, &height);
    GtkAllocation whole{};
    gtk_widget_get_allocation(mainWindow_, &whole);
    const int addedWidth = std::max(0, whole.width - width), addedHeight = std::max(0, whole.height - height);
    if (addedWidth == 0 && addedHeight == 0) return;
    const WindowFit first =
        WindowFit::within(kFirstSize, WindowFit{work->width - addedWidth, work->height - addedHeight});
    gtk_window_set_default_size(GTK_WINDOW(mainWindow_), first.width, first.height);
}

void GtkWindows::makeBand() {
    band_ = gtk_header_bar_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(band_), "talvor-band");
    // No title text: an empty box, where an empty label would still have the window load its
    // fonts and lay out text before its first frame, 10 ms of a launch.
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(band_), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    // The band folds away upwards in full screen and unfolds as the window leaves it; GTK leaves
    // the motion out where the desktop turns animations off.
    bandHolder_ = gtk_revealer_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(bandHolder_), "talvor-band-holder");
    gtk_revealer_set_transition_type(GTK_REVEALER(bandHolder_), GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    gtk_revealer_set_transition_duration(GTK_REVEALER(bandHolder_), guint(MainWindowMotion::kBandSeconds * 1000));
    gtk_container_add(GTK_CONTAINER(bandHolder_), band_);
    gtk_window_set_titlebar(GTK_WINDOW(mainWindow_), bandHolder_);
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        band_, "draw", [this](GtkWidget* band, cairo_t* cairo) -> gboolean {
            const double width = gtk_widget_get_allocated_width(band);
            const double height = gtk_widget_get_allocated_height(band);
            const std::vector<Fill> fills = bandFills_ ? bandFills_(width) : std::vector<Fill>{};
            // Without fills, the window's own background, as the offline screen shows it.
            if (fills.empty() && mainWindow_)
                gtk_render_background(gtk_widget_get_style_context(mainWindow_), cairo, 0, 0, width, height);
            for (const Fill& fill : fills) {
                cairo_set_source_rgba(cairo, fill.color.red, fill.color.green, fill.color.blue, fill.color.opacity);
                cairo_rectangle(cairo, fill.x, 0, fill.width, height);
                cairo_fill(cairo);
            }
            return FALSE;  // then the buttons
        }));
}

void GtkWindows::setFurniture() {
    gtk_window_set_title(GTK_WINDOW(mainWindow_), "Talvor Planner");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(band_), pageRequested_);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(mainWindow_), pageRequested_);
}

void GtkWindows::connectWindowSignals() {
    windowSignals_.push_back(
        SignalConnection::connect<void(GtkWidget*)>(mainWindow_, "destroy", [this](GtkWidget*) { forgetWindow(); }));
    // Closing the window keeps the view: it is taken out before the window goes.
    windowSignals_.push_back(SignalConnection::connect<gboolean(GtkWidget*, GdkEvent*)>(
        mainWindow_, "delete-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
            closeMainWindow();
            if (closedByStudent_) closedByStudent_();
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
}

void GtkWindows::setBandHeight(double height) {
    bandHeight_ = height;
    if (bandHolder_) gtk_revealer_set_reveal_child(GTK_REVEALER(bandHolder_), height > 0);
}

void GtkWindows::setFullScreenObserver(
    std::function<void(const std::optional<std::string>& window, bool fullScreen)> observer) {
    fullScreenObserver_ = std::move(observer);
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
    forgetWindow();
}

void GtkWindows::forgetWindow() {
    // Gone before its first frame: nothing waits any more.
    runAfterFirstFrame();
    mainWindow_ = band_ = bandHolder_ = overlay_ = loadingArea_ = offlineBox_ = nullptr;
    welcomeBox_ = welcomeHeading_ = welcomeButton_ = nullptr;
    tick_ = 0;  // gone with the window
}

bool GtkWindows::isActive() const {
    return anyActive(gtk_application_get_windows(application_));
}

void GtkWindows::setBand(std::function<std::vector<Fill>(double width)> fills) {
    bandFills_ = std::move(fills);
    if (band_) gtk_widget_queue_draw(band_);
}

}  // namespace talvor
