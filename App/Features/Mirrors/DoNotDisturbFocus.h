#pragma once

#include <optional>

#include "App/Features/Mirrors/StudyFocus.h"
#include "Platform/Defaults.h"
#include "Platform/DoNotDisturb.h"

namespace talvor {

// The desktop's Do Not Disturb as the Focus that carries the "Set Study Focus" filter: turning
// on performs it with the switches of the preferences "focusFilterShowToday" and
// "focusFilterStartSession" (off when missing), turning off performs it with both off. Quick
// toggles come to one perform per loop turn, of the last state, and none when that state was
// the one last performed. Main loop only.
class DoNotDisturbFocus {
public:
    DoNotDisturbFocus(DoNotDisturb& doNotDisturb, const Defaults& defaults, StudyFocus& focus);
    DoNotDisturbFocus(const DoNotDisturbFocus&) = delete;
    DoNotDisturbFocus& operator=(const DoNotDisturbFocus&) = delete;

private:
    void changed(bool on);
    void perform();

    const Defaults& defaults_;
    StudyFocus& focus_;
    bool on_ = false;
    bool performedOn_ = false;
    bool scheduled_ = false;
};

}  // namespace talvor
