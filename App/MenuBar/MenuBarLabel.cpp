/*
 * Turns the snapshot and the clock's time into a symbol and a text, and passes each to the status
 * item only when it differs from the one last sent.
 */
#include "App/MenuBar/MenuBarLabel.h"

#include <vector>

#include "App/Timer/StudyTimer.h"
#include "Morvane/JSON/Character.h"

namespace talvor {

namespace {

constexpr std::size_t kLongName = 15;
constexpr std::size_t kKeptOfLongName = 13;

// Cuts by whole characters, not bytes, so a multibyte letter is never split. A name of 14
// characters comes back whole; one of 15 keeps 13 and gains the ellipsis.
std::string shortName(const std::string& name) {
    const std::vector<std::string_view> characters = morvane::Character::characters(name);
    if (characters.size() < kLongName) return name;
    std::string kept;
    for (std::size_t i = 0; i < kKeptOfLongName; ++i) kept += characters[i];
    return kept + "\u2026";
}

}  // namespace

MenuBarLabelView MenuBarLabelView::make(const std::optional<PlannerSnapshot>& snapshot, PlannerSnapshot::Instant now) {
    const bool signedIn = snapshot && snapshot->signedIn;
    if (signedIn && snapshot->timer.ringing) return {"alarm.fill", "Time\u2019s up"};
    // signedIn implies a snapshot, so testing it first guards each dereference here. The order of
    // the tests matters: ringing outranks the countdown, which outranks the due count.
    if (signedIn && std::string_view(snapshot->timer.state) != "ready") {
        const std::string time = StudyTimer::clockText(snapshot->secondsLeft(now));
        const std::optional<std::string> name = snapshot->className(snapshot->timer.classId);
        return {"", name ? shortName(*name) + " " + time : time};
    }
    if (signedIn && snapshot->dueToday > 0) return {"graduationcap.fill", std::to_string(snapshot->dueToday)};
    return {"graduationcap.fill", ""};
}

MenuBarLabel::MenuBarLabel(WebController& web, MenuBarClock& clock, StatusItem& item, OpenWindowBridge* bridge,
                           OpenWindowBridge::Action openWindow)
    : web_(web), clock_(clock), item_(item) {
    if (bridge) item_.setAppeared([bridge, openWindow = std::move(openWindow)] { bridge->action = openWindow; });
    web_.snapshot.observe([this] { refresh(); });
    clock_.now().observe([this] { refresh(); });
    // shown_ is still empty on the first refresh, so symbol and text are both sent.
    refresh();
}

void MenuBarLabel::refresh() {
    MenuBarLabelView view = MenuBarLabelView::make(web_.snapshot.get(), clock_.now().get());
    if (!shown_ || shown_->symbol != view.symbol) item_.setSymbol(view.symbol);
    if (!shown_ || shown_->text != view.text) item_.setText(view.text);
    shown_ = std::move(view);
}

}  // namespace talvor
