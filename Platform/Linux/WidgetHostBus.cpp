/*
 * Sends actions to the widget host over the session bus, using the org.gtk.Actions interface that
 * a GApplication exports. BusWidgetCenter turns a reload into one such action and does not wait
 * for an answer.
 */
#include "Platform/Linux/WidgetHostBus.h"

#include <gio/gio.h>

namespace talvor {

namespace {

constexpr int kWaitMilliseconds = 2000;

}  // namespace

bool WidgetHostBus::activate(const std::string& action, const std::optional<std::string>& parameter, bool wait) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariantBuilder parameters;
    g_variant_builder_init(&parameters, G_VARIANT_TYPE("av"));
    if (parameter) g_variant_builder_add(&parameters, "v", g_variant_new_string(parameter->c_str()));
    // The null stands for an empty a{sv}. The tuple takes over the builder's contents, and its own
    // floating reference is consumed by whichever call below sends it.
    GVariant* arguments = g_variant_new("(sava{sv})", action.c_str(), &parameters, nullptr);
    // No auto-start: a host that does not run is not started to be told.
    bool taken = false;
    if (wait) {
        GVariant* reply =
            g_dbus_connection_call_sync(bus, kApplicationId, kObjectPath, "org.gtk.Actions", "Activate", arguments,
                                        nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kWaitMilliseconds, nullptr, nullptr);
        // An error or a timeout gives a null reply, so both count as not taken.
        taken = reply != nullptr;
        if (reply) g_variant_unref(reply);
    } else {
        g_dbus_connection_call(bus, kApplicationId, kObjectPath, "org.gtk.Actions", "Activate", arguments, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kWaitMilliseconds, nullptr, nullptr, nullptr);
    }
    g_object_unref(bus);
    return taken;
}

void BusWidgetCenter::reloadTimelines(std::initializer_list<std::string_view> kinds) {
    std::string text;
    // Two kinds "a" and "b" become "a b", with no leading space.
    for (const std::string_view kind : kinds) text.append(text.empty() ? "" : " ").append(kind);
    WidgetHostBus::activate(WidgetHostBus::kReload, text, false);
}

}  // namespace talvor
