#pragma once

#include <optional>

#include "App/Features/Focus/StudyFocus.h"
#include "Platform/AppActions.h"
#include "Platform/Defaults.h"
#include "Platform/DefaultsKey.h"
#include "Platform/DoNotDisturb.h"

namespace talvor {

// The desktop's Do Not Disturb as the Focus that carries the "Set Study Focus" filter: turning
// on performs it with the switches of the preferences "focusFilterShowToday" and
// "focusFilterStartSession" (off when missing), turning off performs it with both off. Quick
// toggles come to one perform per loop turn, of the last state, and none when that state was
// the one last performed. The desktop has no place to set a Focus filter's switches: the
// program's actions set them, and a Focus that is on is performed again with them, as a
// filter edited while its Focus is on is. Main loop only.
class DoNotDisturbFocus {
public:
    // The actions, each taking true or false.
    static constexpr const char* kShowTodayAction = "study-focus-show-today";
    static constexpr const char* kStartSessionAction = "study-focus-start-session";

    DoNotDisturbFocus(DoNotDisturb& doNotDisturb, Defaults& defaults, StudyFocus& focus);
    DoNotDisturbFocus(const DoNotDisturbFocus&) = delete;
    DoNotDisturbFocus& operator=(const DoNotDisturbFocus&) = delete;

    void offer(AppActions& actions);

private:
    void changed(bool on);
    void setSwitch(const BoolKey& key, bool on);
    void schedule();
    void perform();

    Defaults& defaults_;
    StudyFocus& focus_;
    bool on_ = false;
    bool performedOn_ = false;
    bool switchesChanged_ = false;
    bool scheduled_ = false;
};

}  // namespace talvor
