// talvor-planner: the desktop program. Builds the Linux adapters around the shell and hands
// GLib's main loop the project's own.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/AppDelegate.h"
#include "App/Features/Dock/DockFeatures.h"
#include "App/Features/FloatingTimer/FloatingTimer.h"
#include "App/Features/FloatingTimer/StudyMusic.h"
#include "App/Features/FocusGuard/DistractionShield.h"
#include "App/Features/FocusGuard/IdleWatcher.h"
#include "App/Features/FocusGuard/SelectionQuickAdd.h"
#include "App/Features/Intents/DueIntents.h"
#include "App/Features/Intents/IntentFeatures.h"
#include "App/Features/Mirrors/DesktopSearch.h"
#include "App/Features/Mirrors/DoNotDisturbFocus.h"
#include "App/Features/Mirrors/SnapshotFanOut.h"
#include "App/Features/Mirrors/SnapshotFeatures.h"
#include "App/Features/Notifications/NotificationFeatures.h"
#include "App/Features/QuickAdd/QuickAddPanel.h"
#include "App/Features/QuickAdd/QuickAddTexts.h"
#include "App/Features/Settings/MacSettingsBridge.h"
#include "App/Features/TimerCommands/RunningLate.h"
#include "App/Features/TimerCommands/StudyTimer.h"
#include "App/Features/TimerCommands/TimerControlMenu.h"
#include "App/Features/TimerCommands/TimerHotKey.h"
#include "App/MenuBar/MenuBarClock.h"
#include "App/MenuBar/MenuBarLabel.h"
#include "App/MenuBar/MenuBarPanel.h"
#include "App/OpenWindowBridge.h"
#include "App/PlannerCommands.h"
#include "App/QuitGate.h"
#include "App/Services/AppProperties.h"
#include "App/Updates.h"
#include "App/Web/GoogleOAuth.h"
#include "App/Web/LoopbackBrowserSession.h"
#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/PageDesktopRows.h"
#include "App/Web/PageDialogs.h"
#include "App/Web/PageNotifications.h"
#include "App/Web/Printing.h"
#include "App/Web/SiteURL.h"
#include "App/Web/WebController.h"
#include "App/Window/MainWindow.h"
#include "App/Window/Welcome.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/AppCatalog.h"
#include "Platform/AutostartLoginItem.h"
#include "Platform/DesktopApplications.h"
#include "Platform/FileDefaults.h"
#include "Platform/Folders.h"
#include "Platform/Keyboard.h"
#include "Platform/Linux/DBusNotificationServer.h"
#include "Platform/Linux/DBusSearchProvider.h"
#include "Platform/Linux/EdsCalendarStore.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GdkBeep.h"
#include "Platform/Linux/GdkKeyMonitor.h"
#include "Platform/Linux/GioAppActions.h"
#include "Platform/Linux/GioAppCatalog.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GioLoopbackListener.h"
#include "Platform/Linux/GnomeDoNotDisturb.h"
#include "Platform/Linux/GtkActivation.h"
#include "Platform/Linux/GtkAppPicker.h"
#include "Platform/Linux/GtkDialogs.h"
#include "Platform/Linux/GtkFloatingPanel.h"
#include "Platform/Linux/GtkHUDPanel.h"
#include "Platform/Linux/GtkMenuBarWindow.h"
#include "Platform/Linux/GtkMenus.h"
#include "Platform/Linux/GtkNotePanel.h"
#include "Platform/Linux/GtkPasteboard.h"
#include "Platform/Linux/GtkPrimarySelection.h"
#include "Platform/Linux/GtkQuickAddWindow.h"
#include "Platform/Linux/GtkSignInWindow.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/KeyNames.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxPresence.h"
#include "Platform/Linux/LinuxStatusItem.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/MainWindowShowing.h"
#include "Platform/Linux/MprisPlayers.h"
#include "Platform/Linux/SessionBus.h"
#include "Platform/Linux/UnityLauncherEntry.h"
#include "Platform/Linux/WebKitPageHooks.h"
#include "Platform/Linux/WebKitPrinter.h"
#include "Platform/Linux/WidgetHostBus.h"
#include "Platform/Linux/WnckDesktopApplications.h"
#include "Platform/PosixFileProbe.h"
#include "Platform/PosixFiles.h"
#include "Platform/PosixProcesses.h"
#include "Platform/ScheduledNotifications.h"
#include "Platform/ScriptRunner.h"
#include "Platform/ShortcutsTool.h"
#include "Platform/UUID.h"
#include "Platform/Updater.h"

