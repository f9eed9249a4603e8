// The pill (compact control while a run goes on and the dialog is closed) and the pop-out
// window; the banner is made and dismissed by the alarm.
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {

void StudyTimer::showPill() {
    Pill next = views_.pill ? *views_.pill : Pill{true, run_.running ? "pause" : "play"};
    next.displayed = true;
    assign(views_.pill, std::optional<Pill>(next), "pill");
}

void StudyTimer::hidePill() {
    assign(views_.pill, std::optional<Pill>(), "pill");
}

void StudyTimer::setPillIcon(std::string_view icon) {
    if (!views_.pill) return;
    Pill next = *views_.pill;
    next.icon = icon;
    assign(views_.pill, std::optional<Pill>(next), "pill");
}

void StudyTimer::pipSetLabel(std::string_view label) {
    if (!views_.popOut) return;
    PopOut next = *views_.popOut;
    next.label = label;
    assign(views_.popOut, std::optional<PopOut>(next), "popOut");
}

void StudyTimer::openPopOut(bool automatic) {
    if (!views_.popOut) {
        assign(views_.popOut, std::optional<PopOut>(PopOut{run_.running ? "Pause" : "Start", automatic}), "popOut");
        host_.perform(StudyTimerEffects::PipOpen{automatic});
        return;
    }
    if (!automatic) host_.perform(StudyTimerEffects::PipFocus{});
}

void StudyTimer::popOutClosed() {
    assign(views_.popOut, std::optional<PopOut>(), "popOut");
}

}  // namespace morvane
