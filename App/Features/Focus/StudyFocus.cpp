/*
 * Keeps the filter's request in flags and brings the page in line with them. `apply` sets the
 * flags and runs `sync` once the page is ready; `update` runs it again when the snapshot turns
 * usable, which serves a page that was not ready in time. `applying_` keeps two runs of `sync`
 * from overlapping across their waits.
 */
#include "App/Features/Focus/StudyFocus.h"

#include "App/Web/WebController.h"

namespace talvor {

morvane::Task<void> StudyFocus::apply(bool showToday, bool startSession) {
    // Reads `active_` before the next line replaces it: a filter performed again while on starts
    // no second session.
    startPending_ = startSession && !active_;
    active_ = showToday || startSession;
    showToday_ = showToday;
    const bool ready = co_await page_.waitUntilReady(WebController::kReadyWaitSeconds);
    if (ready) co_await sync();
}

void StudyFocus::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const bool usable = snapshot && snapshot->signedIn && !snapshot->locked && !snapshot->booting;
    if (usable && !wasReady_) {
        // A page that has just become usable counts as fresh, so an earlier opening no longer
        // holds.
        openedFocusMode_ = false;
        if (showToday_ || startPending_) morvane::spawn(syncTask(*this));
    }
    wasReady_ = usable;
}

morvane::Task<void> StudyFocus::syncTask(StudyFocus& focus) {
    co_await focus.sync();
}

morvane::Task<void> StudyFocus::sync() {
    if (applying_) co_return;
    applying_ = true;
    const std::optional<WebView::Result> answer = co_await page_.call(kFocusModeShown);
    // `startPending_` stays set here, so a later `sync` can still start the session.
    if (!answer) {
        applying_ = false;
        co_return;
    }
    // Anything but a Boolean true, a failure included, is a Focus Mode not shown.
    const bool shown = answer->value && answer->value->boolValue().value_or(false);
    if (showToday_) {
        // The flag also keeps a Focus Mode that was closed by hand from being reopened.
        if (!shown && !openedFocusMode_) {
            page_.evaluate(kOpenFocusMode);
            openedFocusMode_ = true;
        }
    } else if (openedFocusMode_) {
        openedFocusMode_ = false;
        if (shown) page_.evaluate(kCloseFocusMode);
    }
    if (startPending_) {
        // Cleared before the wait, so that a request made during it is not wiped afterwards.
        startPending_ = false;
        co_await page_.startNextSession();
    }
    applying_ = false;
}

std::string StudyFocusFilter::subtitle() const {
    if (showToday && startSession) return "Only today, Starts next session";
    if (showToday) return "Only today";
    if (startSession) return "Starts next session";
    return "Nothing set";
}

morvane::Task<void> StudyFocusFilter::perform(StudyFocus& focus) const {
    co_await focus.apply(showToday, startSession);
}

}  // namespace talvor