namespace {

using namespace talvor;

constexpr const char* kApplicationId = "com.talvorplanner.TalvorPlanner";

void writeLog(const std::string& line) {
    std::fprintf(stderr, "talvor-planner: %s\n", line.c_str());
}

// A seam the program leaves empty says so at start, where its end-to-end test reads it.
void logUnset(const std::vector<std::string>& names) {
    for (const std::string& name : names) writeLog("not yet built: " + name);
}

// The widgets' host beside the program starts with it; it ends at once when no widget is set
// up, and a second start leaves the one already running.
void startWidgetHost(const std::filesystem::path& executable) {
    const std::string host = (executable.parent_path() / "talvor-widgets").string();
    char* argv[] = {const_cast<char*>(host.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
        writeLog(std::string("the widgets' host did not start: ") + error->message);
        g_error_free(error);
    }
}

// The program's resources lie in share/talvor-planner beside its bin folder, in the build
// tree as once installed.
std::filesystem::path resourceFolder(const std::filesystem::path& program) {
    return program.parent_path().parent_path() / "share" / "talvor-planner";
}

// A resource of the program that is UTF-8 text, or none.
std::optional<std::string> textResource(const Files& files, const std::filesystem::path& file) {
    constexpr std::size_t kLimit = 1024 * 1024;  // the scripts are a few kilobytes
    std::optional<std::string> text = files.read(file, kLimit);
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
        .openExternally = [](const std::string& url) { GioLauncher(writeLog).open(url); },
        .log = writeLog,
    };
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

// Whether a window of this program has the focus: its panels (quick add, the notes) too, which
// are not the application's windows.
bool anyWindowActive() {
    GList* windows = gtk_window_list_toplevels();
    bool active = false;
    for (GList* item = windows; item && !active; item = item->next)
        active = gtk_window_is_active(GTK_WINDOW(item->data));
    g_list_free(windows);
    return active;
}

// The program's menus as the menu bar draws them.
std::vector<GtkMenus::Menu> menuBar() {
    std::vector<GtkMenus::Menu> menus;
    for (const PlannerCommands::Menu& menu : PlannerCommands::menus()) {
        GtkMenus::Menu drawn{menu.title, {}};
        for (const PlannerCommands::Section& section : menu.sections) {
            auto& items = drawn.sections.emplace_back();
            for (const PlannerCommands::Item& item : section)
                items.push_back({item.action, item.title, item.accelerator});
        }
        menus.push_back(std::move(drawn));
    }
    return menus;
}

void showAbout(GtkWindow* parent) {
    gtk_show_about_dialog(parent, "program-name", "Talvor Planner", "version", TALVOR_VERSION, "logo-icon-name",
                          "com.talvorplanner.TalvorPlanner", nullptr);
}

// Where the page's opened files go: the session's runtime folder, else a private one in /tmp.
std::optional<std::filesystem::path> openedFilesFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return OpenedFiles::privateFolder(
        runtime && *runtime ? std::optional<std::filesystem::path>(runtime) : std::nullopt, g_get_tmp_dir());
}

// The desktop's Downloads folder; without a name for it, the usual one in the home folder when
// it is there, else the home folder: never the folder the program was started from.
std::filesystem::path downloadsFolder() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
    const std::filesystem::path usual = std::filesystem::path(g_get_home_dir()) / "Downloads";
    std::error_code ignored;
    return std::filesystem::is_directory(usual, ignored) ? usual : std::filesystem::path(g_get_home_dir());
}

