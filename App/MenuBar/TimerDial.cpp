/*
 * Computes what the dial shows from a timer and an instant, and how often it must be drawn again.
 * DialFlash keeps the one piece of state that outlasts a drawing: a short flash when ringing
 * begins.
 */
#include "App/MenuBar/TimerDial.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "App/Timer/StudyTimer.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kFrame{33};  // 1/30 s
constexpr morvane::MainLoop::Duration kReducedFrame{1000};
constexpr morvane::MainLoop::Duration kFlashOn{600};

bool is(const decoding::Text& text, std::string_view word) {
    return std::string_view(text) == word;
}

// Rounding up keeps the last partial second on the clock: 0.4 s left shows as 1, and 0 appears
// only at the end. Saturating keeps a huge value within the integer's range.
std::int64_t roundedUp(double seconds) {
    return morvane::record::saturatedWholeNumber(std::ceil(seconds));
}

}  // namespace

TimerDialView TimerDialView::make(const PlannerSnapshot::Timer& timer, PlannerSnapshot::Instant now, bool dark,
                                  const icu::TimeZone& zone, const icu::Locale& locale) {
    TimerDialView view;
    if (is(timer.state, "paused")) {
        view.caption = "Paused";
    } else if (is(timer.kind, "stopwatch")) {
        view.caption = "Stopwatch";
    } else {
        view.caption = is(timer.kind, "break") ? "Break" : "Focus";
    }
    if (is(timer.state, "running") && !is(timer.kind, "stopwatch") && timer.endAt > 0)
        view.ends = "Ends " + TimeTexts::shortTime(timer.endAt, locale, zone);

    const double nowMillis = since1970::milliseconds(now);
    const double seconds = timer.running ? std::max(0.0, (timer.endAt - nowMillis) / 1000) : timer.secs;
    if (timer.ringing) {
        view.progress = 1;
    } else if (!is(timer.state, "ready") && timer.total > 0) {
        // With 375 s left of 1500 the share is 0.75. Infinite values could make it NaN, which
        // clamp would pass through, so that case is drawn as 0.
        const double share = 1 - seconds / timer.total;
        view.progress = std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0);
    }
    view.arc = view.progress > 0;
    view.time = StudyTimer::clockText(roundedUp(seconds));
    view.complete = timer.ringing;
    view.trackOpacity = dark ? 0.2 : 0.14;
    return view;
}

std::optional<morvane::MainLoop::Duration> TimerDialView::redrawInterval(const PlannerSnapshot::Timer& timer,
                                                                         bool reduceMotion) {
    if (!timer.running || timer.ringing) return std::nullopt;
    return reduceMotion ? kReducedFrame : kFrame;
}

DialFlash::~DialFlash() {
    for (const morvane::TimerId id : ends_) loop_.cancel(id);
}

void DialFlash::ringing(bool ringing) {
    const std::optional<bool> before = std::exchange(ringing_, ringing);
    // The first report only sets the baseline, so a timer already ringing then does not flash. A
    // repeated value changes nothing, and only a change from silent to ringing lights the dial.
    if (!before || *before == ringing) return;
    if (!ringing) {
        on_ = false;
        return;
    }
    on_ = true;
    ends_.push_back(loop_.after(kFlashOn, [this] { on_ = false; }));
}

}  // namespace talvor
