/*
 * Tells observers when the displays or the computer sleep and wake and when the screen is locked
 * or unlocked, and measures on request how long the user has been idle. The constructor subscribes
 * to D-Bus signals, asks for the present state without waiting and starts a DPMS poll; what these
 * bring arrives through the main loop and ends in send. Send passes on each event as it comes, so
 * sources that report the same lock may each cause one. The pending asks share cancellable_, which
 * the destructor cancels so that no late reply touches the object.
 */
#include "Platform/Linux/LinuxPresence.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

#include "Platform/Linux/LibraryOnUse.h"
#include "Platform/Linux/SessionBackend.h"

namespace talvor {

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr int kAskTimeout = 5000;  // ms, for logind and the display configuration
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kDisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";
// Often enough that a key that turns the displays off counts at once; one small X request.
constexpr guint kDpmsPollSeconds = 2;

// The reply of an ask of logind, or none when it failed or the presence went meanwhile (the ask
// was cancelled: `self` must not be touched then).
GVariant* finished(GObject* bus, GAsyncResult* result) {
    GError* error = nullptr;
    // Null on failure, cancelling included; otherwise the caller owns the reply and must release
    // it.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (error) g_error_free(error);
    return reply;
}

}  // namespace

// The cancellable must exist before the first ask, since each one is given it.
LinuxPresence::LinuxPresence() : cancellable_(g_cancellable_new()) {
    subscribe(G_BUS_TYPE_SYSTEM, nullptr, "org.freedesktop.login1.Manager", "PrepareForSleep",
              "/org/freedesktop/login1");
    // Desktops name the screen saver's interface either way; both send ActiveChanged(b).
    subscribe(G_BUS_TYPE_SESSION, nullptr, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr);
    subscribe(G_BUS_TYPE_SESSION, nullptr, "org.gnome.ScreenSaver", "ActiveChanged", nullptr);
    // The first argument of PropertiesChanged is the interface whose properties changed, so the
    // last argument here keeps the other interfaces' changes out.
    subscribe(G_BUS_TYPE_SESSION, kDisplayConfig, kProperties, "PropertiesChanged", kDisplayConfigPath, kDisplayConfig);
    // The signal tells only of later changes, so the present value is read as well. Subscribing
    // first leaves no gap between the two in which a change could be missed.
    readProperty(G_BUS_TYPE_SESSION, kDisplayConfig, kDisplayConfigPath, kDisplayConfig, "PowerSaveMode",
                 &LinuxPresence::powerSaveMode);
    watchDpms();
    // This program's session, as logind knows it, without starting logind where it is absent.
    GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    // Without a system bus only logind's part is left out; the session bus subscriptions and the
    // DPMS poll are in place already.
    if (!system) return;
    g_dbus_connection_call(
        system, kLogind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession",
        g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeout, cancellable_,
        [](GObject* bus, GAsyncResult* result, gpointer self) {
            GVariant* reply = finished(bus, result);
            if (!reply) return;
            const gchar* path = nullptr;
            // "&o" borrows the path from the reply, so the reply is released only after
            // watchSession has used it.
            g_variant_get(reply, "(&o)", &path);
            static_cast<LinuxPresence*>(self)->watchSession(path);
            g_variant_unref(reply);
        },
        this);
    g_object_unref(system);
}

// Asks for one property without waiting and hands its value to `use`, which is not called when the
// ask fails or is cancelled. The value is released after the call, so `use` must take a reference
// to keep it.
void LinuxPresence::readProperty(GBusType type, const char* name, const char* path, const char* interface,
                                 const char* property, void (LinuxPresence::*use)(GVariant* value)) {
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, nullptr);
    if (!bus) return;
    struct Ask {
        LinuxPresence* self;
        void (LinuxPresence::*use)(GVariant* value);
    };
    g_dbus_connection_call(
        bus, name, path, kProperties, "Get", g_variant_new("(ss)", interface, property), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kAskTimeout, cancellable_,
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            // Owns the request on every way out, also when the ask was cancelled and ask->self may
            // be gone.
            const std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
            GVariant* reply = finished(bus, result);
            if (!reply) return;
            GVariant* value = nullptr;
            // Takes the value out of its variant box: a reply of (<true>,) gives the boolean true.
            // The value has its own reference, released below.
            g_variant_get(reply, "(v)", &value);
            (ask->self->*ask->use)(value);
            g_variant_unref(value);
            g_variant_unref(reply);
        },
        new Ask{this, use});
    g_object_unref(bus);
}

