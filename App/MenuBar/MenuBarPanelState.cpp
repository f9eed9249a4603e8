/*
 * Chooses the text that stands in for the panel's sections, and tracks whether the panel counts as
 * shown across changes of keyboard focus.
 */
#include "App/MenuBar/MenuBarPanelState.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kHiddenCheck{300};

}  // namespace

std::optional<std::string> MenuBarPanelState::message(const WebController& web) {
    const std::optional<PlannerSnapshot>& snapshot = web.snapshot.get();
    if (snapshot && snapshot->signedIn && !snapshot->locked) return std::nullopt;
    // A ready page with a signed-out, locked or absent snapshot asks for sign-in; before the page
    // is ready, the same snapshot gives the loading text.
    if (web.state.get().kind == LoadState::Kind::ready) return "Sign in to Talvor Planner to use the study timer here.";
    return "Talvor Planner is loading\u2026";
}

MenuBarPanelState::MenuBarPanelState(IsVisible isVisible)
    : isVisible_(std::move(isVisible)), loop_(morvane::MainLoop::current()) {}

MenuBarPanelState::~MenuBarPanelState() {
    for (const morvane::TimerId id : checks_) loop_.cancel(id);
}

void MenuBarPanelState::becameKey(WindowId window) {
    if (panelWindow_ == window && !shown_) shown_ = true;
}

void MenuBarPanelState::resignedKey(WindowId window) {
    if (panelWindow_ != window) return;
    // The check holds the window it was given, whatever the panel holds by then.
    checks_.push_back(loop_.after(kHiddenCheck, [this, window] {
        // A window still visible after 300 ms only lost the keyboard, so shown_ stays as it is.
        if (!isVisible_(window)) shown_ = false;
    }));
}

}  // namespace talvor
