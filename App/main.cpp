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
#include "App/QuitGate.h"
#include "App/Updates.h"
#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/PageDialogs.h"
#include "App/Web/RandomUUID.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Folders.h"
#include "Platform/Linux/FileDefaults.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GtkDialogs.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/PosixFiles.h"
#include "Platform/Linux/PosixProcesses.h"
#include "Platform/Linux/WebKitBrowserSession.h"
#include "Platform/Linux/WebKitPageHooks.h"
#include "Platform/Updater.h"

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

// The window holding the web view, once it is in one.
GtkWindow* windowOf(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Where the page's opened files go: the session's runtime folder, else a private one in /tmp.
std::optional<std::filesystem::path> openedFilesFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return OpenedFiles::privateFolder(
        runtime && *runtime ? std::optional<std::filesystem::path>(runtime) : std::nullopt, g_get_tmp_dir());
}

std::filesystem::path downloadsFolder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : "";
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
                   DesktopSetup::Places{executable, resourceFolder(executable), folders.data}) {
        updates.start();
    }

    PosixFiles files;
    PosixProcesses processes;
    Folders folders;
    FileDefaults defaults;
    AppProperties properties;
    LinuxWebView web;
    GtkWindows windows;
    AppDelegate delegate;
    // What the page asks of the desktop beyond its bridge.
    GioLauncher launcher;
    GtkDialogs dialogs{[this] { return windowOf(web.widget()); }};
    MimeExtensions mimeTypes = MimeExtensions::fromSystem();
    OpenedFiles openedFiles{{launcher, mimeTypes, openedFilesFolder, randomUUID}};
    PageDialogs pageDialogs{{dialogs, launcher, openedFiles, [this]() -> WebView* { return &web; }, downloadsFolder()}};
    WebKitPageHooks pageHooks{WEBKIT_WEB_VIEW(web.widget()), pageDialogs};
    HeadlessUpdater updater;
    Updates updates{updater, defaults};
    // Google sign-in's window (the bridge's sign-ins: GoogleOAuth::factory).
    WebKitBrowserSession signInBrowser{WEBKIT_WEB_VIEW(web.widget()), [this] { return windowOf(web.widget()); }};
    // Lets the page upload its pending changes before the program ends (the web host's).
    std::function<morvane::Task<void>()> flushBeforeQuit;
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
    // Every quit waits until the page has uploaded its pending changes, 3.2 s at most.
    QuitHandshake quit(
        [&]() -> morvane::Task<void> {
            if (program && program->flushBeforeQuit) co_await program->flushBeforeQuit();
        },
        [&] { application.quit(); });
    application.setQuitHandler([&] { quit.request(); });
    return application.run(argc, argv);
}
