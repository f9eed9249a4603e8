#include "Platform/Linux/GtkWindows.h"

namespace talvor {

GtkWindows::GtkWindows(GtkApplication* application) : application_(application) {}

void GtkWindows::setWebView(GtkWidget* webView) {
    webView_ = GObjectHandle<GtkWidget>::retain(webView);
    if (!mainWindow_) return;
    gtk_container_add(GTK_CONTAINER(mainWindow_), webView);
    gtk_widget_show(webView);
}

GtkWindows::~GtkWindows() {
    closeMainWindow();
}

void GtkWindows::showMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = gtk_application_window_new(application_);
        GtkWindow* window = GTK_WINDOW(mainWindow_);
        gtk_window_set_title(window, "Talvor Planner");
        gtk_window_set_default_size(window, 1280, 848);
        GdkGeometry smallest{};
        smallest.min_width = 900;
        smallest.min_height = 600;
        gtk_window_set_geometry_hints(window, nullptr, &smallest, GDK_HINT_MIN_SIZE);
        if (webView_) gtk_container_add(GTK_CONTAINER(mainWindow_), webView_.get());
        mainWindowDestroyed_ = SignalConnection::connect<void(GtkWidget*)>(
            mainWindow_, "destroy", [this](GtkWidget*) { mainWindow_ = nullptr; });
        mainWindowFocus_ = SignalConnection::connect<void(GtkWidget*, GParamSpec*)>(
            mainWindow_, "notify::is-active", [this](GtkWidget*, GParamSpec*) {
                const bool active = isActive();
                if (active && !active_ && becameActive_) becameActive_();
                active_ = active;
            });
        // Closing the window keeps the view: it is taken out before the window goes.
        mainWindowDeleted_ = SignalConnection::connect<gboolean(GtkWidget*, GdkEvent*)>(
            mainWindow_, "delete-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
                closeMainWindow();
                return TRUE;
            });
        gtk_widget_show_all(mainWindow_);
    }
    gtk_window_present(GTK_WINDOW(mainWindow_));
}

void GtkWindows::closeMainWindow() {
    if (!mainWindow_) return;
    if (webView_ && gtk_widget_get_parent(webView_.get()) == mainWindow_)
        gtk_container_remove(GTK_CONTAINER(mainWindow_), webView_.get());
    gtk_widget_destroy(mainWindow_);
}

bool GtkWindows::isActive() const {
    GList* windows = gtk_application_get_windows(application_);
    for (GList* item = windows; item; item = item->next)
        if (gtk_window_is_active(GTK_WINDOW(item->data))) return true;
    return false;
}

}  // namespace talvor
