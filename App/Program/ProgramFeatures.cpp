/*
 * Builds the planner's features over the platform services and ties them to each other in one
 * constructor. The snapshot consumers are gathered into the web controller's feature table while
 * that controller is being made, so later snapshots and bridge messages reach them through it.
 * Everything else is joined by small functions that look up their feature when called, because
 * many name a member constructed after them. The constructor's body then builds the menu bar and
 * attaches observers, and the delegate gets the launch steps as a table to run later. The features
 * share one web controller, one set of services and `requestQuit`, which each Quit path tests
 * before calling.
 */
#include "App/Program/ProgramFeatures.h"

#include <glib.h>
#include <malloc.h>

#include <vector>

#include "App/Features/FocusGuard/SelectionQuickAdd.h"
#include "App/Features/Intents/DueIntents.h"
#include "App/Features/QuickAdd/QuickAddTexts.h"
#include "App/Features/TimerCommands/RunningLate.h"
#include "App/Inbound.h"
#include "App/Program/SnapshotFanOut.h"
#include "App/Timer/StudyTimer.h"
#include "App/Web/GoogleOAuth.h"
#include "App/Web/PageDesktopRows.h"
#include "App/Web/SiteURL.h"
#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/KeyNames.h"
#include "Platform/Linux/MainWindowShowing.h"
#include "Platform/Linux/ProgramDesktop.h"
#include "Platform/Linux/SessionBackend.h"
#include "Platform/Linux/WindowFocus.h"
#include "Platform/ScriptsTool.h"
#include "Platform/UUID.h"
#include "Widget/WidgetPreferences.h"
#include "Widget/WidgetsCommandLine.h"