// Runs once logind has answered with the path of this session; until then none of its lock signals
// are heard.
void LinuxPresence::watchSession(const char* path) {
    subscribe(G_BUS_TYPE_SYSTEM, kLogind, kSession, "Lock", path);
    subscribe(G_BUS_TYPE_SYSTEM, kLogind, kSession, "Unlock", path);
    subscribe(G_BUS_TYPE_SYSTEM, kLogind, kProperties, "PropertiesChanged", path, kSession);
    // Locked already when the program started: the student is away from the start.
    readProperty(G_BUS_TYPE_SYSTEM, kLogind, path, kSession, "LockedHint", &LinuxPresence::lockedAtStart);
}

void LinuxPresence::lockedAtStart(GVariant* value) {
    // A property may hold any type, so it is checked before it is read. False sends nothing, as
    // unlocked is no change at the start.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value)) send(Event::screenLocked);
}

void LinuxPresence::powerSaveMode(GVariant* value) {
    // Both the first read and the later PropertiesChanged signals come through here, so
    // powerSaveMode_ gets the readings in the order they arrive and decides which of them make an
    // event.
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return;
    if (const std::optional<Event> event = powerSaveMode_.reading(g_variant_get_int32(value))) send(*event);
}

void LinuxPresence::watchDpms() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    int eventBase = 0, errorBase = 0;
    // On a display that is not X11, or a server without DPMS, no timer is started and the power
    // save mode from the session bus is the only word on the displays.
    if (!DPMSQueryExtension(x, &eventBase, &errorBase) || !DPMSCapable(x)) return;
    dpmsPoll_ = GSourceHandle(g_timeout_add_seconds(kDpmsPollSeconds, &LinuxPresence::readDpms, this));
}

// Continues on every path, so a reading that fails skips one turn and does not end the poll.
gboolean LinuxPresence::readDpms(gpointer self) {
    auto* presence = static_cast<LinuxPresence*>(self);
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return G_SOURCE_CONTINUE;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(gdk_x11_display_get_xdisplay(display), &level, &enabled)) return G_SOURCE_CONTINUE;
    // With DPMS turned off the displays never sleep, whatever level the server last had.
    if (const std::optional<Event> event = presence->dpms_.reading(enabled ? level : DPMSModeOn))
        presence->send(*event);
    return G_SOURCE_CONTINUE;
}

LinuxPresence::~LinuxPresence() {
    // The timer goes first, since its callback uses this object.
    dpmsPoll_.reset();
    // Callbacks of pending asks still run from the main loop after the object is gone; the
    // cancelled result gives them no reply, and they return before using `self`.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    for (const Subscription& subscription : subscriptions_) {
        // An id is valid only on the connection that gave it, which is why each subscription keeps
        // its own reference to the bus.
        g_dbus_connection_signal_unsubscribe(subscription.bus, subscription.id);
        g_object_unref(subscription.bus);
    }
}

// A null sender, path or argument0 matches anything. The reference to the bus passes into
// subscriptions_ and is released by the destructor; without a bus nothing is subscribed and the
// signal is simply not heard.
void LinuxPresence::subscribe(GBusType type, const char* sender, const char* interface, const char* member,
                              const char* path, const char* argument0) {
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, nullptr);
    if (!bus) return;
    const guint id = g_dbus_connection_signal_subscribe(bus, sender, interface, member, path, argument0,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, &onSignal, this, nullptr);
    subscriptions_.push_back({bus, id});
}

// Serves every subscription, telling the signals apart by member name: Lock and Unlock, then
// PropertiesChanged, and what is left carries a single boolean.
void LinuxPresence::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer self) {
    auto* presence = static_cast<LinuxPresence*>(self);
    if (std::strcmp(signal, "Lock") == 0 || std::strcmp(signal, "Unlock") == 0) {
        presence->send(signal[0] == 'L' ? Event::screenLocked : Event::screenUnlocked);
        return;
    }
    if (std::strcmp(signal, "PropertiesChanged") == 0) {
        // g_variant_get needs a value that fits its format string, so other shapes are turned away
        // first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const gchar* interface = nullptr;
        GVariant* changed = nullptr;
        // The interface name is borrowed from the parameters, while `changed` is a new reference
        // to release. The list of properties invalidated without a value is skipped.
        g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
        gboolean locked = FALSE;
        // The lookup fails when LockedHint is not among the changes or is no boolean, so a change
        // of some other property sends nothing.
        if (std::strcmp(interface, kSession) == 0 && g_variant_lookup(changed, "LockedHint", "b", &locked))
            presence->send(locked ? Event::screenLocked : Event::screenUnlocked);
        if (std::strcmp(interface, kDisplayConfig) == 0)
            if (GVariant* mode = g_variant_lookup_value(changed, "PowerSaveMode", nullptr)) {
                presence->powerSaveMode(mode);
                g_variant_unref(mode);
            }
        g_variant_unref(changed);
        return;
    }
    // PrepareForSleep and ActiveChanged are left. PrepareForSleep sends true before the sleep and
    // false after it, so true gives willSleep and false didWake; ActiveChanged with true gives
    // screenLocked.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean on = FALSE;
    g_variant_get(parameters, "(b)", &on);
    const bool sleep = std::strcmp(signal, "PrepareForSleep") == 0;
    if (sleep)
        presence->send(on ? Event::willSleep : Event::didWake);
    else
        presence->send(on ? Event::screenLocked : Event::screenUnlocked);
}

