#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/desktop/StandInService.h"
#include "tests/support/fixtures/ChildProcess.h"

namespace testsupport {

// python3-dbusmock's notification daemon on the test's session bus, with the capabilities
// "body actions body-markup", logging each call to `log`.
struct NotificationDaemon {
    NotificationDaemon(const std::filesystem::path& log, const std::filesystem::path& output)
        : process(testsupport::standInService({"--template", "notification_daemon", "-l", log.string(), "-p",
                                               R"({"capabilities": "body actions body-markup"})"}),
                  output) {}

    // The daemon's own connection emits "ActionInvoked", as a real server would.
    static void emitActionInvoked(GDBusConnection* bus, std::uint32_t id, const char* key) {
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&args, "v", g_variant_new_uint32(id));
        g_variant_builder_add(&args, "v", g_variant_new_string(key));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock",
            "EmitSignal", g_variant_new("(sssav)", "org.freedesktop.Notifications", "ActionInvoked", "us", &args),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        ASSERT_TRUE(reply) << (error ? error->message : "");
        g_variant_unref(reply);
    }

    ChildProcess process;
};

}  // namespace testsupport
