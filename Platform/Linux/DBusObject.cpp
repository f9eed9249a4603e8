/*
 * Registers D-Bus objects with failures reported on stderr, and packs string lists into variants,
 * for the services that answer calls on the bus.
 */
#include "Platform/Linux/DBusObject.h"

#include <cstdio>

namespace talvor::dbusObject {

guint registered(GDBusConnection* connection, const char* path, GDBusInterfaceInfo* interface,
                 const GDBusInterfaceVTable& table, gpointer self, const char* what) {
    GError* error = nullptr;
    // No free function is passed for `self`, so the caller keeps owning it and has to unregister
    // the id before `self` goes away.
    const guint id = g_dbus_connection_register_object(connection, path, interface, &table, self, nullptr, &error);
    if (!id) {
        std::fprintf(stderr, "talvor-planner: cannot serve %s at %s: %s\n", what, path,
                     error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return id;
}

GVariant* stringArray(const std::vector<std::string>& texts) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const std::string& text : texts) g_variant_builder_add(&builder, "s", text.c_str());
    return g_variant_builder_end(&builder);
}

}  // namespace talvor::dbusObject