// Everything the running program holds, made once GTK is up and gone before GLib's loop ends.
struct Program {
    Program(GtkApplication* application, const std::filesystem::path& executable, morvane::MainLoop& loop)
        : gtk(application),
          resources(resourceFolder(executable)),
          folders(Folders::fromEnvironment()),
          launchedBefore(files.exists(folders.config / "defaults.json")),
          defaults(files, folders.config / "defaults.json", loop, writeLog),
          properties(AppProperties::load(files, resources / "app-properties.json",
                                         std::getenv("TALVOR_PLANNER_PROPERTIES"), writeLog)),
          windows(application, resources / "main-window.css"),
          notificationServer(writeLog),
          notifications({notificationServer, files, folders.support / "notifications.json", systemClock, writeLog}),
          notificationFeatures({notifications, defaults, windows,
                                [application] { return mainWindowShowing(application); }, systemClock,
                                [this] {
                                    if (requestQuit) requestQuit();
                                }}),
          snapshotFeatures({web, defaults, processes, systemClock, calendarStore, widgetHost, folders.support,
                            shortcutsTool(executable), writeLog, [this] { return startNextSession(); }}),
          intents({web, windows, notifications, UserCalendar::current(systemClock),
                   [this] { return StudyTimer::startNextSession(web); },
                   [this](const QuickAddPreview& preview) {
                       return QuickAddTexts{*zone, locale}.summary(preview);
                   }}),
          web(withFeatures(webHost(application, resources, files, defaults, properties, windows,
                                   [this](LinuxWebView& view) { viewMade(view); }))),
          activation(application),
          delegate({windows, web, files, processes, defaults, properties, writeLog},
                   DesktopSetup::Places{executable, resources, folders.data},
                   withSnapshotRoutes(withQuickAdd(delegateFeatures(folders))), launchSteps()),
          icons(resources / "icons"),
          loginItem(g_get_user_config_dir(), executable) {
        windows.setBecameActive([this] { delegate.didBecomeActive(); });
        welcome.decide(launchedBefore);
        menus.emplace(application, menuBar(),
                      GtkMenus::Handlers{[this](const std::string& action) { commands.activate(action); },
                                         [this](const std::string& action) { return commands.enabled(action); }});
        commands.observe([this] {
            if (menus) menus->refresh();
        });
        statusItem.setOpenPanel([this] { panel.open(); });
        intents.offer(appActions);
        doNotDisturbFocus.offer(appActions);

        // Where no status item shows, the first close says that the program keeps running.
        windows.setClosedByStudent([this] { notificationFeatures.keepRunning.windowClosed(statusItem.shown()); });
    }

    // What the program installs at launch, in the delegate's order.
    AppDelegate::Launch launchSteps() {
        return {
            .activation = &activation,
            .takeNotificationResponses = [this] { notificationFeatures.takeResponses(web); },
            .registerNotificationActions = [this] { notificationFeatures.registerActions(); },
            .prepareWidgetTicks = [this] { snapshotFeatures.prepareTicks(); },
            .registerHotKeys =
                [this] {
                    quickAdd.install();
                    SelectionQuickAdd::install(
                        hotKeys, {selection, pasteboard, keyboard, *desktopApplications, scripts, &anyWindowActive,
                                  [this] { return siteURL(defaults, properties); },
                                  [this](const std::string& text, std::vector<PendingAttachment> attachments,
                                         std::optional<RunningApplication> returnTo, std::optional<QuickAddHint> hint) {
                                      quickAdd.show(text, std::move(attachments), false, std::move(returnTo), hint);
                                  }});
                    timerHotKey.install(hotKeys);
                    RunningLate::install(hotKeys, {web, defaults, timerHotKey});
                },
            .installIdleWatcher = [this] { idle.install(); },
            .installShield = [this] { shield.install(); },
            // The desktop here has no Services menu to hold an entry.
            .registerServices = [] {},
            .clearOldInbox =
                [this] { Inbound::clearOldInbox(files, folders.support / "Inbox", systemClock.now(), writeLog); },
            .startUpdates =
                [this] {
                    updates.start();
                    if (menus) menus->refresh();
                },
            // The clock is made with the program and ticks from then on.
            .startClock = [] {},
        };
    }