namespace talvor {

namespace {

// A seam the program leaves empty says so at start, where its end-to-end test reads it.
void logUnset(const std::vector<std::string>& names) {
    // The names come from the `unset()` of a feature's services, asked while that feature is being
    // constructed, so a slot filled afterwards would still be logged here.
    for (const std::string& name : names) writeLog("not yet built: " + name);
}

// On the loop's first idle turn, once what the launch's last steps started has had its turns:
// glibc keeps the pages the start freed (the page's first replies, the features' first
// views), 1 to 2 MB of heap, for a program that then mostly waits.
void returnFreedMemoryWhenIdle() {
    // `G_PRIORITY_LOW` ranks below GLib's default idle priority, so the trim waits while any
    // source of higher priority is ready to run.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            // A pad of 0 asks glibc to keep no spare room at the top of the heap.
            // `G_SOURCE_REMOVE` then drops the source, so the trim happens once for each call of
            // this function.
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

// What the URL router hands on to the features of the program.
AppDelegate::Features delegateFeatures(const Folders& folders) {
    // Only the inbox path is set here. The routes are filled in by `withQuickAdd` and then
    // `withSnapshotRoutes`, which each take the table by value, add their own entries and return
    // it.
    AppDelegate::Features features;
    // The same "Inbox" folder under `support` is spelled out again in the quick-add form's
    // dependencies and in the `clearOldInbox` launch step. A change of name has to be made in all
    // three, or old files would be cleared from one folder while new ones land in another.
    features.inbox = folders.support / "Inbox";
    return features;
}

// What the menus leave out: the widgets' items without their host, Help's notes of the desktop
// on a session that limits nothing.
struct LeftOut {
    // True means leave it out, the reverse of the questions the constructor asks. With no widget
    // host on a Wayland session the value is {true, false}: the widgets' item goes and the desktop
    // notes stay.
    bool widgets, desktopNotes;
};

// Copies the items into the menu adapter's type, recursing so that the same filter reaches
// submenus. Leaving out an item drops its whole submenu with it. An item whose submenu becomes
// empty is still drawn, since only sections and menus are tested for emptiness.
std::vector<GtkMenus::Item> drawnItems(const std::vector<PlannerCommands::Item>& items, LeftOut leftOut) {
    std::vector<GtkMenus::Item> drawn;
    for (const PlannerCommands::Item& item : items)
        if ((!leftOut.widgets || item.action != "widgets") &&
            (!leftOut.desktopNotes || item.action != PlannerCommands::kOnThisDesktop))
            drawn.push_back({item.action, item.title, item.accelerator, drawnItems(item.submenu, leftOut)});
    return drawn;
}

// The program's menus as the menu bar draws them; a menu left with no item is not drawn.
std::vector<GtkMenus::Menu> menuBar(LeftOut leftOut) {
    std::vector<GtkMenus::Menu> menus;
    // Filtering works on copies, so the shared list behind `menus()` stays whole and still holds
    // the items left out here.
    for (const PlannerCommands::Menu& menu : PlannerCommands::menus()) {
        // A section that loses its last item is not added, which avoids a separator with nothing
        // on one side. If Help had a section holding just the desktop notes, an X11 session would
        // lose that section and keep the rest of the menu.
        GtkMenus::Menu drawn{menu.title, {}};
        for (const PlannerCommands::Section& section : menu.sections)
            if (std::vector<GtkMenus::Item> items = drawnItems(section, leftOut); !items.empty())
                drawn.sections.push_back(std::move(items));
        if (!drawn.sections.empty()) menus.push_back(std::move(drawn));
    }
    return menus;
}

// The notice waits for the desktop's first word on the hot keys; its text follows each later one.
morvane::Task<void> tellWhatWaylandTakes(PortalHotKeys& keys, WaylandNotice& notice) {
    // Listening starts before the wait below, so a change that arrives while the portal is still
    // opening is not missed. The references are held by both the listener and the suspended task,
    // so `keys` and `notice` must outlive them.
    keys.onChange([&keys, &notice] { notice.hotKeysOff(WaylandNotice::keysOff(keys)); });
    co_await keys.opened();
    // The text is set once more after the wait, because `onChange` need not have fired by then,
    // and before `started`, so that the notice begins with the current list of keys.
    notice.hotKeysOff(WaylandNotice::keysOff(keys));
    notice.started(true, windowsOnX11());
}

}  // namespace

// Members are constructed in the order the header declares them, whatever order this list has, so
// moving a declaration can break the wiring. A value used at once needs its source declared
// earlier: `clock.now()` is read for `floatingTimer` and `shield`, so `clock` comes before both.
// Those handed `web` before it exists, such as `snapshotFeatures` and `intents`, may keep the
// reference but not use it during construction. The same goes for lambdas over `this` that name
// later members.
ProgramFeatures::ProgramFeatures(ProgramServices& services)
    : services(services),
      notificationFeatures({services.notifications, services.defaults, services.windows,
                            [application = services.gtk] { return mainWindowShowing(application); },
                            services.systemClock,
                            [this] {
                                // `requestQuit` is read at the moment of quitting, so it can be
                                // assigned after construction. Until then it is empty, and calling
                                // an empty `std::function` throws, hence the test here and in the
                                // other Quit handlers.
                                if (requestQuit) requestQuit();
                            },
                            [this] { waylandNotice.showText(); }}),
      waylandNotice(services.notifications, services.defaults, services.dialogs),
      pageNotifications({services.notifications, services.defaults, [this] { notificationFeatures.due.reschedule(); },
                         nullptr, "", newUUID, writeLog}),
      printing(services.printer, [&services] { return siteURL(services.defaults, services.properties); }),
      snapshotFeatures({web, services.defaults, services.processes, services.systemClock, services.calendarStore,
                        services.widgetHost, services.folders.support, services.zone, scriptsTool(services.executable),
                        writeLog}),
      search({services.defaults, services.systemClock, services.folders.support, services.zone, writeLog}),
      studyFocus(studyFocusPage()),
      intents({web, services.windows, services.notifications, userCalendar(),
               [this] { return StudyTimer::startNextSession(web); },
               [&services](const QuickAddPreview& preview) {
                   // The texts object is made for each preview and dropped again, so it is built
                   // from the zone and locale the services hold at that moment.
                   return QuickAddTexts{*services.zone, services.locale}.summary(preview);
               },
               writeLog}),
      web(withFeatures(services.webHost([this](LinuxWebView& view) { viewMade(view); }))),
      welcome(services.defaults),
      mainWindow(web, services.windows, welcome),
      quickAdd({services.quickAddWindow, services.hotKeys,
                QuickAddForm::Dependencies{web, services.fileProbe, services.folders.support / "Inbox", *services.zone,
                                           services.locale, services.systemClock},
                nullptr, services.desktopApplications.get()}),
      delegate(
          {services.windows, web, services.files, services.processes, services.defaults, services.properties, writeLog},
          DesktopSetup::Places{services.executable, services.resources, services.folders.data},
          withSnapshotRoutes(withQuickAdd(delegateFeatures(services.folders))), launchSteps()),
      pageDialogs({services.dialogs, services.launcher, services.openedFiles,
                   [this](std::string body, morvane::JSONObject arguments) {
                       // The lambda only forwards to `web`, so the dialogs' questions go through
                       // the same controller as the other page calls and with the `anyPage`
                       // requirement that `studyFocusPage` also uses.
                       return web.askIfReady(std::move(body), std::move(arguments), WebController::Needs::anyPage);
                   },
                   downloadsFolder()}),
      updates(services.updater, services.defaults),
      idle({web, services.defaults, services.presence, services.note, services.systemClock}),
      timerHotKey({web, services.hud, services.beep, services.systemClock}),
      clock(web, services.systemClock),
      widgets({services.files, services.loop, services.processes, WidgetPreferences::file(services.folders),
               WidgetsCommandLine::beside(services.executable), writeLog,
               [&services](std::string title, std::string body) {
                   Notifications::Request request;
                   request.identifier = "widgets-set-aside";
                   request.content.title = std::move(title);
                   request.content.body = std::move(body);
                   // The gallery's callback is an ordinary function and cannot await, so the task
                   // is handed to `spawn` and the gallery goes on without its result.
                   morvane::spawn(services.notifications.add(std::move(request)));
               },
               [] { WidgetHostBus::activate(WidgetHostBus::kReconfigure, std::nullopt, false); }}),
      commands(web, updates, widgetEntries(), commandNatives()),
      music(services.players),
      floatingTimer({services.floatingPanel, services.defaults, web, music, clock.now(),
                     [this] { delegate.showMainWindow(); }, services.systemClock, &services.pictures}),
      dock(dockServices()),
      menuBarLabel(web, clock, services.statusItem, &openWindowBridge,
                   [&services](const std::string& windowId) {
                       // "main" is the only window id acted on; any other is ignored.
                       if (windowId == "main") services.windows.showMainWindow();
                   }),
      timerControl(
          {web, services.systemClock, services.statusItem, *services.zone, services.locale,
           [this](const std::string& url) { delegate.open({url}); },
           [this] { return widgets.offered() ? std::vector<MenuItem>{widgets.menuItem()} : std::vector<MenuItem>{}; }}),
      panel({web, services.panelWindow, services.windows, services.beep, services.defaults, services.loginItem, clock,
             *services.zone, services.locale, panelServices()}),
      shield({web, services.defaults, *services.desktopApplications, services.scripts, services.shieldNote, clock.now(),
              services.systemClock}),
      settings(settingsServices()),
      desktopSearch(desktopSearchServices()),
      doNotDisturbFocus(services.doNotDisturb, services.defaults, studyFocus) {
    // From here on all members exist, so these callbacks may reach any of them. What needs the
    // finished set, such as the menu bar with its live handlers, is therefore made in the body and
    // not in the list above.
    services.windows.setBecameActive([this] { delegate.didBecomeActive(); });
    welcome.decide(services.launchedBefore);
    // What to leave out is settled once, from the gallery and session as they are now. A later
    // `refresh` takes no new list, so it cannot bring back an item dropped here.
    menus.emplace(services.gtk, menuBar({!widgets.offered(), !startingSession().wayland}),
                  GtkMenus::Handlers{[this](const std::string& action) { commands.activate(action); },
                                     [this](const std::string& action) { return commands.enabled(action); },
                                     [this](const std::string& action) { return commands.title(action); }});
    // `menus` is emplaced just above, so a change announced during or after this registration
    // finds a menu bar to refresh.
    commands.observe([this] {
        if (menus) menus->refresh();
    });
    // This listener serves the status item's menu, whose widgets entry `timerControl` fetches
    // through the lambda given to it above. The menu bar's titles come by the other route,
    // `widgetEntries`.
    widgets.observe([this] { timerControl.refresh(); });
    // Also when a terminal's talvor-widgets, or a second planner's menu, added or removed one.
    widgetsWatch.emplace(WidgetPreferences::file(services.folders), [this] { widgets.refresh(); });
    // The status item belongs to the services and knows nothing of the panel; this callback is its
    // link to it.
    services.statusItem.setOpenPanel([this] { panel.open(); });
    intents.offer(services.appActions);
    doNotDisturbFocus.offer(services.appActions);

    // Where no status item shows, the first close says that the program keeps running.
    services.windows.setClosedByStudent(
        [this] { notificationFeatures.keepRunning.windowClosed(this->services.statusItem.shown()); });
}

// Called while `delegate` is being constructed, when later members such as `timerHotKey`, `shield`
// and `menus` do not exist yet. Each step therefore has to stay a lambda that the delegate runs
// after construction; doing work directly in this table would touch unbuilt members. The
// designated initialisers must also keep the order in which `Launch` declares its fields, or the
// code does not compile.
AppDelegate::Launch ProgramFeatures::launchSteps() {
    return {
        .activation = &services.activation,
        // The main window's furniture comes once the page is asked for: the page comes first.
        .pageRequested = [this] { services.windows.pageRequested(); },
        .takeNotificationResponses = [this] { notificationFeatures.takeResponses(web); },
        .registerNotificationActions =
            [this] {
                // The actions are registered before the Wayland task starts, since its notice also
                // works through the notifications service. On other sessions the task is not
                // spawned, so nothing here calls the notice's `started`.
                notificationFeatures.registerActions();
                if (startingSession().wayland)
                    morvane::spawn(tellWhatWaylandTakes(services.portalHotKeys, waylandNotice));
            },
        .setWindowIcons = [logos = services.resources] { setProgramIcon(logos, kApplicationId); },
        .showStatusItem = [this] { services.statusItem.appear(); },
        .showDockTile = [this] { services.dockTile.appear(); },
        // The widgets' host with their ticks' folder.
        .prepareWidgetTicks =
            [this] {
                // The ticks' folder is prepared before the host starts, so a running host does not
                // get ahead of it.
                snapshotFeatures.prepareTicks();
                services.startWidgetHost();
            },
        .registerHotKeys =
            [this] {
                // Quick add is installed first: the selection key set up next ends in
                // `quickAdd.show`, handing over the selected text, its attachments, the program to
                // return to and a hint.
                quickAdd.install();
                SelectionQuickAdd::install(
                    services.hotKeys,
                    {services.selection, services.pasteboard, services.keyboard, *services.desktopApplications,
                     services.scripts, [] { return anyWindowActive(); },
                     [this] { return siteURL(services.defaults, services.properties); },
                     [this](const std::string& text, std::vector<PendingAttachment> attachments,
                            std::optional<RunningApplication> returnTo, std::optional<QuickAddHint> hint) {
                         // The `false` is the `existing` argument, as the lambda in `withQuickAdd`
                         // names it. Attachments and `returnTo` are taken by value and moved on,
                         // so nothing refers to the caller's copies.
                         quickAdd.show(text, std::move(attachments), false, std::move(returnTo), hint);
                     },
                     [this](
                         const RunningApplication& front) -> std::optional<SelectionQuickAdd::Services::ReportedTab> {
                         // The tab is looked up by the front program's process id, so it is the
                         // one the browser's extension reported for that very process. An empty
                         // answer tells quick add that no tab was reported.
                         const std::optional<BrowserTabs::Tab> tab = browserTabs.frontTab(front.processId);
                         if (!tab) return std::nullopt;
                         return SelectionQuickAdd::Services::ReportedTab{tab->address, tab->title};
                     }});
                // `RunningLate` is given `timerHotKey` by the call below, so the timer's own keys
                // are installed before it.
                timerHotKey.install(services.hotKeys);
                RunningLate::install(services.hotKeys, {web, services.defaults, timerHotKey});
            },
        .installIdleWatcher = [this] { idle.install(); },
        .installShield = [this] { shield.install(); },
        // The desktop here has no Services menu to hold an entry.
        .registerServices = [] {},
        .clearOldInbox =
            [this] {
                Inbound::clearOldInbox(services.files, services.folders.support / "Inbox", services.systemClock.now(),
                                       writeLog);
            },
        .startUpdates =
            [this] {
                // Starting the updater can change whether it can check, which decides if the
                // `whenUpdaterCanCheck` items are enabled, so the menu asks again straight after.
                updates.start();
                if (menus) menus->refresh();
            },
        // The clock is made with the program and ticks from then on.
        .startClock = [] {},
        .iconInstalled = [] { rescanIconTheme(); },
        .returnFreedMemory = returnFreedMemoryWhenIdle,
    };
}

// Called before `web` is constructed, so the page is reached only inside the lambdas. `evaluate`
// returns nothing to its caller, while `call` hands back the task from `askIfReady`.
StudyFocus::Page ProgramFeatures::studyFocusPage() {
    return {
        .waitUntilReady = [this](double seconds) { return web.waitUntilReady(seconds); },
        .call = [this](std::string body) { return web.askIfReady(std::move(body), {}, WebController::Needs::anyPage); },
        .evaluate = [this](const std::string& script) { web.callIfReady(script); },
        .startNextSession = [this] { return startNextSession(); },
    };
}

// These go to `commands`, which is made before `floatingTimer`; the toggle works because the
// member is looked up when the item is chosen.
PlannerCommands::Natives ProgramFeatures::commandNatives() {
    return {
        .about = [this] { showAbout(services.mainWindowOfView(), TALVOR_VERSION); },
        .quit =
            [this] {
                if (requestQuit) requestQuit();
            },
        .showMainWindow = [this] { delegate.showMainWindow(); },
        .floatingTimer = [this] { floatingTimer.toggle(); },
        .onThisDesktop = [this] { waylandNotice.showText(); },
        .log = writeLog,
    };
}

// Positions the dock between the features: it receives references to the tile, defaults, page and
// clock, and plain functions for the rest, so it needs no knowledge of the timer's or quick add's
// types. Its quick add opens with empty text and no attachments.
DockFeatures::Services ProgramFeatures::dockServices() {
    return {
        .tile = services.dockTile,
        .defaults = services.defaults,
        .web = web,
        .clock = services.systemClock,
        .showMainWindow = [this] { delegate.showMainWindow(); },
        .quickAdd = [this] { quickAdd.show("", {}, false); },
        .floatingTimerVisible = [this] { return floatingTimer.isVisible(); },
        .hideFloatingTimer = [this] { floatingTimer.hide(); },
        .showFloatingTimer = [this] { floatingTimer.show(); },
        .startNextSession = [this] { return startNextSession(); },
    };
}

// Each function passes straight through to the gallery. The `kind` view is used only within the
// call, so the caller's text need not live longer than that.
PlannerCommands::Gallery ProgramFeatures::widgetEntries() {
    return {[this](std::string_view kind) { return widgets.title(kind); },
            [this](std::string_view kind) { widgets.choose(kind); },
            [this](std::function<void()> changed) { widgets.observe(std::move(changed)); }};
}

// Built afresh for each caller. The intents get one at construction, while the desktop search asks
// for a new one with each query.
UserCalendar ProgramFeatures::userCalendar() const {
    return {services.systemClock, services.zone, services.locale};
}

// The values are matched to the fields of `Services` by position, so their order must follow its
// declaration. The last one binds a pointer to `search.spotlightIndex`, which holds because
// `search` is declared before `desktopSearch` and so is destroyed after it.
DesktopSearch::Services ProgramFeatures::desktopSearchServices() {
    return {search.searchIndex,
            services.defaults,
            [this] { delegate.showMainWindow(); },
            [this](const std::string& id) { web.openAssignment(id); },
            [this](std::string_view query) { return DueList::named(query, userCalendar()); },
            std::bind_front(&SpotlightIndex::shownDescription, &search.spotlightIndex)};
}

MenuBarPanel::Services ProgramFeatures::panelServices() {
    MenuBarPanel::Services offered{
        .applyDockPolicy = [this] { delegate.applyDockPolicy(true); },
        .toggleFloatingTimer = [this] { floatingTimer.toggle(); },
        .floatingTimerVisible = [this] { return floatingTimer.isVisible(); },
        .openSettings = [this] { morvane::spawn(openMacSettings(web, [this] { delegate.showMainWindow(); })); },
        // The updater answers in a dialog of its own: nothing else to bring forward first.
        .checkForUpdates = [this] { updates.checkForUpdates([] {}); },
        .quit =
            [this] {
                if (requestQuit) requestQuit();
            },
        // Showing the main window already brought the program forward on this desktop.
        .activate = [] {},
    };
    // Checked once the table is complete and before it is returned, so a slot left out above is
    // named in the log while `panel` is being made.
    logUnset(offered.unset());
    return offered;
}

// Adds the two quick-add routes to a table begun elsewhere and leaves its other fields as they
// were. The lambda takes the attachments by const reference, so the panel gets a copy and the
// router keeps its own.
AppDelegate::Features ProgramFeatures::withQuickAdd(AppDelegate::Features features) {
    features.quickAdd = [this](const std::string& text, const std::vector<PendingAttachment>& attachments,
                               bool existing) { quickAdd.show(text, attachments, existing); };
    features.quickAddKey = [this] { quickAdd.hotKey(); };
    return features;
}

AppDelegate::Features ProgramFeatures::withSnapshotRoutes(AppDelegate::Features features) {
    features.processTicks = [this] { snapshotFeatures.tickInbox.process(); };
    // Adding an undo only puts the assignment's id among the tick inbox's undos; it does not
    // itself run `process`, which is the separate `processTicks` route.
    features.addUndo = [this](const std::string& assignmentId) {
        snapshotFeatures.tickInbox.undos.insert(assignmentId);
    };
    features.timerToggle = [this] { StudyTimer::toggle(web, services.systemClock.now()); };
    features.timerStart = [this](std::int64_t minutes) { StudyTimer::start(web, minutes); };
    features.runningLate = [this](std::int64_t minutes) {
        // The minutes from the route are passed on unchanged, with the same three parts the
        // running-late hot keys are installed with, so both ways in share one `timerHotKey`.
        RunningLate::pushAndShow({web, services.defaults, timerHotKey}, minutes);
    };
    return features;
}

// Awaits the start and drops whatever it yields, which gives the dock and the study focus a plain
// `Task<void>`. The intents' lambda returns `StudyTimer`'s own task instead.
morvane::Task<void> ProgramFeatures::startNextSession() {
    co_await StudyTimer::startNextSession(web);
}

// Runs while the argument for `web` is being worked out, so `web` itself must not be used here.
// The consumers whose parts are named or called at once, such as `notificationFeatures`,
// `snapshotFeatures`, `search` and `intents`, have to be declared before `web`. `dock`,
// `floatingTimer` and `shield` are merely bound by reference, which is allowed before they are
// constructed as long as nothing is called on them.
WebController::Dependencies ProgramFeatures::withFeatures(WebController::Dependencies dependencies) {
    // The dock, the floating timer and the shield are made after the web host, which
    // reaches them only once snapshots arrive.
    const SnapshotFanOut fanOut{
        .dueNotifications = notificationFeatures.due,
        .calendarMirror = snapshotFeatures.appleSync,
        .sessionShortcuts = snapshotFeatures.sessionShortcuts,
        .searchIndex = search.spotlightIndex,
        .widgetFeed = snapshotFeatures.widgetFeed,
        .classReminders = notificationFeatures.classes,
        .sessionReminders = notificationFeatures.sessions,
        .goalShortcuts = intents.goalShortcuts,
        .dockBadge = dock,
        .floatingTimer = floatingTimer,
        .distractionShield = shield,
        .tickInbox = snapshotFeatures.tickInbox,
        .focusMode = studyFocus,
        .zone = services.zone,
    };
    // `fanOut` is a local and gone when this function returns, so what `connect` leaves in the
    // table may refer to the consumers but not to `fanOut`.
    fanOut.connect(dependencies.features);
    notificationFeatures.connect(dependencies.features);
    addDesktopRows(dependencies.features, pageNotifications, printing);
    // The client's two settings are read once, as the table is built, and not at each sign-in.
    dependencies.features.makeGoogleSignIn =
        GoogleOAuth::factory(services.properties.text("GoogleOAuthClientID"),
                             services.properties.text("GoogleOAuthClientSecret"), services.signInBrowser);
    // `music` is constructed after `web`, so it is captured through `this` and reached only when
    // the page sends a request. `settings`, used by the two entries below, is in the same
    // position.
    dependencies.features.music = [this](PageBridge::MusicRequest request) {
        return music.run(request.app, request.action, request.uri, request.playlist, request.shuffle);
    };
    dependencies.features.macSettings = [this](morvane::JSONObject message) {
        return settingsMessage(std::move(message));
    };
    dependencies.features.pageGone = [this] { settings.pageGone(); };
    return dependencies;
}

morvane::Task<WebView::Result> ProgramFeatures::settingsMessage(morvane::JSONObject message) {
    // Awaited apart: g++ 12 destroys a co_await inside a braced initialiser twice.
    morvane::JSONObject state = co_await settings.handle(std::move(message));
    // No failure is made here: whatever state object the settings return is sent to the page as an
    // ok result.
    co_return WebView::Result::ok(morvane::JSONValue(std::move(state)));
}

// Called while `settings` is being made, after the dock, the updates, the mirror and the browser
// tabs. The effects carry a changed setting to the feature it concerns, so the settings bridge
// needs no reference to those features.
MacSettingsBridge::Services ProgramFeatures::settingsServices() {
    MacSettingsBridge::Effects effects;
    effects.applyBadge = [this] { dock.applyBadge(); };
    effects.updateSpotlight = [this] {
        // Indexes again from the snapshot the controller already holds, so a changed search
        // setting takes effect without waiting for the page to send another.
        const auto& snapshot = web.snapshot.get();
        search.spotlightIndex.update(SnapshotFacts(snapshot, services.zone));
    };
    effects.availableShortcuts = [this] { return snapshotFeatures.sessionShortcuts.availableShortcuts(); };
    effects.rescheduleDue = [this] { notificationFeatures.due.reschedule(); };
    effects.rescheduleClasses = [this] { notificationFeatures.classes.reschedule(); };
    effects.canCheck = [this] { return updates.canCheck(); };
    effects.automaticChecks = [this] { return services.updater.automaticallyChecks(); };
    effects.setAutomaticChecks = [this](bool on) { services.updater.setAutomaticallyChecks(on); };
    // The main window's bringing forward is passed along as a function for the updater's side to
    // call. The panel's own entry passes an empty one.
    effects.checkForUpdates = [this] { updates.checkForUpdates([this] { services.windows.showMainWindow(); }); };
    effects.connectedBrowsers = [this] { return browserTabs.connectedBrowsers(); };
    // The calendar mirror: its sources and error as the page shows them.
    AppleSync& mirror = snapshotFeatures.appleSync;
    // `mirror` is a local reference, but the lambdas that capture it refer to the member inside
    // `snapshotFeatures`, so they stay valid after this function returns.
    effects.reloadSources = [&mirror] { return mirror.loadSources(); };
    effects.syncSoon = [&mirror] { mirror.syncSoon(); };
    effects.requestAccess = [&mirror](bool calendar) { return mirror.requestAccess(calendar); };
    // Turns the mirror's sources into the bridge's type, keeping only id and title. The two
    // effects below capture this converter by copy, because the local is gone by the time the page
    // asks; an empty list gives an empty list.
    const auto sources = [](const std::vector<AppleSync::Source>& list) {
        std::vector<MacSettingsBridge::Source> out;
        for (const auto& source : list) out.push_back({source.id, source.title});
        return out;
    };
    effects.calendars = [&mirror, sources] { return sources(mirror.calendars.get()); };
    effects.reminderLists = [&mirror, sources] { return sources(mirror.reminderLists.get()); };
    effects.appleError = [&mirror] { return mirror.lastError.get(); };
    // This has to come before the return, which moves `effects` away.
    logUnset(effects.unset());
    // The fields are matched by position. The menu keys are given as a function and not read now,
    // because the menu bar is built only in the constructor's body, after `settings`; each call
    // looks at the application's menu bar as it then is.
    return {services.defaults,     services.hotKeys,
            services.keyMonitor,   services.beep,
            services.applications, services.appChooser,
            kApplicationId,        [this] { return keynames::menuKeys(gtk_application_get_menubar(services.gtk)); },
            TALVOR_VERSION,        TALVOR_BUILD,
            std::move(effects),    startingSession().wayland};
}

// `pageHooks` is declared after `web` and `pageDialogs`, so the view has to arrive once those are
// constructed. `emplace` destroys any hooks already held before making new ones, so a second view
// would take the place of the first; the printer is told of the same view.
void ProgramFeatures::viewMade(LinuxWebView& view) {
    pageHooks.emplace(WEBKIT_WEB_VIEW(view.widget()), pageDialogs);
    services.printer.followPrints(WEBKIT_WEB_VIEW(view.widget()));
}

}  // namespace talvor
