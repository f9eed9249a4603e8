#include "Platform/Linux/LinuxPresence.h"

#include <cstdio>
#include <cstring>

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

namespace talvor {

LinuxPresence::LinuxPresence() {
    subscribe(G_BUS_TYPE_SYSTEM, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1");
    // Desktops name the screen saver's interface either way; both send ActiveChanged(b).
    subscribe(G_BUS_TYPE_SESSION, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr);
    subscribe(G_BUS_TYPE_SESSION, "org.gnome.ScreenSaver", "ActiveChanged", nullptr);
}

LinuxPresence::~LinuxPresence() {
    for (const Subscription& subscription : subscriptions_) {
        g_dbus_connection_signal_unsubscribe(subscription.bus, subscription.id);
        g_object_unref(subscription.bus);
    }
}

void LinuxPresence::subscribe(GBusType type, const char* interface, const char* member, const char* path) {
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, nullptr);
    if (!bus) return;
    const guint id = g_dbus_connection_signal_subscribe(bus, nullptr, interface, member, path, nullptr,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, &onSignal, this, nullptr);
    subscriptions_.push_back({bus, id});
}

void LinuxPresence::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean on = FALSE;
    g_variant_get(parameters, "(b)", &on);
    const bool sleep = std::strcmp(signal, "PrepareForSleep") == 0;
    auto* presence = static_cast<LinuxPresence*>(self);
    if (sleep)
        presence->send(on ? Event::willSleep : Event::didWake);
    else
        presence->send(on ? Event::screenLocked : Event::screenUnlocked);
}

void LinuxPresence::send(Event event) {
    for (const auto& observer : observers_) observer(event);
}

void LinuxPresence::observe(std::function<void(Event)> observer) {
    observers_.push_back(std::move(observer));
}

double LinuxPresence::secondsSinceLastInput() const {
    GdkDisplay* display = gdk_display_get_default();
    int eventBase = 0, errorBase = 0;
    Display* x = display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
    if (!x || !XScreenSaverQueryExtension(x, &eventBase, &errorBase)) {
        if (!warned_) std::fputs("talvor-planner: no X screen-saver extension; idle time reads 0\n", stderr);
        warned_ = true;
        return 0;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    double seconds = 0;
    if (info && XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) seconds = static_cast<double>(info->idle) / 1000;
    XFree(info);
    return seconds;
}

}  // namespace talvor