    // The menu-bar panel's services; those other parts of the program will provide say, until
    // then, what they were asked.
    MenuBarPanel::Services panelServices() {
        MenuBarPanel::Services services{
            .applyDockPolicy = [this] { delegate.applyDockPolicy(true); },
            .toggleFloatingTimer = [this] { floatingTimer.toggle(); },
            .floatingTimerVisible = [this] { return floatingTimer.isVisible(); },
            .openSettings = [this] { morvane::spawn(openMacSettings(web, [this] { delegate.showMainWindow(); })); },
            .checkForUpdates = [this] { updates.checkForUpdates([] {}); },
            .quit =
                [this] {
                    if (requestQuit) requestQuit();
                },
            .activate = [] {},
        };
        logUnset(services.unset());
        return services;
    }

    // The router's "add" and opened files bring up the quick-add panel.
    AppDelegate::Features withQuickAdd(AppDelegate::Features features) {
        features.quickAdd = [this](const std::string& text, const std::vector<Inbound::Attachment>& attachments,
                                   bool existing) {
            std::vector<PendingAttachment> pending;
            for (const Inbound::Attachment& attachment : attachments) {
                if (attachment.kind == Inbound::Attachment::Kind::link) {
                    pending.push_back({PendingAttachment::Link{attachment.location, attachment.label}});
                } else {
                    pending.push_back({PendingAttachment::File{attachment.location}});
                }
            }
            quickAdd.show(text, std::move(pending), existing);
        };
        return features;
    }

    // The router's widget ticks and undos, timer commands and running late.
    AppDelegate::Features withSnapshotRoutes(AppDelegate::Features features) {
        features.processTicks = [this] { snapshotFeatures.tickInbox.process(); };
        features.addUndo = [this](const std::string& assignmentId) {
            snapshotFeatures.tickInbox.undos.insert(assignmentId);
        };
        features.timerToggle = [this] { StudyTimer::toggle(web, systemClock.now()); };
        features.timerStart = [this](std::int64_t minutes) { StudyTimer::start(web, minutes); };
        features.runningLate = [this](std::int64_t minutes) {
            RunningLate::pushAndShow({web, defaults, timerHotKey}, minutes);
        };
        return features;
    }

    morvane::Task<void> startNextSession() { co_await StudyTimer::startNextSession(web); }

    // The snapshot's consumers in their order; the reminders ask the exam question; the page's
    // own notifications, its printing and Google sign-in answer its bridge messages.
    WebController::Dependencies withFeatures(WebController::Dependencies dependencies) {
        // The dock, the floating timer and the shield are made after the web host, which
        // reaches them only once snapshots arrive.
        const SnapshotFanOut fanOut{
            .dueNotifications = notificationFeatures.due,
            .calendarMirror = snapshotFeatures.appleSync,
            .sessionShortcuts = snapshotFeatures.sessionShortcuts,
            .searchIndex = snapshotFeatures.spotlightIndex,
            .widgetFeed = snapshotFeatures.widgetFeed,
            .classReminders = notificationFeatures.classes,
            .sessionReminders = notificationFeatures.sessions,
            .goalShortcuts = intents.goalShortcuts,
            .dockBadge = dock,
            .floatingTimer = floatingTimer,
            .distractionShield = shield,
            .tickInbox = snapshotFeatures.tickInbox,
            .focusMode = snapshotFeatures.studyFocus,
        };
        fanOut.connect(dependencies.features);
        notificationFeatures.connect(dependencies.features);
        addDesktopRows(dependencies.features, pageNotifications, printing);
        dependencies.features.makeGoogleSignIn = GoogleOAuth::factory(
            properties.text("GoogleOAuthClientID"), properties.text("GoogleOAuthClientSecret"), signInBrowser);
        dependencies.features.music = [this](PageBridge::MusicRequest request) {
            return music.runBlocking(request.app, request.action, request.uri, request.playlist, request.shuffle);
        };
        dependencies.features.macSettings = [this](morvane::JSONObject message) {
            return settingsMessage(std::move(message));
        };
        dependencies.features.pageGone = [this] { settings.pageGone(); };
        return dependencies;
    }
    morvane::Task<WebView::Result> settingsMessage(morvane::JSONObject message) {
        // Awaited apart: g++ 12 destroys a co_await inside a braced initialiser twice.
        morvane::JSONObject state = co_await settings.handle(std::move(message));
        co_return WebView::Result{morvane::JSONValue(std::move(state)), std::nullopt};
    }

