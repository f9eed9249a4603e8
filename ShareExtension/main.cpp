// talvor-share: hands files, links and text from a file manager's "Open with", or a shell, to
// the planner's quick add, starting the planner when it is not running.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GtkShareWindow.h"
#include "Platform/Linux/SessionLocale.h"
#include "Platform/UUID.h"
#include "ShareExtension/CommandLine.h"
#include "ShareExtension/ShareViewController.h"

namespace {

// The account database's home folder, not $HOME: the inbox is the planner's own.
std::optional<std::filesystem::path> accountHome() {
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || !*entry->pw_dir) return std::nullopt;
    return std::filesystem::path(entry->pw_dir);
}

// The planner's desktop file claims the scheme; a running planner takes the URL over.
void openWithDefaultHandler(const std::string& url) {
    GError* error = nullptr;
    g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
}

// Whether a desktop file claims the planner's links: the planner registers its own at its
// first start, and before that a share has nowhere to go.
bool plannerTakesLinks() {
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("talvorplanner");
    if (!handler) return false;
    g_object_unref(handler);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using talvor::ShareCommandLine;
    talvor::sessionLocale::take();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::error_code ignored;
    const ShareCommandLine line = ShareCommandLine::parse(arguments, std::filesystem::current_path(ignored));
    switch (line.action) {
        case ShareCommandLine::Action::help:
            std::fputs(ShareCommandLine::kUsage, stdout);
            return 0;
        case ShareCommandLine::Action::version:
            std::puts("talvor-share " TALVOR_VERSION);
            return 0;
        case ShareCommandLine::Action::usageError:
            std::fprintf(stderr, "talvor-share: %s\n%s", line.problem.c_str(), ShareCommandLine::kUsage);
            return 2;
        case ShareCommandLine::Action::share:
            break;
    }
    if (const std::optional<std::string> refused = line.refusal()) {
        std::fprintf(stderr, "talvor-share: %s\n", refused->c_str());
        return 1;
    }
    if (!plannerTakesLinks()) {
        std::fputs(
            "talvor-share: Talvor Planner has not been started on this computer yet, so nothing can take the share. "
            "Start Talvor Planner once, then share again.\n",
            stderr);
        return 1;
    }
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    talvor::CommandLineShare request(line);
    talvor::ShareViewController controller({
        .context = &request,
        .supportFolder = talvor::shareSupportFolder(std::getenv("XDG_DATA_HOME"), accountHome()),
        .newUUID = talvor::newUUID,
        .open = openWithDefaultHandler,
    });
    // With a display the window shows while the share is handed over; without one, at once.
    if (!talvor::GtkShareWindow::runWhile(loop, talvor::ShareViewController::kLabel,
                                          [&] { return controller.send(); })) {
        morvane::spawn(controller.send());
        loop.runUntilIdle();
    }
    return 0;
}
