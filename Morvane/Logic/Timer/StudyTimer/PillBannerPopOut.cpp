// The pill (compact control while a run goes on and the dialog is closed) and the pop-out
// window; the banner is made and dismissed by the alarm.
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {

void StudyTimer::showPill() {
    Pill next = pill_ ? *pill_ : Pill{true, running_ ? "pause" : "play"};
    next.displayed = true;
    assign(pill_, std::optional<Pill>(next), "pill");
}

void StudyTimer::hidePill() { assign(pill_, std::optional<Pill>(), "pill"); }

void StudyTimer::setPillIcon(std::string_view icon) {
    if (!pill_) return;
    Pill next = *pill_;
    next.icon = icon;
    assign(pill_, std::optional<Pill>(next), "pill");
}

void StudyTimer::pipSetLabel(std::string_view label) {
    if (!popOut_) return;
    PopOut next = *popOut_;
    next.label = label;
    assign(popOut_, std::optional<PopOut>(next), "popOut");
}

void StudyTimer::openPopOut(bool automatic) {
    if (!popOut_) {
        assign(popOut_, std::optional<PopOut>(PopOut{running_ ? "Pause" : "Start", automatic}), "popOut");
        host_.perform(StudyTimerEffects::PipOpen{automatic});
        return;
    }
    if (!automatic) host_.perform(StudyTimerEffects::PipFocus{});
}

void StudyTimer::popOutClosed() { assign(popOut_, std::optional<PopOut>(), "popOut"); }

}  // namespace morvane
