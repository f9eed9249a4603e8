/*
 * Each report of the switch stores the state and posts at most one task per loop turn; that task
 * compares the state with the last one performed and spawns the filter with the preferences read
 * at that moment.
 */
#include "App/Features/Mirrors/DoNotDisturbFocus.h"

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

namespace {

// The filter is held by the task itself: it runs on a later turn.
morvane::Task<void> performed(StudyFocusFilter filter, StudyFocus& focus) {
    co_await filter.perform(focus);
}

}  // namespace

DoNotDisturbFocus::DoNotDisturbFocus(DoNotDisturb& doNotDisturb, const Defaults& defaults, StudyFocus& focus)
    : defaults_(defaults), focus_(focus) {
    doNotDisturb.observe([this](bool on) { changed(on); });
}

void DoNotDisturbFocus::changed(bool on) {
    on_ = on;
    if (scheduled_) return;
    scheduled_ = true;
    morvane::MainLoop::current().post([this] { perform(); });
}

void DoNotDisturbFocus::perform() {
    // Cleared before the early return below, or a later change would find it still set and never
    // post again.
    scheduled_ = false;
    if (on_ == performedOn_) return;
    performedOn_ = on_;
    const StudyFocusFilter filter =
        on_ ? StudyFocusFilter{defaults_.boolValue("focusFilterShowToday").value_or(false),
                               defaults_.boolValue("focusFilterStartSession").value_or(false)}
            : StudyFocusFilter{};
    morvane::spawn(performed(filter, focus_));
}

}  // namespace talvor
