#pragma once

// The program's services: the desktop's adapters (files, folders, the clock, notifications,
// the status item, hot keys, the windows and panels, the session bus's services) and the host
// the web controller makes its view with. The features (ProgramFeatures) are built over them.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/AppProperties.h"
#include "App/Services/MacSettings.h"
#include "App/Web/LoopbackBrowserSession.h"
#include "App/Web/MimeExtensions.h"
#include "App/Web/OpenedFiles.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/AutostartLoginItem.h"
#include "Platform/Clock.h"
#include "Platform/DesktopApplications.h"
#include "Platform/FileDefaults.h"
#include "Platform/Folders.h"
#include "Platform/Keyboard.h"
#include "Platform/Linux/DBusNotificationServer.h"
#include "Platform/Linux/DBusShortcutsPortal.h"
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
#include "Platform/Linux/GtkNotePanel.h"
#include "Platform/Linux/GtkPasteboard.h"
#include "Platform/Linux/GtkPrimarySelection.h"
#include "Platform/Linux/GtkQuickAddWindow.h"
#include "Platform/Linux/GtkSignInWindow.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxPresence.h"
#include "Platform/Linux/LinuxStatusItem.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/LoadedCalendarStore.h"
#include "Platform/Linux/MprisPlayers.h"
#include "Platform/Linux/PixbufImageDecoder.h"
#include "Platform/Linux/SessionBackend.h"
#include "Platform/Linux/UnityLauncherEntry.h"
#include "Platform/Linux/WebKitPrinter.h"
#include "Platform/Linux/WidgetHostBus.h"
#include "Platform/Linux/WnckDesktopApplications.h"
#include "Platform/PortalHotKeys.h"
#include "Platform/PosixFileProbe.h"
#include "Platform/PosixFiles.h"
#include "Platform/PosixProcesses.h"
#include "Platform/ScheduledNotifications.h"
#include "Platform/ScriptRunner.h"
#include "Platform/Updater.h"

namespace talvor {

constexpr const char* kApplicationId = "com.talvorplanner.TalvorPlanner";

// A line of the program's log, on its standard error.
void writeLog(const std::string& line);

struct ProgramServices {
    ProgramServices(GtkApplication* application, const std::filesystem::path& executable, morvane::MainLoop& loop);

    // The program's resources lie in share/talvor-planner beside its bin folder, in the build
    // tree as once installed.
    [[nodiscard]] static std::filesystem::path resourceFolder(const std::filesystem::path& executable);

    // A global shortcut's title for the student, as the desktop's settings show it.
    [[nodiscard]] static std::string shortcutTitle(const std::string& name);

    // The web controller's host over a WebKitGTK view that the main window holds once it is
    // made; `viewMade` follows the view.
    WebController::Dependencies webHost(std::function<void(LinuxWebView& view)> viewMade);
    // The widgets' host beside the program, once a widget was ever set up (before, it would end
    // at once); a second start leaves the one already running.
    void startWidgetHost() const;
    // The window holding the web view, once the view is made and in one.
    [[nodiscard]] GtkWindow* mainWindowOfView() const;

