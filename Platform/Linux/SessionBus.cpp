/*
 * Asks the bus daemon whether a name has an owner, in one form that suspends and one that blocks.
 * In the first, the coroutine starts the call and waits on an event; GLib later runs answered from
 * the main loop, which completes the event and so lets the coroutine go on. A failed connection or
 * call gives false in both, the same as a name without an owner.
 */
#include "Platform/Linux/SessionBus.h"

#include <gio/gio.h>

#include <memory>

#include "Morvane/Runtime/OneShotEvent.h"

namespace talvor {

namespace {

struct Asking {
    morvane::OneShotEvent<bool> done;
};

void answered(GObject* bus, GAsyncResult* result, gpointer data) {
    // Takes back the object the coroutine allocated, so it is freed on both ways out.
    const std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (!reply) {
        g_error_free(error);
        asking->done.complete(false);
        return;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    asking->done.complete(owned != FALSE);
}

}  // namespace

morvane::Task<bool> sessionBusNameHasOwner(std::string name) {
    GError* error = nullptr;
    // GApplication holds the session bus already: this finds its connection.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        co_return false;
    }
    auto* asking = new Asking;
    // Copied before the call: answered deletes asking, while the coroutine still waits on this
    // copy, which shares its completion.
    const morvane::OneShotEvent<bool> done = asking->done;
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, &answered, asking);
    // The pending call keeps a reference of its own to the connection.
    g_object_unref(bus);
    co_return co_await done;
}

bool sessionBusNameHasOwnerNow(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

}  // namespace talvor