// An observer must not call observe from within its call: adding to the vector could move the
// elements being walked.
void LinuxPresence::send(Event event) {
    for (const auto& observer : observers_) observer(event);
}

// Observers stay as long as the presence does, and earlier events are not repeated to them. One
// added before the main loop next runs still gets the answers to the constructor's asks.
void LinuxPresence::observe(std::function<void(Event)> observer) {
    observers_.push_back(std::move(observer));
}

namespace {

// The three functions loadedOnUse binds; if one is missing, the extension counts as absent as a
// whole.
struct ScreenSaverExtension {
    static constexpr const char* kLibrary = "libXss.so.1";
    decltype(&XScreenSaverQueryExtension) queryExtension;
    decltype(&XScreenSaverAllocInfo) allocInfo;
    decltype(&XScreenSaverQueryInfo) queryInfo;

    void bindEach(FunctionBinder& binder) {
        binder(queryExtension, "XScreenSaverQueryExtension");
        binder(allocInfo, "XScreenSaverAllocInfo");
        binder(queryInfo, "XScreenSaverQueryInfo");
    }
};

// A call of the session's idle monitor, answered at once or taken as missing.
GVariant* askSession(const char* name, const char* path, const char* interface, const char* method,
                     const GVariantType* reply) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    constexpr int kTimeout = 1000;  // ms: the poll must not hold the loop for long
    // Blocks the caller until the answer or the timeout. A failure or a reply of another type
    // gives null, and a service that is not running is not started just to be asked.
    GVariant* answer = g_dbus_connection_call_sync(bus, name, path, interface, method, nullptr, reply,
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeout, nullptr, nullptr);
    g_object_unref(bus);
    return answer;
}

// Where X does not tell (Wayland): GNOME's idle monitor in milliseconds, else the screen saver's
// session idle time in seconds (KDE); none when neither answers.
std::optional<double> sessionIdleSeconds() {
    if (GVariant* answer = askSession("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                      "org.gnome.Mutter.IdleMonitor", "GetIdletime", G_VARIANT_TYPE("(t)"))) {
        guint64 milliseconds = 0;
        g_variant_get(answer, "(t)", &milliseconds);
        g_variant_unref(answer);
        // 2500 ms gives 2.5. An answer of 0 is an answer too, and the screen saver is then not
        // asked.
        return static_cast<double>(milliseconds) / 1000;
    }
    if (GVariant* answer = askSession("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", "GetSessionIdleTime", G_VARIANT_TYPE("(u)"))) {
        guint32 seconds = 0;
        g_variant_get(answer, "(u)", &seconds);
        g_variant_unref(answer);
        return seconds;
    }
    return std::nullopt;
}

}  // namespace

double LinuxPresence::secondsSinceLastInput() const {
    GdkDisplay* display = gdk_display_get_default();
    int eventBase = 0, errorBase = 0;
    // XWayland's idle time counts only the input its own windows had.
    Display* x = display && GDK_IS_X11_DISPLAY(display) && !startingSession().wayland
                     ? gdk_x11_display_get_xdisplay(display)
                     : nullptr;
    // The extension's library is loaded at the first reading, and only for X.
    std::string why;
    // Without a usable X display nothing is loaded and `why` stays empty, so the warning below
    // then names no library.
    const ScreenSaverExtension* extension = x ? loadedOnUse<ScreenSaverExtension>(&why) : nullptr;
    // The library may load while the server lacks the extension, so the server is asked as well;
    // either lack leads to the session bus.
    if (!extension || !extension->queryExtension(x, &eventBase, &errorBase)) {
        if (const std::optional<double> seconds = sessionIdleSeconds()) return *seconds;
        if (!warned_)
            std::fprintf(stderr,
                         "talvor-planner: neither the X screen-saver extension%s nor the desktop's idle monitor "
                         "answers; idle time reads 0\n",
                         why.empty() ? "" : (" (" + why + ")").c_str());
        // Set after the first failure, so a caller that polls gets the message once. The 0
        // returned reads as input just now.
        warned_ = true;
        return 0;
    }
    XScreenSaverInfo* info = extension->allocInfo();
    double seconds = 0;
    // The server counts in milliseconds: 90500 gives 90.5 seconds. If the query fails, the result
    // stays 0.
    if (info && extension->queryInfo(x, DefaultRootWindow(x), info)) seconds = static_cast<double>(info->idle) / 1000;
    XFree(info);
    return seconds;
}

}  // namespace talvor
