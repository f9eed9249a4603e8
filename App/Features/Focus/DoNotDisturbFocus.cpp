/*
 * Turns Do Not Disturb changes and the two switch actions into runs of the filter on StudyFocus.
 * Both only record state and call `schedule`, which posts a single `perform` to the main loop;
 * that one compares the recorded state with the last one performed. The observer, the actions and
 * the posted call hold `this`, so the object has to outlive them.
 */
#include "App/Features/Focus/DoNotDisturbFocus.h"

#include <utility>
#include <variant>

#include "App/Services/ShellDefaults.h"
#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

namespace {

// The filter is held by the task itself: it runs on a later turn.
morvane::Task<void> performed(StudyFocusFilter filter, StudyFocus& focus) {
    co_await filter.perform(focus);
}

}  // namespace

DoNotDisturbFocus::DoNotDisturbFocus(DoNotDisturb& doNotDisturb, Defaults& defaults, StudyFocus& focus)
    : defaults_(defaults), focus_(focus) {
    doNotDisturb.observe([this](bool on) { changed(on); });
}

void DoNotDisturbFocus::offer(AppActions& actions) {
    const std::pair<const char*, const BoolKey*> switches[] = {
        {kShowTodayAction, &ShellDefaults::focusFilterShowToday},
        {kStartSessionAction, &ShellDefaults::focusFilterStartSession}};
    // The lambda copies the key's pointer, so it does not depend on this local array.
    for (const auto& [action, key] : switches)
        actions.add(action, AppActions::Parameter::boolean, [this, key](AppActions::Value value) {
            if (const bool* on = std::get_if<bool>(&value)) setSwitch(*key, *on);
        });
}

void DoNotDisturbFocus::changed(bool on) {
    on_ = on;
    schedule();
}

void DoNotDisturbFocus::setSwitch(const BoolKey& key, bool on) {
    key.set(defaults_, on);
    switchesChanged_ = true;
    schedule();
}

void DoNotDisturbFocus::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    morvane::MainLoop::current().post([this] { perform(); });
}

void DoNotDisturbFocus::perform() {
    // Cleared first, so that a change arriving later posts a new run.
    scheduled_ = false;
    // New switches matter only to a Focus that is on and stays on.
    const bool again = std::exchange(switchesChanged_, false) && on_ && performedOn_;
    // A switch set while off stops here with its flag spent, but its stored value is read at the
    // next turn-on.
    if (on_ == performedOn_ && !again) return;
    performedOn_ = on_;
    const StudyFocusFilter filter = on_ ? StudyFocusFilter{ShellDefaults::focusFilterShowToday(defaults_),
                                                           ShellDefaults::focusFilterStartSession(defaults_)}
                                        : StudyFocusFilter{};
    morvane::spawn(performed(filter, focus_));
}

}  // namespace talvor
