// talvor-planner: the desktop program. Builds the Linux adapters around the shell and hands
// GLib's main loop the project's own.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/AppDelegate.h"
#include "App/AppProperties.h"
#include "App/Features/IdleWatcher.h"
#include "App/Features/NotificationFeatures.h"
#include "App/Features/QuickAdd/QuickAddPanel.h"
#include "App/Features/RunningLate.h"
#include "App/Features/SelectionQuickAdd.h"
#include "App/Features/TimerHotKey/TimerHotKey.h"
#include "App/MenuBar/MenuBarClock.h"
#include "App/QuitGate.h"
#include "App/Updates.h"
#include "App/Web/GoogleOAuth.h"
#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/PageDesktopRows.h"
#include "App/Web/PageDialogs.h"
#include "App/Web/PageNotifications.h"
#include "App/Web/Printing.h"
#include "App/Web/RandomUUID.h"
#include "App/Web/SiteURL.h"
#include "App/Web/WebController.h"
#include "App/Window/MainWindow.h"
#include "App/Window/Welcome.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Folders.h"
#include "Platform/Linux/DBusNotificationServer.h"
#include "Platform/Linux/DefaultApplications.h"
#include "Platform/Linux/FileDefaults.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GdkBeep.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GtkDialogs.h"
#include "Platform/Linux/GtkHUDPanel.h"
#include "Platform/Linux/GtkNotePanel.h"
#include "Platform/Linux/GtkPrimarySelection.h"
#include "Platform/Linux/GtkQuickAddWindow.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxPresence.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/MainWindowShowing.h"
#include "Platform/Linux/PosixFileProbe.h"
#include "Platform/Linux/PosixFiles.h"
#include "Platform/Linux/PosixProcesses.h"
#include "Platform/Linux/SessionBus.h"
#include "Platform/Linux/WebKitBrowserSession.h"
#include "Platform/Linux/WebKitPageHooks.h"
#include "Platform/Linux/WebKitPrinter.h"
#include "Platform/ScheduledNotifications.h"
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

// A resource of the program that is UTF-8 text, or none.
std::optional<std::string> textResource(const Files& files, const std::filesystem::path& file) {
    std::optional<std::string> text = files.read(file);
    if (text && !g_utf8_validate(text->data(), gssize(text->size()), nullptr)) return std::nullopt;
    return text;
}

morvane::Task<WebController::NotificationStatus> notificationStatus() {
    // A notification server on the session bus shows what it is sent: that is the permission.
    co_return co_await sessionBusNameHasOwner("org.freedesktop.Notifications")
        ? WebController::NotificationStatus::authorized
        : WebController::NotificationStatus::notDetermined;
}

// The web host over a WebKitGTK view that the main window holds once it is made.
WebController::Dependencies webHost(GtkApplication* application, const std::filesystem::path& resources,
                                    const Files& files, const Defaults& defaults, const AppProperties& properties,
                                    GtkWindows& windows, std::function<void(LinuxWebView& view)> viewMade) {
    return {
        .defaults = defaults,
        .makeView =
            [&windows, viewMade = std::move(viewMade),
             relay = textResource(files, resources / "bridge-relay.js").value_or("")](WebController::ViewSetup setup) {
                auto view = std::make_unique<LinuxWebView>(
                    LinuxWebView::Setup{setup.applicationName, std::move(setup.userScripts), relay});
                windows.setWebView(view->widget());
                viewMade(*view);
                return view;
            },
        .notificationStatus = &notificationStatus,
        .siteURL = [&defaults, &properties] { return siteURL(defaults, properties); },
        .bridgeScript = textResource(files, resources / "bridge.js"),
        .inhibit =
            [application] {
                return gtk_application_inhibit(application, nullptr, GTK_APPLICATION_INHIBIT_IDLE,
                                               "Talvor Planner study timer");
            },
        .uninhibit = [application](std::uint32_t cookie) { gtk_application_uninhibit(application, cookie); },
        .features = {},
        .openExternally = [](const std::string& url) { openWithDefaultApplication(url, writeLog); },
    };
}

// The production site's host, which the offline screen names.
std::string productionHost() {
    std::string host = std::string(kProductionSiteURL).substr(std::string_view("https://").size());
    return host.substr(0, host.find('/'));
}

