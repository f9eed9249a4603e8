#pragma once

#include <string>
#include <vector>

#include "App/DesktopSetup.h"
#include "App/Inbound.h"
#include "App/Services/AppProperties.h"
#include "App/Services/PendingAttachment.h"
#include "App/Web/WebController.h"
#include "Platform/Activation.h"
#include "Platform/Application.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's answers to the desktop's application events. A plain launch shows the main
// window; one made to open links or files, or by the session bus for a search or an action,
// stays in the background until something it opens shows a window. Either way the page comes
// before anything it does not need: the web view is made and the site asked for once the main
// window's loading screen has its first frame (at once in the background), and the other
// launch steps run in their order a turn of the loop later, the desktop's set-up last. Opened
// URLs and files are each logged as one line, the malformed, the unreadable and the foreign
// ones as ignored, a share's link by its route, length and kinds alone (never the student's text
// or link); the URL router will take the rest. A later launch with nothing to open
// brings the main window forward.
class AppDelegate final : public ApplicationHandler {
public:
    struct Services {
        Windows& windows;
        WebController& web;
        Files& files;
        Processes& processes;
        Defaults& defaults;
        const AppProperties& properties;
        Log log;
    };
    // What the URL router hands on, from the features that answer it; one left empty logs
    // what it was asked.
    using Features = Inbound::Routes;

    // The launch steps of the features, in the order they run; one left empty logs that it is
    // not built yet.
    struct Launch {
        // Whether the program shows in the task bar, and bringing it forward.
        Activation* activation;
        // Once the page is asked for, before the window shows (nothing when left empty).
        std::function<void()> pageRequested;
        // With the window: an answer to a notification is never dropped for want of a taker.
        std::function<void()> takeNotificationResponses;
        std::function<void()> registerNotificationActions;
        // Once the page has loaded or failed, the rest: the windows' icon (nothing when left
        // empty), the menu-bar extra, then the dock's badge and menu.
        std::function<void()> setWindowIcons;
        std::function<void()> showStatusItem;
        std::function<void()> showDockTile;
        std::function<void()> prepareWidgetTicks;
        // The four hot keys, before the rest, a turn after the request: quick add, add
        // highlighted text, the timer, running late.
        std::function<void()> registerHotKeys;
        std::function<void()> installIdleWatcher;
        std::function<void()> installShield;
        std::function<void()> registerServices;
        std::function<void()> clearOldInbox;
        std::function<void()> startUpdates;
        // The widgets' ticks follow it (Features::processTicks).
        std::function<void()> startClock;
        // The desktop's set-up wrote the program's icon where the icon theme looks: the theme
        // takes it now, not at some later lookup. Nothing when left empty.
        std::function<void()> iconInstalled;
        // Last, after the rest: the memory the launch freed, which the allocator would keep,
        // goes back to the system. Nothing when left empty.
        std::function<void()> returnFreedMemory;
    };

    // A launch is the default one unless its user info holds false under this key.
    static constexpr const char* kDefaultLaunchKey = "defaultLaunch";
    [[nodiscard]] static bool isDefaultLaunch(const std::optional<morvane::JSONObject>& userInfo);

    AppDelegate(Services services, DesktopSetup::Places desktop, Features features = {}, Launch launch = {});

    void didFinishLaunching(const std::optional<morvane::JSONObject>& userInfo) override;
    void open(const std::vector<Item>& items) override;
    void reopen() override;
    // One of the program's windows took the focus while none had it: the page learns the
    // notification permission anew.
    void didBecomeActive();

    // Shows the main window, which ends a launch made for a link.
    void showMainWindow();
    void closeMainWindow();
    [[nodiscard]] bool launchedForLink() const { return launchedForLink_; }
    // Off the task bar only when "showInDock" holds false (or 0); a program in the task bar is
    // brought forward when `activate` asks it.
    void applyDockPolicy(bool activate);

private:
    Inbound::Hooks inboundHooks(Features features);
    morvane::Task<void> launch(bool defaultLaunch);
    // The main window's first frame, or a second without one.
    morvane::Task<void> mainWindowDrawn();

    Services services_;
    DesktopSetup::Places desktop_;
    Launch launch_;
    std::function<void()> processTicks_;
    bool launchedForLink_ = false;
    Inbound inbound_;
};

}  // namespace talvor
