/*
 * Turns one planner snapshot into the values the timer section draws, and turns button presses
 * into script calls on the web page. Both make and pressMain look at ringing before the state, so
 * the main button's label and what its press sends agree as long as both get the same timer. Only
 * pressMain reports back, with whether the panel should close.
 */
#include "App/MenuBar/TimerSection.h"

#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "App/Timer/TimerScripts.h"
#include "App/Web/WebController.h"
#include "Platform/Palette.h"

namespace talvor::TimerSection {

namespace {

bool is(const decoding::Text& text, std::string_view word) {
    return std::string_view(text) == word;
}

}  // namespace

View make(const PlannerSnapshot& snapshot, bool dark, bool showCustom) {
    const PlannerSnapshot::Timer& timer = snapshot.timer;
    View view;
    const bool isBreak = is(timer.kind, "break");
    view.tint = isBreak ? palette::greenFor(dark) : palette::indigoFor(dark);
    view.displayState = timer.ringing ? "ringing" : std::string(timer.state);
    if (!timer.sessionTitle.empty()) view.title = timer.sessionTitle;
    view.classPicker = !snapshot.classes.empty();
    // A class id that no longer resolves to a name hides the picker, even when there are choices
    // to offer.
    view.assignmentPicker = !timer.asgnChoices.empty() && snapshot.className(timer.classId).has_value();
    // Lengths can be picked only before a run: "ready" with no alarm. A paused timer gets neither
    // control, whatever showCustom says.
    view.lengths = is(timer.state, "ready") && !timer.ringing;
    view.customLength = view.lengths && showCustom;
    if (timer.ringing && timer.canMore)
        view.more = Button{"+5 min", "", Button::Key::none, "Five more minutes on the same class and assignment"};
    if (!is(timer.state, "ready")) {
        view.end = Button{"End", "", Button::Key::none, "Stop now and count the minutes studied"};
        view.discard = Button{"Discard", "trash", Button::Key::none,
                              "Discard without counting anything (Undo is in the Planner window)"};
    }
    // Ringing outranks the state, so a timer that rings while "running" offers Stop Alarm on
    // Escape and not Pause on Return.
    if (timer.ringing) {
        view.main = Button{"Stop Alarm", "bell.slash.fill", Button::Key::escape, ""};
    } else if (is(timer.state, "running")) {
        view.main = Button{"Pause", "pause.fill", Button::Key::returnKey, ""};
    } else if (is(timer.state, "paused")) {
        view.main = Button{"Resume", "play.fill", Button::Key::returnKey, ""};
    } else {
        view.main = Button{"Start", "play.fill", Button::Key::returnKey, ""};
    }
    return view;
}

bool pressMain(WebController& web, const PlannerSnapshot::Timer& timer, const Defaults& defaults,
               bool floatingTimerVisible) {
    if (timer.ringing) {
        web.callIfReady(TimerScripts::kStopAlarm);
        return false;
    }
    const bool starts = is(timer.state, "ready");
    web.callIfReady(TimerScripts::kToggle);
    // Only a press from "ready" can close the panel. With the floating timer visible, "ready"
    // gives true, while "paused" gives false because Resume starts no new run.
    return starts && (MacSettings::floatingTimerAutoShow(defaults) || ShellDefaults::floatingTimerOpen(defaults) ||
                      floatingTimerVisible);
}

void pressMore(WebController& web) {
    web.callIfReady(TimerScripts::kMore);
}

void pressEnd(WebController& web) {
    web.callIfReady(TimerScripts::kEnd);
}

void pressDiscard(WebController& web) {
    web.callIfReady(TimerScripts::kDiscard);
}

}  // namespace talvor::TimerSection