    MacSettingsBridge::Services settingsServices() {
        MacSettingsBridge::Effects effects;
        effects.applyBadge = [this] { dock.applyBadge(); };
        effects.updateSpotlight = [this] { snapshotFeatures.spotlightIndex.update(web.snapshot.get()); };
        effects.availableShortcuts = [this] { return snapshotFeatures.sessionShortcuts.availableShortcuts(); };
        effects.rescheduleDue = [this] { notificationFeatures.due.reschedule(); };
        effects.rescheduleClasses = [this] { notificationFeatures.classes.reschedule(); };
        effects.canCheck = [this] { return updates.canCheck(); };
        effects.automaticChecks = [this] { return updater.automaticallyChecks(); };
        effects.setAutomaticChecks = [this](bool on) { updater.setAutomaticallyChecks(on); };
        effects.checkForUpdates = [this] { updates.checkForUpdates([this] { windows.showMainWindow(); }); };
        // The calendar mirror: its sources and error as the page shows them.
        AppleSync& mirror = snapshotFeatures.appleSync;
        effects.reloadSources = [&mirror] { mirror.reloadSources(); };
        effects.syncSoon = [&mirror] { mirror.syncSoon(); };
        effects.requestAccess = [&mirror](bool calendar) { return mirror.requestAccess(calendar); };
        const auto sources = [](const std::vector<AppleSync::Source>& list) {
            std::vector<MacSettingsBridge::Source> out;
            for (const auto& source : list) out.push_back({source.id, source.title});
            return out;
        };
        effects.calendars = [&mirror, sources] { return sources(mirror.calendars.get()); };
        effects.reminderLists = [&mirror, sources] { return sources(mirror.reminderLists.get()); };
        effects.appleError = [&mirror] { return mirror.lastError.get(); };
        logUnset(effects.unset());
        return {defaults,          hotKeys,
                keyMonitor,        beep,
                applications,      appChooser,
                kApplicationId,    [this] { return keynames::menuKeys(gtk_application_get_menubar(gtk)); },
                TALVOR_VERSION,    TALVOR_BUILD,
                std::move(effects)};
    }

    // The page's hooks follow the one web view once the host made it.
    void viewMade(LinuxWebView& view) {
        webView = WEBKIT_WEB_VIEW(view.widget());
        pageHooks.emplace(webView, pageDialogs);
    }
    GtkWindow* mainWindowOfView() const { return webView ? windowOf(GTK_WIDGET(webView)) : nullptr; }

