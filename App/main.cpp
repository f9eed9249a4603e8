// talvor-planner: the desktop program. Builds the Linux adapters around the shell and hands
// GLib's main loop the project's own.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "App/AppDelegate.h"
#include "App/AppProperties.h"
#include "App/Features/NotificationFeatures.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Folders.h"
#include "Platform/Linux/DBusNotificationServer.h"
#include "Platform/Linux/FileDefaults.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/MainWindowShowing.h"
#include "Platform/Linux/PosixFiles.h"
#include "Platform/Linux/PosixProcesses.h"
#include "Platform/ScheduledNotifications.h"

namespace {

using namespace talvor;

void writeLog(const std::string& line) {
    std::fprintf(stderr, "talvor-planner: %s\n", line.c_str());
}

// The program's resources lie in share/talvor-planner beside its bin folder, in the build
// tree as once installed.
std::filesystem::path resourceFolder(const std::filesystem::path& program) {
    return program.parent_path().parent_path() / "share" / "talvor-planner";
}

// Everything the running program holds, made once GTK is up and gone before GLib's loop ends.
struct Program {
    Program(GtkApplication* application, const std::filesystem::path& executable, morvane::MainLoop& loop)
        : folders(Folders::fromEnvironment()),
          defaults(files, folders.config / "defaults.json", loop, writeLog),
          properties(AppProperties::load(files, resourceFolder(executable) / "app-properties.json",
                                         std::getenv("TALVOR_PLANNER_PROPERTIES"), writeLog)),
          windows(application, web.widget()),
          delegate({windows, web, files, processes, defaults, properties, writeLog},
                   DesktopSetup::Places{executable, resourceFolder(executable), folders.data}),
          notificationServer(writeLog),
          notifications({notificationServer, files, folders.support / "notifications.json",
                         [] { return std::chrono::system_clock::now(); }, writeLog}),
          notificationFeatures({notifications, defaults, windows,
                                [application] { return mainWindowShowing(application); },
                                [] { return std::chrono::system_clock::now(); }}) {
        // The buttons, before anything is posted. The web controller, once the program builds
        // one, takes the planners with notificationFeatures.connect(its features) and
        // notificationFeatures.launch(itself) replaces this.
        notifications.setCategories(NotificationActions::categories());
    }

    PosixFiles files;
    PosixProcesses processes;
    Folders folders;
    FileDefaults defaults;
    AppProperties properties;
    LinuxWebView web;
    GtkWindows windows;
    AppDelegate delegate;
    DBusNotificationServer notificationServer;
    ScheduledNotifications notifications;
    NotificationFeatures notificationFeatures;
};

}  // namespace

int main(int argc, char** argv) {
    g_set_prgname("talvor-planner");
    std::error_code ignored;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", ignored);
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glibLoop(loop);
    std::optional<Program> program;
    LinuxApplication application(
        {
            .id = "com.talvorplanner.TalvorPlanner",
            .versionLine = "talvor-planner " TALVOR_VERSION,
            .summary = "Opens the planner, or hands the running one a talvorplanner: link or files to add.",
        },
        [&](GtkApplication* gtk) -> ApplicationHandler& {
            gtk_window_set_default_icon_name("com.talvorplanner.TalvorPlanner");
            return program.emplace(gtk, executable, loop).delegate;
        },
        [&] { program.reset(); });
    return application.run(argc, argv);
}
