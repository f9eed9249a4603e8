/*
 * Keeps the application's windows in or out of the task bar by the current policy, and brings the
 * active one forward on request. A policy change goes through the windows already open; the
 * window-added signal applies the stored policy to later ones.
 */
#include "Platform/Linux/GtkActivation.h"

namespace talvor {

GtkActivation::GtkActivation(GtkApplication* application) : application_(application) {
    windowAdded_ = SignalConnection::connect<void(GtkApplication*, GtkWindow*)>(
        application_, "window-added", [this](GtkApplication*, GtkWindow* window) {
            gtk_window_set_skip_taskbar_hint(window, policy_ == Policy::accessory);
        });
}

void GtkActivation::setPolicy(Policy policy) {
    policy_ = policy;
    for (GList* window = gtk_application_get_windows(application_); window; window = window->next)
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window->data), policy_ == Policy::accessory);
}

void GtkActivation::activate() {
    if (GtkWindow* window = gtk_application_get_active_window(application_)) gtk_window_present(window);
}

}  // namespace talvor