    GtkApplication* gtk;
    morvane::MainLoop& loop;
    // The wall clock every part reads, made first: some read it as they are made.
    SystemClock systemClock;
    std::filesystem::path executable;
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
    // The program's zone, read once at start and shared: every feature, the notification centre
    // and the calendar store count local days in this one.
    std::shared_ptr<const icu::TimeZone> zone{icu::TimeZone::createDefault()};
    DBusNotificationServer notificationServer;
    ScheduledNotifications notifications;
    WebKitPrinter printer{[this] { return mainWindowOfView(); }};
    // Google sign-in in the student's browser, back through the loopback.
    GioLauncher signInOpener{writeLog};
    GioLoopbackListener signInListener;
    GtkSignInWindow signInWindow{[this] { return mainWindowOfView(); }};
    LoopbackBrowserSession signInBrowser{signInListener, signInOpener, signInWindow};
    // The desktop's calendars and task lists, which the calendar mirror writes.
    // Loaded ahead only for a mirror that is on; the settings page's list loads it when asked.
    LoadedCalendarStore calendarStore{
        LoadedCalendarStore::moduleOf(executable), zone, writeLog,
        [this] { return MacSettings::calendarSync(defaults) || MacSettings::remindersSync(defaults); }};
    // The widgets drawn on the desktop: talvor-widgets, told over its bus name when it runs.
    BusWidgetCenter widgetHost;
    icu::Locale locale = icu::Locale::getDefault();
    // Global hot keys: X11's grabs, or on a Wayland session the keys the desktop binds through
    // its shortcuts portal (the grabs, which say they are off, where it has none).
    LinuxHotKeys grabbedKeys{writeLog, &defaults};
    DBusShortcutsPortal shortcutsPortal;
    PortalHotKeys portalHotKeys{{shortcutsPortal, grabbedKeys, &defaults, &shortcutTitle, writeLog}};
    HotKeys& hotKeys = startingSession().wayland ? static_cast<HotKeys&>(portalHotKeys) : grabbedKeys;
    // The desktop's other applications, for the shield and the front application; the music
    // players are reached over MPRIS and the browser's front tab through its extension instead.
    std::unique_ptr<DesktopApplications> desktopApplications{WnckDesktopApplications::forDisplay(
        kApplicationId, [this] { return windows.isActive(); }, writeLog)};
    GtkQuickAddWindow quickAddWindow{resources / "quick-add.css"};
    PosixFileProbe fileProbe;
    GtkActivation activation;
    // The one web view, once the host made it.
    WebKitWebView* webView = nullptr;
    GioLauncher launcher{writeLog};
    GtkDialogs dialogs{[this] { return mainWindowOfView(); }};
    MimeExtensions mimeTypes = MimeExtensions::fromSystemWhenAsked();
    OpenedFiles openedFiles;
    // "Check for Updates…" says who updates the program.
    HeadlessUpdater updater{defaults, [this](const std::string& text) {
                                morvane::spawn(dialogs.alert({text, {"OK"}, {}}));
                            }};
    GtkPrimarySelection selection;
    LinuxPresence presence;
    GtkNotePanel note;
    GtkHUDPanel hud{resources / "timer-display.css"};
    GdkBeep beep;
    HeadlessScriptRunner scripts;
    // The music players over MPRIS, the dock's badge and menu as a launcher entry; the floating
    // timer is a real window.
    MprisPlayers players;
    GtkFloatingPanel floatingPanel{resources / "floating-timer.css"};
    // The song's artwork in the floating timer's music row.
    PixbufImageDecoder pictures;
    UnityLauncherEntry dockTile{writeLog};
    // The menu-bar extra: the status item, and the panel its menu opens.
    std::filesystem::path icons{resources / "icons"};
    LinuxStatusItem statusItem{icons, writeLog};
    GtkMenuBarWindow panelWindow{icons, resources / "menubar-panel.css"};
    AutostartLoginItem loginItem;
    // The distraction shield's note over other programs' windows.
    GtkNotePanel shieldNote;
    // The copy path of highlighted text: the clipboard, and no copy key ever posted.
    GtkPasteboard pasteboard;
    HeadlessKeyboard keyboard;
    // What the settings page reaches on the desktop.
    GdkKeyMonitor keyMonitor{[this] { return mainWindowOfView(); }};
    GioAppCatalog applications;
    GtkAppPicker appChooser{[this] { return mainWindowOfView(); }, kApplicationId};
    // The program's actions, which the desktop and its search reach.
    GioAppActions appActions{G_ACTION_MAP(gtk)};
    // GNOME's Do Not Disturb performs the "Set Study Focus" filter.
    GnomeDoNotDisturb doNotDisturb;
};

}  // namespace talvor
