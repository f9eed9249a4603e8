#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "App/Web/WebController.h"
#include "Platform/Linux/LinuxWebView.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/WebFixtureServer.h"

namespace testsupport {

// One of the program's resources (a page script, a style sheet), as the build lays them out.
inline std::string resource(const char* name) {
    return readFile(std::filesystem::path(resourcesDir()) / name);
}

// A web controller's dependencies for a display test of a feature over the real web view: the
// stub planner page `server` serves, with the program's bridge, in a window of its own titled
// "Planner stub" (`window` once made); notifications allowed, the display's wake lock a no-op,
// features without a zone given the process's.
inline talvor::WebController::Dependencies stubPlannerInWindow(const talvor::Defaults& defaults,
                                                               const WebFixtureServer& server, GtkWidget*& window,
                                                               talvor::PageBridge::Features features = {}) {
    return talvor::WebController::Dependencies{
        .defaults = defaults,
        .makeView =
            [&window](talvor::WebController::ViewSetup setup) {
                auto view = std::make_unique<talvor::LinuxWebView>(
                    talvor::LinuxWebView::Setup{setup.applicationName, setup.userScripts, resource("bridge-relay.js")});
                window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
                gtk_window_set_title(GTK_WINDOW(window), "Planner stub");
                gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
                gtk_container_add(GTK_CONTAINER(window), view->widget());
                gtk_widget_show_all(window);
                return std::unique_ptr<talvor::WebView>(std::move(view));
            },
        .notificationStatus = []() -> morvane::Task<talvor::WebController::NotificationStatus> {
            co_return talvor::WebController::NotificationStatus::authorized;
        },
        .siteURL = [&server] { return server.url("/planner.html"); },
        .bridgeScript = resource("bridge.js"),
        .inhibit = [] { return 0u; },
        .uninhibit = [](std::uint32_t) {},
        .features = withZone(std::move(features)),
        .openExternally = [](const std::string&) {},
    };
}

}  // namespace testsupport
