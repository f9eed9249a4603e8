#include "App/Program/ProgramServices.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "App/Services/HotKeyTable.h"
#include "App/Web/SiteURL.h"
#include "Platform/Linux/DetachedProcess.h"
#include "Platform/Linux/SessionBus.h"
#include "Platform/UUID.h"
#include "Widget/WidgetPreferences.h"
#include "Widget/WidgetsCommandLine.h"

namespace talvor {

namespace {

// A resource of the program that is UTF-8 text, or none.
std::optional<std::string> textResource(const Files& files, const std::filesystem::path& file) {
    constexpr std::size_t kLimit = 1024 * 1024;  // the scripts are a few kilobytes
    std::optional<std::string> text = files.read(file, kLimit);
    if (text && !g_utf8_validate(text->data(), gssize(text->size()), nullptr)) return std::nullopt;
    return text;
}

morvane::Task<WebController::NotificationStatus> notificationStatus() {
    // A notification server on the session bus shows what it is sent: that is the permission.
    // Asked without a wait for the loop, so that the web view is made and the page asked for
    // in the turn that starts the web host.
    co_return sessionBusNameHasOwnerNow("org.freedesktop.Notifications")
        ? WebController::NotificationStatus::authorized
        : WebController::NotificationStatus::notDetermined;
}

// Where the page's opened files go: the session's runtime folder, else a private one in /tmp.
std::optional<std::filesystem::path> openedFilesFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return OpenedFiles::privateFolder(
        runtime && *runtime ? std::optional<std::filesystem::path>(runtime) : std::nullopt, g_get_tmp_dir());
}

}  // namespace

void writeLog(const std::string& line) {
    std::fprintf(stderr, "talvor-planner: %s\n", line.c_str());
}

ProgramServices::ProgramServices(GtkApplication* application, const std::filesystem::path& executable,
                                 morvane::MainLoop& loop)
    : gtk(application),
      loop(loop),
      executable(executable),
      resources(resourceFolder(executable)),
      folders(Folders::fromEnvironment()),
      launchedBefore(files.exists(folders.config / "defaults.json")),
      defaults(files, folders.config / "defaults.json", loop, writeLog),
      properties(AppProperties::load(files, resources / "app-properties.json", std::getenv("TALVOR_PLANNER_PROPERTIES"),
                                     writeLog)),
      windows(application, resources / "main-window.css", resources),
      notificationServer(writeLog),
      notifications({notificationServer, files, folders.support / "notifications.json", systemClock, *zone, writeLog}),
      activation(application),
      openedFiles({launcher, mimeTypes, openedFilesFolder, newUUID}),
      loginItem(g_get_user_config_dir(), executable) {}

std::string ProgramServices::hotKeyTitle(const std::string& name) {
    const HotKeyRow* row = hotKeyTable::find(name);
    return row ? row->title : "";
}

std::filesystem::path ProgramServices::resourceFolder(const std::filesystem::path& executable) {
    return executable.parent_path().parent_path() / "share" / "talvor-planner";
}

WebController::Dependencies ProgramServices::webHost(std::function<void(LinuxWebView& view)> viewMade) {
    return {
        .defaults = defaults,
        .makeView =
            [this, viewMade = std::move(viewMade),
             relay = textResource(files, resources / "bridge-relay.js").value_or("")](WebController::ViewSetup setup) {
                auto view = std::make_unique<LinuxWebView>(
                    LinuxWebView::Setup{setup.applicationName, std::move(setup.userScripts), relay});
                windows.setWebView(view->widget());
                webView = WEBKIT_WEB_VIEW(view->widget());
                viewMade(*view);
                return view;
            },
        .notificationStatus = &notificationStatus,
        .siteURL = [this] { return siteURL(defaults, properties); },
        .bridgeScript = textResource(files, resources / "bridge.js"),
        .inhibit =
            [application = gtk] {
                return gtk_application_inhibit(application, nullptr, GTK_APPLICATION_INHIBIT_IDLE,
                                               "Talvor Planner study timer");
            },
        .uninhibit = [application = gtk](std::uint32_t cookie) { gtk_application_uninhibit(application, cookie); },
        .features = {},
        .openExternally = [](const std::string& url) { GioLauncher(writeLog).open(url); },
        .log = writeLog,
    };
}

void ProgramServices::startWidgetHost() const {
    // A host with nothing to show would end at once: not started, it leaves the processor to the
    // page that is loading.
    if (!WidgetPreferences::anySetUp(files, folders)) return;
    if (const auto error = startDetached(WidgetsCommandLine::beside(executable).string()))
        writeLog("the widgets' host did not start: " + *error);
}

GtkWindow* ProgramServices::mainWindowOfView() const {
    if (!webView) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webView));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace talvor
