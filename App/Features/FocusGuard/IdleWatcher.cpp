/*
 * Tracks one absence at a time in away_, which drives all the decisions here. A poll or a presence
 * event leads to record(), which asks the page to pause and notes when input stopped and when the
 * pause was requested. Later checks wait until the snapshot shows the timer paused, then open the
 * panel once input is recent again. The panel's answer goes to finish(), which clears the absence
 * and sends one script that corrects the timer and resumes it. If the timer leaves the paused
 * state some other way, the absence is dropped without a correction.
 */
#include "App/Features/FocusGuard/IdleWatcher.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "App/Services/MacSettings.h"
#include "App/Web/WebController.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/Palette.h"

namespace talvor {

namespace {

// Input must be this recent when a check runs for the student to count as back; a poll that finds
// older input leaves the prompt to a later one.
constexpr double kBackWithinSeconds = 5;
constexpr double kUnconfirmedForgetSeconds = 60;

bool is(const decoding::Text& text, std::string_view word) {
    return morvane::text::equal(text, word);
}

double secondsBetween(PlannerSnapshot::Instant from, PlannerSnapshot::Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

// Whole seconds, halves away from zero: 754.5 -> 755.
std::int64_t wholeSeconds(double seconds) {
    return morvane::record::saturatedWholeNumber(std::round(seconds));
}

// The head must end just before the number, inside an open call and an open brace, both closed
// here. The head's test for 'paused' also guards timerToggle(), which would otherwise pause a
// timer already running again.
std::string correction(const char* head, std::int64_t seconds) {
    return std::string(head) + std::to_string(seconds) + "); timerSaveState(); timerRenderUI(); timerToggle(); }";
}

}  // namespace

NoteView AwayPrompt::view() const {
    NoteView note;
    note.symbol = "pause.circle.fill";
    note.symbolColor = palette::indigo;
    note.title = "You were away for " + std::to_string(minutes) + " min";
    note.detail = "Your study timer paused itself. Should that time count?";
    note.buttons = {{"Count It", false, keep}, {"Remove Away Time", true, remove}};
    return note;
}

IdleWatcher::IdleWatcher(Services services)
    : services_(std::move(services)),
      loop_(morvane::MainLoop::current()),
      self_(std::make_shared<IdleWatcher*>(this)) {}

IdleWatcher::~IdleWatcher() {
    // The poll's callback holds a bare this, so it must not outlive the watcher.
    if (poll_) loop_.cancel(*poll_);
}

void IdleWatcher::install() {
    poll_ = loop_.every(kPollInterval, [this] { check(); });
    // The observer is not removed in the destructor, so it reaches the watcher through a weak
    // pointer that expires with self_.
    std::weak_ptr<IdleWatcher*> weak = self_;
    services_.presence.observe([weak](Presence::Event event) {
        auto self = weak.lock();
        if (!self) return;
        switch (event) {
            case Presence::Event::willSleep:
            case Presence::Event::displaysSlept:
            case Presence::Event::screenLocked:
                (*self)->leftNow();
                break;
            case Presence::Event::didWake:
            case Presence::Event::displaysWoke:
            case Presence::Event::screenUnlocked:
                (*self)->check();
                break;
        }
    });
}

std::int64_t IdleWatcher::promptMinutes(double secondsAway) {
    const double minutes = std::round(secondsAway / 60);
    // Also lifts zero and negative results to 1; the wall clock can be set back during an absence.
    return minutes < 2 ? 1 : static_cast<std::int64_t>(minutes);
}

std::string IdleWatcher::removeScript(std::int64_t seconds) {
    return correction("if (timerUIState() === 'paused') { _timerSecs = Math.min(_timerTotal, _timerSecs + ", seconds);
}

std::string IdleWatcher::keepScript(std::int64_t seconds) {
    return correction("if (timerUIState() === 'paused') { _timerSecs = Math.max(1, _timerSecs - ", seconds);
}

bool IdleWatcher::focusRunningHere() const {
    const auto& snapshot = services_.web.snapshot.get();
    return snapshot && snapshot->signedIn && !snapshot->locked && is(snapshot->timer.state, "running") &&
           !is(snapshot->timer.kind, "break") && snapshot->timer.mine;
}

std::int64_t IdleWatcher::thresholdSeconds() const {
    const std::int64_t minutes = MacSettings::idleMinutes(services_.defaults);
    if (minutes > std::numeric_limits<std::int64_t>::max() / 60) return 0;
    return minutes * 60;
}

// Starts an absence. Its start is backdated to the last input, so with input 300 s ago at the
// pause, start lies 300 s before pausedAt.
void IdleWatcher::record() {
    // A page still loading cannot pause; the next poll or event tries again.
    if (!services_.web.callIfReady(kPauseScript)) return;
    const auto now = services_.clock.now();
    const auto idle = std::chrono::duration<double>(services_.presence.secondsSinceLastInput());
    away_ = Away{now - std::chrono::duration_cast<PlannerSnapshot::Instant::duration>(idle), now, false};
}

void IdleWatcher::leftNow() {
    // Locking and then sleeping raises several events; the first one's times are kept. A threshold
    // that is off disables these events too.
    if (away_ || thresholdSeconds() <= 0 || !focusRunningHere()) return;
    record();
}

void IdleWatcher::check() {
    const std::int64_t threshold = thresholdSeconds();
    if (!away_) {
        if (threshold <= 0 || !focusRunningHere()) return;
        if (services_.presence.secondsSinceLastInput() < static_cast<double>(threshold)) return;
        record();
        return;
    }
    const auto& snapshot = services_.web.snapshot.get();
    if (snapshot && is(snapshot->timer.state, "paused")) {
        // From here on, a snapshot that is not paused means the timer moved on, not that the pause
        // is still on its way.
        away_->confirmed = true;
        if (services_.presence.secondsSinceLastInput() < kBackWithinSeconds && !panelShown_) prompt(*away_);
        return;
    }
    // Until the pause is confirmed, the snapshot may still show the timer running, so the absence
    // is kept for up to a minute before it is given up.
    if (away_->confirmed || secondsBetween(away_->pausedAt, services_.clock.now()) > kUnconfirmedForgetSeconds) {
        away_.reset();
        closePanel();
    }
}

// The minutes shown are fixed when the panel opens, whereas finish() measures again at the answer.
void IdleWatcher::prompt(const Away& away) {
    std::weak_ptr<IdleWatcher*> weak = self_;
    AwayPrompt record{promptMinutes(secondsBetween(away.start, services_.clock.now())),
                      [weak] {
                          if (auto self = weak.lock()) (*self)->finish(true);
                      },
                      [weak] {
                          if (auto self = weak.lock()) (*self)->finish(false);
                      }};
    services_.panel.show(record.view());
    panelShown_ = true;
}

void IdleWatcher::finish(bool remove) {
    if (!away_) {
        closePanel();
        return;
    }
    // Copied before the reset, as both scripts need its times.
    const Away away = *away_;
    away_.reset();
    closePanel();
    // The timer ran on from start to pausedAt and stood still afterwards. Paused after 300 s and
    // answered 754.5 s after start, removing gives back 300 s, while keeping takes off the 454.5 s
    // since the pause, rounded to 455.
    const std::string script = remove ? removeScript(wholeSeconds(secondsBetween(away.start, away.pausedAt)))
                                      : keepScript(wholeSeconds(secondsBetween(away.pausedAt, services_.clock.now())));
    services_.web.callIfReady(script);
}

void IdleWatcher::closePanel() {
    if (panelShown_) services_.panel.close();
    panelShown_ = false;
}

}  // namespace talvor
