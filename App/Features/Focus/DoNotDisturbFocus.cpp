#include "App/Features/Focus/DoNotDisturbFocus.h"

#include <utility>
#include <variant>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

namespace {

constexpr const char* kShowToday = "focusFilterShowToday";
constexpr const char* kStartSession = "focusFilterStartSession";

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
    const std::pair<const char*, const char*> switches[] = {{kShowTodayAction, kShowToday},
                                                            {kStartSessionAction, kStartSession}};
    for (const auto& [action, key] : switches)
        actions.add(action, AppActions::Parameter::boolean, [this, key](AppActions::Value value) {
            if (const bool* on = std::get_if<bool>(&value)) setSwitch(key, *on);
        });
}

void DoNotDisturbFocus::changed(bool on) {
    on_ = on;
    schedule();
}

void DoNotDisturbFocus::setSwitch(const char* key, bool on) {
    defaults_.set(key, on);
    switchesChanged_ = true;
    schedule();
}

void DoNotDisturbFocus::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    morvane::MainLoop::current().post([this] { perform(); });
}

void DoNotDisturbFocus::perform() {
    scheduled_ = false;
    // New switches matter only to a Focus that is on and stays on.
    const bool again = std::exchange(switchesChanged_, false) && on_ && performedOn_;
    if (on_ == performedOn_ && !again) return;
    performedOn_ = on_;
    const StudyFocusFilter filter = on_ ? StudyFocusFilter{defaults_.boolValue(kShowToday).value_or(false),
                                                           defaults_.boolValue(kStartSession).value_or(false)}
                                        : StudyFocusFilter{};
    morvane::spawn(performed(filter, focus_));
}

}  // namespace talvor
