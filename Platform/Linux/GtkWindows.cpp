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
    if (mainWindow_) gtk_widget_destroy(mainWindow_);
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
        gtk_widget_show_all(mainWindow_);
    }
    gtk_window_present(GTK_WINDOW(mainWindow_));
}

}  // namespace talvor