    GtkApplication* gtk;
    // The wall clock every part reads, made first: some read it as they are made.
    SystemClock systemClock;
    // The program's resources: its scripts, style sheets and icons.
    std::filesystem::path resources;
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
        {notifications, defaults, [this] { notificationFeatures.due.reschedule(); }, nullptr, "", newUUID, writeLog}};
    WebKitPrinter printer{[this] { return mainWindowOfView(); }};
    Printing printing{printer, [this] { return siteURL(defaults, properties); }};
    // Google sign-in in the student's browser, back through the loopback.
    GioLauncher signInOpener{writeLog};
    GioLoopbackListener signInListener;
    GtkSignInWindow signInWindow{[this] { return mainWindowOfView(); }};
    LoopbackBrowserSession signInBrowser{signInListener, signInOpener, signInWindow};
    // The desktop's calendars and task lists, which the calendar mirror writes.
    EdsCalendarStore calendarStore{std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault())};
    // The widgets, the session shortcuts, the search index, the calendar mirror and the Focus
    // mode: among the web host's consumers, so made before it; they reach it only later.
    // The widgets drawn on the desktop: talvor-widgets, told over its bus name when it runs.
    BusWidgetCenter widgetHost;
    SnapshotFeatures snapshotFeatures;
    // The intents: the goal phrases follow the snapshot; the actions are the desktop's way in.
    IntentFeatures intents;
    WebController web;
    Welcome welcome{defaults};
    MainWindow mainWindow{web, windows, welcome};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
    icu::Locale locale = icu::Locale::getDefault();
    LinuxHotKeys hotKeys{writeLog, &defaults};
    // The desktop's other applications; no program here takes scripts, so the music players
    // and highlighted text's browser tab find nothing to act on.
    std::unique_ptr<DesktopApplications> desktopApplications{WnckDesktopApplications::forDisplay(
        kApplicationId, [this] { return windows.isActive(); }, writeLog)};
    GtkQuickAddWindow quickAddWindow{resources / "quick-add.css"};
    PosixFileProbe fileProbe;
    QuickAddPanel quickAdd{
        {quickAddWindow, hotKeys,
         QuickAddForm::Dependencies{web, fileProbe, folders.support / "Inbox", *zone, locale, systemClock}, nullptr,
         desktopApplications.get()}};
    GtkActivation activation;
    AppDelegate delegate;
    // What the page asks of the desktop beyond its bridge.
    WebKitWebView* webView = nullptr;
    GioLauncher launcher{writeLog};
    GtkDialogs dialogs{[this] { return mainWindowOfView(); }};
    MimeExtensions mimeTypes = MimeExtensions::fromSystem();
    OpenedFiles openedFiles{{launcher, mimeTypes, openedFilesFolder, newUUID}};
    PageDialogs pageDialogs{{dialogs, launcher, openedFiles,
                             [this](std::string body, morvane::JSONObject arguments) {
                                 return web.askIfReady(std::move(body), std::move(arguments),
                                                       WebController::Needs::anyPage);
                             },
                             downloadsFolder()}};
    std::optional<WebKitPageHooks> pageHooks;
    // "Check for Updates…" says who updates the program.
    HeadlessUpdater updater{defaults, [this](const std::string& text) {
                                morvane::spawn(dialogs.alert({text, {"OK"}, {}}));
                            }};
    Updates updates{updater, defaults};
    GtkPrimarySelection selection;
    LinuxPresence presence;
    GtkNotePanel note;
    IdleWatcher idle{{web, defaults, presence, note, systemClock}};
    // The timer's hot keys and display, running late, and the one-second clock.
    GtkHUDPanel hud{resources / "timer-display.css"};
    GdkBeep beep;
    TimerHotKey timerHotKey{{web, hud, beep, systemClock}};
    MenuBarClock clock{web, systemClock};
    // The menu bar; its Quit asks the program to quit as the desktop does.
    PlannerCommands commands{web, updates,
                             PlannerCommands::Natives{
                                 .about = [this] { showAbout(mainWindowOfView()); },
                                 .quit =
                                     [this] {
                                         if (requestQuit) requestQuit();
                                     },
                                 .showMainWindow = [this] { delegate.showMainWindow(); },
                                 .floatingTimer = [this] { floatingTimer.toggle(); },
                                 .log = writeLog,
                             }};
    std::optional<GtkMenus> menus;
    HeadlessScriptRunner scripts;
    // The music players over MPRIS, the dock's badge and menu as a launcher entry; the floating
    // timer is a real window.
    MprisPlayers players;
    StudyMusic music{players};
    GtkFloatingPanel floatingPanel{resources / "floating-timer.css"};
    FloatingTimer floatingTimer{
        {floatingPanel, defaults, web, music, clock.now(), [this] { delegate.showMainWindow(); }, systemClock}};
    UnityLauncherEntry dockTile;
    DockFeatures dock{{
        .tile = dockTile,
        .defaults = defaults,
        .web = web,
        .clock = systemClock,
        .showMainWindow = [this] { delegate.showMainWindow(); },
        .quickAdd = [this] { quickAdd.show("", {}, false); },
        .floatingTimerVisible = [this] { return floatingTimer.isVisible(); },
        .hideFloatingTimer = [this] { floatingTimer.hide(); },
        .showFloatingTimer = [this] { floatingTimer.show(); },
        .startNextSession = [this] { return startNextSession(); },
    }};
    // The menu-bar extra: the status item with its label, and the panel its menu opens.
    std::filesystem::path icons;
    LinuxStatusItem statusItem{icons};
    OpenWindowBridge openWindowBridge;
    MenuBarLabel menuBarLabel{web, clock, statusItem, &openWindowBridge, [this](const std::string& windowId) {
                                  if (windowId == "main") windows.showMainWindow();
                              }};
    // The Study Timer control above the panel's entry in the item's menu.
    TimerControlMenu timerControl{
        {web, systemClock, statusItem, *zone, locale, [this](const std::string& url) { delegate.open({url}); }}};
    GtkMenuBarWindow panelWindow{icons, resources / "menubar-panel.css"};
    AutostartLoginItem loginItem;
    MenuBarPanel panel{{web, panelWindow, windows, beep, defaults, loginItem, clock, *zone, locale, panelServices()}};
    std::function<void()> requestQuit;
    // The distraction shield: other programs' windows under X11, no browser's tab.
    GtkNotePanel shieldNote;
    DistractionShield shield{{web, defaults, *desktopApplications, scripts, shieldNote, clock.now(), systemClock}};
    // The copy path of highlighted text: the clipboard, and no copy key ever posted.
    GtkPasteboard pasteboard;
    HeadlessKeyboard keyboard;
    // The settings page's side of the program.
    GdkKeyMonitor keyMonitor;
    GioAppCatalog applications;
    GtkAppPicker appChooser{[this] { return mainWindowOfView(); }};
    MacSettingsBridge settings{settingsServices()};
    // The intents as the program's actions, and the desktop's search over the search index.
    GioAppActions appActions{G_ACTION_MAP(gtk)};
    DesktopSearch desktopSearch{{snapshotFeatures.searchIndex, defaults, [this] { delegate.showMainWindow(); },
                                 [this](const std::string& id) { web.openAssignment(id); },
                                 [this](std::string_view query) -> std::optional<std::vector<PlannerSnapshot::Item>> {
                                     const auto& snapshot = web.snapshot.get();
                                     if (!snapshot) return std::nullopt;
                                     return DueList::named(query, *snapshot, UserCalendar::current(systemClock));
                                 }}};
    // GNOME's Do Not Disturb performs the "Set Study Focus" filter.
    GnomeDoNotDisturb doNotDisturb;
    DoNotDisturbFocus doNotDisturbFocus{doNotDisturb, defaults, snapshotFeatures.studyFocus};
};

}  // namespace

