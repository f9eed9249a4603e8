#pragma once

// TimerCommands/: the timer hot key with its on-screen display (this header), running late
// (RunningLate) and the Study Timer control in the status item's menu (TimerControlMenu).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Services/HotKeyTable.h"
#include "App/Timer/StudyTimer.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/HUDPanel.h"
#include "Platform/HotKeys.h"
#include "Platform/SystemBeep.h"

namespace talvor {

// The timer hot key (Super+Alt+T from any application: start, pause, resume, or stop the
// alarm) and the on-screen display that says what it did. A show replaces what the display
// showed, opaque at once; 1.4 s after the last show it fades out over 0.3 s and leaves the
// screen only if no show came during the fade. Main loop only.
class TimerHotKey {
public:
    struct Services {
        WebController& web;
        HUDPanel& panel;
        SystemBeep& beep;
        const Clock& clock;  // the wall clock
    };

    static constexpr const char* kName = hotKeyTable::timerToggle.name;
    static inline const KeyCombination kKeys = hotKeyTable::timerToggle.keys();

    explicit TimerHotKey(Services services);
    ~TimerHotKey();
    TimerHotKey(const TimerHotKey&) = delete;
    TimerHotKey& operator=(const TimerHotKey&) = delete;

    void install(HotKeys& keys);
    // What a display says when a press waited the page's while and the page never came.
    static constexpr const char* kUnreachableIcon = "exclamationmark.triangle.fill";
    static constexpr const char* kUnreachableTitle = "Can\u2019t reach Planner";
    static constexpr const char* kUnreachableDetail = "The timer is as it was. Try again once it\u2019s back.";
    // What the display says from the press until the page comes or the wait runs out.
    static constexpr const char* kWaitingIcon = "hourglass";
    static constexpr const char* kWaitingTitle = "Waiting for Planner\u2026";

    // What a release of the key does: toggle, then show the outcome, or beep when there is none.
    // A page offline or loading is waited for first, the display saying so meanwhile; one press
    // waits however often the key comes meanwhile, and a page that never comes is said.
    void keyReleased();
    void show(const std::string& icon, const std::string& title, const std::optional<std::string>& detail);
    [[nodiscard]] SystemBeep& beep() { return services_.beep; }

    // The display's content: the detail only when it has text, the indigo of the appearance.
    [[nodiscard]] static TimerHUDView view(const std::string& icon, const std::string& title,
                                           const std::optional<std::string>& detail, bool dark);
    // Centred on the work area, its bottom 120 points above the area's.
    [[nodiscard]] static HUDPanel::Rect frame(const HUDPanel::Rect& workArea, HUDPanel::Size size);

private:
    morvane::Task<void> toggleOnceReady(std::weak_ptr<int> alive);
    void toggle();
    void display(const TimerHUDView& view, bool held);
    void hide();
    void fadeStep();
    void stopFade();

    Services services_;
    morvane::MainLoop& loop_;
    std::optional<morvane::TimerId> hideWork_;
    std::optional<morvane::TimerId> fade_;
    morvane::MainLoop::Duration fadeStart_{0};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for a press waiting for the page
    bool waiting_ = false;
    bool held_ = false;  // shown with no hide pending: the press waits
};

}  // namespace talvor