// What the URL router hands on to the features of the program.
AppDelegate::Features delegateFeatures(const Folders& folders) {
    AppDelegate::Features features;
    features.inbox = folders.support / "Inbox";
    return features;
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
          launchedBefore(files.exists(folders.config / "defaults.json")),
          defaults(files, folders.config / "defaults.json", loop, writeLog),
          properties(AppProperties::load(files, resourceFolder(executable) / "app-properties.json",
                                         std::getenv("TALVOR_PLANNER_PROPERTIES"), writeLog)),
          windows(application),
          notificationServer(writeLog),
          notifications({notificationServer, files, folders.support / "notifications.json",
                         [] { return std::chrono::system_clock::now(); }, writeLog}),
          notificationFeatures({notifications, defaults, windows,
                                [application] { return mainWindowShowing(application); },
                                [] { return std::chrono::system_clock::now(); }}),
          web(withFeatures(webHost(application, resourceFolder(executable), files, defaults, properties, windows,
                                   [this](LinuxWebView& view) { viewMade(view); }))),
          delegate({windows, web, files, processes, defaults, properties, writeLog},
                   DesktopSetup::Places{executable, resourceFolder(executable), folders.data},
                   withQuickAdd(delegateFeatures(folders))) {
        windows.setBecameActive([this] { delegate.didBecomeActive(); });
        // What the share program left a day ago or more goes, before the page starts.
        Inbound::clearOldInbox(files, folders.support / "Inbox", std::chrono::system_clock::now());
        welcome.decide(launchedBefore);
        notificationFeatures.launch(web);
        updates.start();
        SelectionQuickAdd::install(hotKeys, {selection, [this] { return windows.isActive(); },
                                             [this](const std::string& text, std::optional<QuickAddHint> hint) {
                                                 quickAdd.show(text, {}, false, hint);
                                             }});
        idle.install();
        timerHotKey.install(hotKeys);
        RunningLate::install(hotKeys, {web, defaults, timerHotKey});
        quickAdd.install();
    }

    // The router's "add" and opened files bring up the quick-add panel.
    AppDelegate::Features withQuickAdd(AppDelegate::Features features) {
        features.quickAdd = [this](const std::string& text, const std::vector<Inbound::Attachment>& attachments,
                                   bool existing) {
            std::vector<PendingAttachment> pending;
            for (const Inbound::Attachment& attachment : attachments) {
                if (attachment.kind == Inbound::Attachment::Kind::link) {
                    pending.push_back({PendingAttachment::Link{attachment.url, attachment.label}});
                } else if (gchar* path = g_filename_from_uri(attachment.url.c_str(), nullptr, nullptr)) {
                    pending.push_back({PendingAttachment::File{path}});
                    g_free(path);
                }
            }
            quickAdd.show(text, std::move(pending), existing);
        };
        return features;
    }

    // The reminders follow each snapshot and ask the exam question; the page's own notifications,
    // its printing and Google sign-in answer its bridge messages.
    WebController::Dependencies withFeatures(WebController::Dependencies dependencies) {
        notificationFeatures.connect(dependencies.features);
        addDesktopRows(dependencies.features, pageNotifications, printing);
        dependencies.features.makeGoogleSignIn =
            GoogleOAuth::factory(properties.text("GoogleOAuthClientID"), signInBrowser);
        return dependencies;
    }

    // The page's hooks follow the one web view once the host made it.
    void viewMade(LinuxWebView& view) {
        webView = WEBKIT_WEB_VIEW(view.widget());
        pageHooks.emplace(webView, pageDialogs);
    }
    GtkWindow* mainWindowOfView() const { return webView ? windowOf(GTK_WIDGET(webView)) : nullptr; }

    PosixFiles files;
    PosixProcesses processes;
    Folders folders;
    // Until the updater keeps its own record, the preferences file tells of an earlier launch.
    bool launchedBefore;
    FileDefaults defaults;
    AppProperties properties;
    GtkWindows windows;
    DBusNotificationServer notificationServer;
    ScheduledNotifications notifications;
    NotificationFeatures notificationFeatures;
    // What the page asks of the desktop through its bridge.
    PageNotifications pageNotifications{
        {notifications, defaults, [this] { notificationFeatures.due.reschedule(); }, nullptr, "", randomUUID}};
    WebKitPrinter printer{[this] { return mainWindowOfView(); }};
    Printing printing{printer, [this] { return siteURL(defaults, properties); }};
    WebKitBrowserSession signInBrowser{[this] { return webView; }, [this] { return mainWindowOfView(); }};
    WebController web;
    Welcome welcome{defaults};
    MainWindow mainWindow{web, windows, welcome, productionHost()};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
    icu::Locale locale = icu::Locale::getDefault();
    LinuxHotKeys hotKeys{writeLog};
    GtkQuickAddWindow quickAddWindow;
    PosixFileProbe fileProbe;
    QuickAddPanel quickAdd{{quickAddWindow, hotKeys,
                            QuickAddForm::Dependencies{web, fileProbe, folders.support / "Inbox", *zone, locale,
                                                       [] { return std::chrono::system_clock::now(); }},
                            nullptr}};
    AppDelegate delegate;
    // What the page asks of the desktop beyond its bridge.
    WebKitWebView* webView = nullptr;
    GioLauncher launcher;
    GtkDialogs dialogs{[this] { return mainWindowOfView(); }};
    MimeExtensions mimeTypes = MimeExtensions::fromSystem();
    OpenedFiles openedFiles{{launcher, mimeTypes, openedFilesFolder, randomUUID}};
    PageDialogs pageDialogs{{dialogs, launcher, openedFiles, [this] { return web.webView(); }, downloadsFolder()}};
    std::optional<WebKitPageHooks> pageHooks;
    HeadlessUpdater updater;
    Updates updates{updater, defaults};
    GtkPrimarySelection selection;
    LinuxPresence presence;
    GtkNotePanel note;
    IdleWatcher idle{{web, defaults, presence, note, [] { return std::chrono::system_clock::now(); }}};
    // The timer's hot keys and display, running late, and the one-second clock.
    GtkHUDPanel hud;
    GdkBeep beep;
    TimerHotKey timerHotKey{{web, hud, beep, [] { return std::chrono::system_clock::now(); }}};
    MenuBarClock clock{web, [] { return std::chrono::system_clock::now(); }};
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
            if (program) co_await program->web.flushBeforeQuit();
        },
        [&] { application.quit(); });
    application.setQuitHandler([&] { quit.request(); });
    return application.run(argc, argv);
}
