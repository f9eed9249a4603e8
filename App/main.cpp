// talvor-planner: the desktop program. Builds the program's services and its features over them
// once GTK is up, and hands GLib's main loop the project's own.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "App/Program/ProgramFeatures.h"
#include "App/Program/ProgramServices.h"
#include "App/QuitGate.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/BrowserBus.h"
#include "Platform/Linux/DBusSearchProvider.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/LoopTurnWatch.h"
#include "Platform/Linux/SessionBackend.h"
#include "Platform/Linux/SessionLocale.h"

using namespace talvor;

int main(int argc, char** argv) {
    sessionLocale::take();
    chooseDisplayBackend();
    LinuxWebView::leaveCompositingOutWithoutCompositor();
    g_set_prgname("talvor-planner");
    g_set_application_name("Talvor Planner");
    std::error_code ignored;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", ignored);
    // Never looked for through the working folder: a program copied away from them says where.
    const std::filesystem::path resources = ProgramServices::resourceFolder(executable);
    if (!std::filesystem::is_regular_file(resources / "bridge.js", ignored)) {
        writeLog("cannot start: the program's resources are missing from " + resources.string() +
                 " (share/talvor-planner beside the folder that holds the program)");
        return 1;
    }
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glibLoop(loop);
    // Tests of the program's responsiveness have it log the loop's long turns.
    std::optional<LoopTurnWatch> turns;
    if (const char* longest = std::getenv("TALVOR_LOOP_TURN_LOG_MS"); longest && std::atoi(longest) > 0)
        turns.emplace(std::chrono::milliseconds(std::atoi(longest)), writeLog);
    std::optional<ProgramServices> services;
    std::optional<ProgramFeatures> program;
    // On the session bus before the program owns its name there: a search may be what starts it.
    GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    std::optional<DBusSearchProvider> search;
    if (bus) search.emplace(bus.get());
    // The browsers' extension asks through its host, which never starts the program.
    std::optional<DBusBrowserService> browsers;
    if (bus) browsers.emplace(bus.get(), executable.parent_path() / "talvor-browser-host");
    LinuxApplication application(
        {
            .id = kApplicationId,
            .versionLine = "talvor-planner " TALVOR_VERSION,
            .summary = "Opens the planner, or hands the running one a talvorplanner: link or files to add.",
        },
        [&](GtkApplication* gtk) -> ApplicationHandler& {
            // The welcome draws the program's own icon file through the theme: a first
            // launch from the build tree installs the desktop's copy only after it asked.
            addIconFolder(resources);
            ProgramFeatures& made = program.emplace(services.emplace(gtk, executable, loop));
            made.requestQuit = [&application] { application.requestQuit(); };
            if (search) search->serve(&made.desktopSearch);
            if (browsers) browsers->serve(&made.browserTabs);
            return made.delegate;
        },
        [&] {
            if (search) search->serve(nullptr);
            if (browsers) browsers->serve(nullptr);
            program.reset();
            services.reset();
        });
    // Every quit waits until the page has uploaded its pending changes, 3.2 s at most.
    QuitHandshake quit(
        [&]() -> morvane::Task<void> {
            if (program) co_await program->web.flushBeforeQuit();
        },
        [&] { application.quit(); });
    application.setQuitHandler([&] { quit.request(); });
    return application.run(argc, argv);
}
