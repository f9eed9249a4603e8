#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/MenuBar/LengthPicker.h"
#include "App/MenuBar/MenuBarClock.h"
#include "App/MenuBar/MenuBarPanelState.h"
#include "App/MenuBar/TimerDial.h"
#include "App/MenuBar/UpNext.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Defaults.h"
#include "Platform/LoginItem.h"
#include "Platform/MenuBarWindow.h"
#include "Platform/SystemBeep.h"
#include "Platform/Windows.h"

namespace talvor {

// The menu-bar panel: draws the timer section, Up Next and the footer into its window from the
// web controller's state and snapshot, and turns what the student does there into page calls
// and the shell's services. Redrawn on each snapshot, each state change and each tick of the
// clock; the dial alone redraws as often as it counts. Main loop only.
class MenuBarPanel {
public:
    // Services of other parts of the program, reached through here.
    struct Services {
        std::function<void()> applyDockPolicy;  // with activation
        std::function<void()> toggleFloatingTimer;
        std::function<bool()> floatingTimerVisible;
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        std::function<void()> activate;  // brings the program to the front

        // The names of those left empty: a program leaves none.
        [[nodiscard]] std::vector<std::string> unset() const;
    };
    struct Dependencies {
        WebController& web;
        MenuBarWindow& window;
        Windows& windows;
        SystemBeep& beep;
        Defaults& defaults;
        LoginItem& loginItem;
        MenuBarClock& clock;
        const icu::TimeZone& zone;
        const icu::Locale& locale;
        Services services;
    };

    explicit MenuBarPanel(Dependencies dependencies);
    ~MenuBarPanel();
    MenuBarPanel(const MenuBarPanel&) = delete;
    MenuBarPanel& operator=(const MenuBarPanel&) = delete;

    // The status item's menu: the panel opens under the top bar.
    void open();

    // What the window shows now.
    [[nodiscard]] MenuBarPanelView view();
    [[nodiscard]] const MenuBarPanelState& state() const { return state_; }
    [[nodiscard]] bool launchAtLogin() const { return launchAtLogin_; }

private:
    void redraw();
    void redrawDial();
    void scheduleDial();
    // The panel window is shown: a closed one is drawn when it opens.
    [[nodiscard]] bool onScreen() const;
    // Up Next's next frame while a fade runs on screen.
    void scheduleFade();
    MenuBarPanelActions actions();
    MenuBarWindow::Events events();
    [[nodiscard]] const PlannerSnapshot* usableSnapshot() const;
    [[nodiscard]] bool dark() const;
    void press(std::size_t index);

    WebController& web_;
    MenuBarWindow& window_;
    SystemBeep& beep_;
    Defaults& defaults_;
    LoginItem& loginItem_;
    MenuBarClock& clock_;
    const icu::TimeZone& zone_;
    const icu::Locale& locale_;
    Services services_;
    morvane::MainLoop& loop_;
    MenuBarPanelState state_;
    Windows& windows_;
    LengthPicker lengths_;
    UpNext upNext_;
    DialFlash flash_;
    bool launchAtLogin_;
    std::optional<bool> showInDock_;
    // The buttons of the last drawing, by index, so that a press acts on what was shown.
    std::vector<std::function<void()>> buttons_;
    std::optional<morvane::TimerId> dialTimer_, fadeTimer_;
    // The last drawing without its dial.
    std::optional<MenuBarPanelView> drawn_;
    MenuBarPanelView::Fades drawnFades_;
};

// Each service is a function of the same size: a new one must join `Services::unset`.
static_assert(sizeof(MenuBarPanel::Services) == 7 * sizeof(std::function<void()>));

}  // namespace talvor
