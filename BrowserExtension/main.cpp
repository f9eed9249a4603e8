// talvor-browser-host: the program a browser starts for the program's extension (native
// messaging). It answers the extension from the running planner, over the session bus, and
// never starts one. Chromium names the extension's origin as the first argument; Firefox names
// the host's manifest and then the extension's id.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

#include <ext/stdio_filebuf.h>

#include <gio/gio.h>

#include "BrowserExtension/BrowserHost.h"
#include "Platform/Linux/BrowserBus.h"
#include "Platform/Linux/GObjectHandle.h"

using namespace talvor;

int main(int argc, char** argv) {
    // Standard output carries the browser's messages alone: whatever a library prints there
    // (GLib's debug messages, say) goes to standard error instead.
    const int messages = dup(STDOUT_FILENO);
    if (messages < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    __gnu_cxx::stdio_filebuf<char> messageBuffer(messages, std::ios::out | std::ios::binary);
    std::ostream out(&messageBuffer);
    std::ios::sync_with_stdio(false);
    const std::string_view first = argc > 1 ? argv[1] : "";
    const BrowserExtensions::Caller caller{"", first.starts_with("chrome-extension://") ? "chromium" : "firefox",
                                           static_cast<std::int64_t>(getppid())};
    const auto log = [](const std::string& line) { std::fprintf(stderr, "talvor-browser-host: %s\n", line.c_str()); };
    GError* error = nullptr;
    GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        log(std::string("no session bus, so no planner to ask: ") + (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    BusBrowserExtensions planner(bus.get(), "com.talvorplanner.TalvorPlanner");
    BrowserHost(planner, caller, log).serve(std::cin, out);
    return 0;
}
