#pragma once

// The program's features over its services: the web controller, the one door to the page, with
// the snapshot's consumers it hands every snapshot to; the main window, the notifications, quick
// add, the timer's hot keys and panels, the menus and their widget gallery, the status item's
// label and panel, the dock, the settings page's side and the desktop's search; and the
// delegate that launches them.

#include <functional>
#include <optional>
#include <string>

#include "App/AppDelegate.h"
#include "App/Features/Dock/DockFeatures.h"
#include "App/Features/FloatingTimer/FloatingTimer.h"
#include "App/Features/FloatingTimer/StudyMusic.h"
#include "App/Features/Focus/DoNotDisturbFocus.h"
#include "App/Features/Focus/StudyFocus.h"
#include "App/Features/FocusGuard/BrowserTabs.h"
#include "App/Features/FocusGuard/DistractionShield.h"
#include "App/Features/FocusGuard/IdleWatcher.h"
#include "App/Features/Intents/IntentFeatures.h"
#include "App/Features/Mirrors/SnapshotFeatures.h"
#include "App/Features/Notifications/NotificationFeatures.h"
#include "App/Features/Notifications/WaylandNotice.h"
#include "App/Features/QuickAdd/QuickAddPanel.h"
#include "App/Features/Search/DesktopSearch.h"
#include "App/Features/Search/SearchFeatures.h"
#include "App/Features/Settings/MacSettingsBridge.h"
#include "App/Features/TimerCommands/TimerControlMenu.h"
#include "App/Features/TimerCommands/TimerHotKey.h"
#include "App/Features/Widgets/WidgetGallery.h"
#include "App/MenuBar/MenuBarClock.h"
#include "App/MenuBar/MenuBarLabel.h"
#include "App/MenuBar/MenuBarPanel.h"
#include "App/OpenWindowBridge.h"
#include "App/PlannerCommands.h"
#include "App/Program/ProgramServices.h"
#include "App/Updates.h"
#include "App/Web/PageDialogs.h"
#include "App/Web/PageNotifications.h"
#include "App/Web/Printing.h"
#include "App/Web/WebController.h"
#include "App/Window/MainWindow.h"
#include "App/Window/Welcome.h"
#include "Platform/Linux/GioFileWatch.h"
#include "Platform/Linux/GtkMenus.h"
#include "Platform/Linux/WebKitPageHooks.h"

namespace talvor {

// Made once the services are, and gone before them.
struct ProgramFeatures {
    explicit ProgramFeatures(ProgramServices& services);

    // What the program installs at launch, in the delegate's order.
    AppDelegate::Launch launchSteps();
    // What the constructor hands the features made in it, each its own part.
    StudyFocus::Page studyFocusPage();
    PlannerCommands::Natives commandNatives();
    // The widget gallery's entries in the program's menus.
    PlannerCommands::Gallery widgetEntries();
    DockFeatures::Services dockServices();
    DesktopSearch::Services desktopSearchServices();
    // The student's clock, the program's zone and locale, as the intents read them.
    UserCalendar userCalendar() const;
    // The menu-bar panel's services; those other parts of the program will provide say, until
    // then, what they were asked.
    MenuBarPanel::Services panelServices();
    // The router's "add" and opened files bring up the quick-add panel.
    AppDelegate::Features withQuickAdd(AppDelegate::Features features);
    // The router's widget ticks and undos, timer commands and running late.
    AppDelegate::Features withSnapshotRoutes(AppDelegate::Features features);
    morvane::Task<void> startNextSession();
    // The snapshot's consumers in their order; the reminders ask the exam question; the page's
    // own notifications, its printing and Google sign-in answer its bridge messages.
    WebController::Dependencies withFeatures(WebController::Dependencies dependencies);
    morvane::Task<WebView::Result> settingsMessage(morvane::JSONObject message);
    MacSettingsBridge::Services settingsServices();
    // The page's hooks follow the one web view once the host made it.
    void viewMade(LinuxWebView& view);

    ProgramServices& services;
    NotificationFeatures notificationFeatures;
    WaylandNotice waylandNotice;
    // What the page asks of the desktop through its bridge.
    PageNotifications pageNotifications;
    Printing printing;
    // The widgets, the session scripts, the calendar mirror, the search index and the Focus
    // mode: among the web host's consumers, so made before it; they reach it only later.
    SnapshotFeatures snapshotFeatures;
    SearchFeatures search;
    StudyFocus studyFocus;
    // The intents: the goal phrases follow the snapshot; the actions are the desktop's way in.
    IntentFeatures intents;
    WebController web;
    Welcome welcome;
    MainWindow mainWindow;
    QuickAddPanel quickAdd;
    AppDelegate delegate;
    // What the page asks of the desktop beyond its bridge.
    PageDialogs pageDialogs;
    std::optional<WebKitPageHooks> pageHooks;
    Updates updates;
    IdleWatcher idle;
    // The timer's hot keys and display, running late, and the one-second clock.
    TimerHotKey timerHotKey;
    MenuBarClock clock;
    // The widgets to add or remove, in the menu bar and the status item's menu, and the watch on
    // talvor-widgets' preferences that keeps them as the desktop is.
    WidgetGallery widgets;
    std::optional<GioFileWatch> widgetsWatch;
    // The menu bar; its Quit asks the program to quit as the desktop does.
    PlannerCommands commands;
    std::optional<GtkMenus> menus;
    StudyMusic music;
    FloatingTimer floatingTimer;
    DockFeatures dock;
    // The menu-bar extra: the status item's label, and the panel its menu opens.
    OpenWindowBridge openWindowBridge;
    MenuBarLabel menuBarLabel;
    // The Study Timer control above the panel's entry in the item's menu.
    TimerControlMenu timerControl;
    MenuBarPanel panel;
    std::function<void()> requestQuit;
    // The distraction shield: other programs' windows under X11; the browsers' tabs through
    // the extension, which reaches `browserTabs` over the session bus.
    DistractionShield shield;
    BrowserTabs browserTabs{shield};
    // The settings page's side of the program.
    MacSettingsBridge settings;
    // The desktop's search over the search index.
    DesktopSearch desktopSearch;
    DoNotDisturbFocus doNotDisturbFocus;
};

}  // namespace talvor