int main(int argc, char** argv) {
    g_set_prgname("talvor-planner");
    g_set_application_name("Talvor Planner");
    std::error_code ignored;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", ignored);
    // Never looked for through the working folder: a program copied away from them says where.
    const std::filesystem::path resources = resourceFolder(executable);
    if (!std::filesystem::is_regular_file(resources / "bridge.js", ignored)) {
        writeLog("cannot start: the program's resources are missing from " + resources.string() +
                 " (share/talvor-planner beside the folder that holds the program)");
        return 1;
    }
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glibLoop(loop);
    std::optional<Program> program;
    // On the session bus before the program owns its name there: a search may be what starts it.
    GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    std::optional<DBusSearchProvider> search;
    if (bus) search.emplace(bus.get());
    LinuxApplication application(
        {
            .id = kApplicationId,
            .versionLine = "talvor-planner " TALVOR_VERSION,
            .summary = "Opens the planner, or hands the running one a talvorplanner: link or files to add.",
        },
        [&](GtkApplication* gtk) -> ApplicationHandler& {
            gtk_window_set_default_icon_name("com.talvorplanner.TalvorPlanner");
            // The welcome and the loading screen draw the program's own icon file: a first
            // launch from the build tree installs the desktop's copy only after they asked.
            addIconFolder(resources);
            Program& made = program.emplace(gtk, executable, loop);
            made.requestQuit = [&application] { application.requestQuit(); };
            if (search) search->serve(&made.desktopSearch);
            startWidgetHost(executable);
            return made.delegate;
        },
        [&] {
            if (search) search->serve(nullptr);
            program.reset();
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
