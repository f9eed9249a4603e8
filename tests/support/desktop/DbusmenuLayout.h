#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

// A menu exported with dbusmenu, read over the bus as a dock or a status-notifier host reads it.
namespace testsupport {

// A connection of its own to the session bus, as another program has; the caller unrefs it.
inline GDBusConnection* separateSessionConnection() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, nullptr);
    g_free(address);
    return bus;
}

// Waits on the main loop, where the service answers too; none on an error.
inline GVariant* callWaiting(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                             const char* method, GVariant* parameters) {
    struct Waiting {
        GVariant* reply = nullptr;
        bool done = false;
    } waiting;
    g_dbus_connection_call(
        bus, name, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* waiting = static_cast<Waiting*>(data);
            waiting->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            waiting->done = true;
        },
        &waiting);
    while (!waiting.done) g_main_context_iteration(nullptr, TRUE);
    return waiting.reply;
}

// The entries below the root of a `GetLayout` reply: "label", "label (disabled)" or "-" for a
// separator; their ids in `ids`.
inline std::vector<std::string> menuEntries(GVariant* layout, std::vector<int>& ids) {
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    std::vector<std::string> out;
    ids.clear();
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* properties = nullptr;
        g_variant_get(child, "(i@a{sv}@av)", &id, &properties, nullptr);
        GVariantDict dict;
        g_variant_dict_init(&dict, properties);
        const gchar *label = "", *type = "";
        gboolean enabled = TRUE;
        g_variant_dict_lookup(&dict, "label", "&s", &label);
        g_variant_dict_lookup(&dict, "type", "&s", &type);
        g_variant_dict_lookup(&dict, "enabled", "b", &enabled);
        out.push_back(std::string(type) == "separator" ? "-" : std::string(label) + (enabled ? "" : " (disabled)"));
        ids.push_back(id);
        g_variant_dict_clear(&dict);
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    return out;
}

// The whole menu at `path` of `owner`, none when it does not answer.
inline GVariant* getLayout(GDBusConnection* bus, const std::string& owner, const char* path) {
    return callWaiting(bus, owner.c_str(), path, "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
}

}  // namespace testsupport
