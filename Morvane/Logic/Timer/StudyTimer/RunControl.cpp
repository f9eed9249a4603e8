// Starting, pausing and resuming a run, the countdown, the end of a run with its alarm and
// logging, the end button, and the alarm banner. The countdown never counts ticks: each tick
// reads the clock against `endAt`, so late, missed or doubled ticks do no harm.
#include <cassert>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Timer/JSNumbers.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

constexpr double kAutoStartDelay = 900;
// Three minutes, in milliseconds.
constexpr double kWakeRelease = 180000;
constexpr double kBannerExit = 220;

}  // namespace

// Fires at the end itself, where the one-second interval could be almost a second late. The handle
// is overwritten, so callers clear the previous timeout first.
void StudyTimer::armEndTimeout(double delay) {
    ticking_.endTimeout = host_.setTimeout(weakly([](StudyTimer& timer) { timer.tick(); }), delay);
}

// Both timers go together, as either would call tick(). Clearing intervalLive is what lets
// toggle() arm a new interval without tripping its assertion.
void StudyTimer::stopTicking() {
    host_.clearTimer(ticking_.interval);
    ticking_.intervalLive = false;
    host_.clearTimer(ticking_.endTimeout);
}

void StudyTimer::toggle() {
    const auto now = [this] { return host_.context().now(); };
    if (run_.running) {
        // Rounded up, so a second already begun is given back on resuming: 61.2 seconds left are
        // kept as 62.
        assign(run_.secs, JS::max(0, std::ceil((run_.endAt - now()) / 1000)), "secs");
        stopTicking();
        assign(run_.running, false, "running");
        cancelPush();
        keepAwake(false);
        renderUI();
        updateModal([](Modal& modal) {
            modal.playLabel = "Resume";
            modal.playIcon = "play";
        });
        pipSetLabel("Resume");
        setPillIcon("play");
        return;
    }
    // Nothing left means a fresh start: reset() refills secs with the total before the end time is
    // computed from it.
    if (run_.secs <= 0) reset();
    assign(run_.running, true, "running");
    // While a shared run is being adopted, its owner and identifier must survive, or this device
    // would claim the run and later log it.
    if (!sharing_.adopting) {
        assign(sharing_.by, JSONValue(sharing_.device), "by");
        // A paused run keeps its identifier; a run from the start gets a new one.
        if (!(JS::truthy(run_.id) && run_.secs < run_.total)) assign(run_.id, newRun(), "run");
    }
    updateModal([](Modal& modal) {
        modal.playLabel = "Pause";
        modal.playIcon = "pause";
    });
    pipSetLabel("Pause");
    setPillIcon("pause");
    // The end has to be set before the timeout and the push, which are both computed from it.
    assign(run_.endAt, now() + run_.secs * 1000, "endAt");
    ticking_.hasTick = true;
    // Every path that stops a run clears the tick, so none is left running here.
    assert(!ticking_.intervalLive);
    ticking_.interval = host_.setInterval(weakly([](StudyTimer& timer) { timer.tick(); }), 1000);
    ticking_.intervalLive = true;
    host_.clearTimer(ticking_.endTimeout);
    armEndTimeout(run_.endAt - now() + kEndSlack);
    // An adopted run schedules no push and asks for no wake lock from here.
    if (!sharing_.adopting) {
        schedulePush(run_.endAt, JS::round(run_.total / 60), kindOf(run_.total));
        keepAwake(true);
    }
    // Comes after `running` and `by` are set, because focusWanted reads both.
    focusSync();
    renderUI();
}

// Called by the interval and by the end timeout alike. Whichever finds the time used up ends the
// run, and the other then stops at the first check.
void StudyTimer::tick() {
    if (!run_.running) return;
    const double left = JS::max(0, std::ceil((run_.endAt - host_.context().now()) / 1000));
    // Nothing to redraw within the same second. Zero is excluded, since a run whose secs is
    // already 0 must still go on to its end below.
    if (left > 0 && left == run_.secs) return;
    assign(run_.secs, left, "secs");
    renderUI();
    if (run_.secs > 0) return;

    stopTicking();
    assign(run_.running, false, "running");
    // Just the device that owns the run cancels the push, logs the minutes and starts the next
    // run, so devices sharing a run do not each do so.
    const bool mine = JS::strictEquals(sharing_.by, JSONValue(sharing_.device));
    const double minutes = JS::round(run_.total / 60);
    if (mine) cancelPush();
    hidePill();
    playAlarm();
    // The marker is written right after logging, so the same run is not counted again by end() or
    // by restore() after a restart.
    if (mine && !runLogged(run_.id)) {
        logFinished(minutes);
        markLogged(run_.id);
    } else {
        // Logged already, or by the device that started it.
        assign(run_.sessionId, std::optional<std::string>(), "sessionId");
        assign(run_.quietIdle, sharing_.linked, "quietIdle");
    }
    host_.toast("Time's up! Great work", "success");
    notifyEnd(minutes, kindOf(run_.total));
    updateModal([](Modal& modal) {
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
    assign(run_.secs, run_.total, "secs");
    renderUI();
    // Comes last, because startAutoNext picks the next length from the total of the run just
    // finished and then replaces it.
    if (mine && JS::truthy(setting("timerAutoStart"))) startAutoNext();
}

// A focus run of the focus length is followed by a break, anything else by a focus run.
void StudyTimer::startAutoNext() {
    const std::optional<JSONValue> focus = setting("timerFocus"), pause = setting("timerBreak");
    const JSONValue f = JS::truthy(focus) ? *focus : JSONValue(25);
    const JSONValue b = JS::truthy(pause) ? *pause : JSONValue(5);
    // With the defaults, a 25-minute run is followed by 5 minutes, that is 300 seconds, and a
    // 5-minute one by 25.
    const JSONValue& next = JS::strictEquals(JSONValue(JS::round(run_.total / 60)), f) ? b : f;
    const double length = JS::toNumber(next) * 60;
    assign(run_.secs, length, "secs");
    assign(run_.total, length, "total");
    renderUI();
    (void)host_.setTimeout(weakly([](StudyTimer& timer) {
                               // Play may have been pressed during the delay, and toggle() would
                               // then pause that run.
                               if (!timer.run_.running) timer.toggle();
                           }),
                           kAutoStartDelay);
}

void StudyTimer::end() {
    if (uiState() == "ready") return;
    // Rounded to the nearest minute: 89 seconds count as 1, 90 as 2 and 29 as 0, which is not
    // logged.
    const double m = JS::round(studiedSecs() / 60);
    // Read before logging, which clears the link and ticks the session off; the toast below takes
    // its title from this copy.
    const std::optional<JSONValue> session = run_.sessionId ? planSession(JSONValue(*run_.sessionId)) : std::nullopt;
    const bool isBreak = kindOf(run_.total) == "break";
    // A linked session decides by its own "done", even if the length counts as a break. Without
    // one, breaks are not logged.
    const bool loggable = m >= 1 && (session ? !JS::truthy((*session->objectValue())["done"]) : !isBreak);
    if (loggable && !runLogged(run_.id)) {
        logFinished(m);
        markLogged(run_.id);
        unlinkSession();
        reset();
        const std::string minutes = jsNumberString(m);
        host_.toast(
            session ? "Logged " + minutes + " min and ticked off " + JS::toString((*session->objectValue())["title"])
                    : "Logged " + minutes + " min of study",
            "success");
        return;
    }
    unlinkSession();
    reset();
    // A focus run that was logged already is no break: it ends as "Ended".
    const char* message = m < 1                 ? "Ended. Under a minute, so nothing was logged"
                          : session || !isBreak ? "Ended"
                                                : "Break ended";
    host_.toast(message, "info");
}

void StudyTimer::playAlarm() {
    // Clears an earlier alarm and its banner; passing true keeps the display from being let go
    // just as the new alarm begins.
    stopAlarm(true);
    assign(alarm_.ringing, true, "alarmRinging");
    host_.clearTimer(wake_.releaseTimeout);
    // The display stays on for a while after the end so that the alarm can be seen. A run started
    // meanwhile needs it longer, hence the check.
    wake_.releaseTimeout = host_.setTimeout(weakly([](StudyTimer& timer) {
                                                if (!timer.run_.running) timer.keepAwake(false);
                                            }),
                                            kWakeRelease);
    // With sound off the alarm still counts as ringing, which reset() and appHidden() look at, but
    // its banner has no stop control.
    if (settingIsFalse("timerSound")) {
        alarmBanner(false);
        return;
    }
    assign(alarm_.sounding, true, "alarmSounding");
    host_.perform(StudyTimerEffects::Alarm{true});
    alarmBanner(true);
}

// Also called when nothing rings; each step then finds nothing to undo. While a run is going the
// display is kept on whatever the argument says.
void StudyTimer::stopAlarm(bool keepAwakeOn) {
    if (!keepAwakeOn && !run_.running) keepAwake(false);
    if (alarm_.sounding) {
        assign(alarm_.sounding, false, "alarmSounding");
        host_.perform(StudyTimerEffects::Alarm{false});
    }
    assign(alarm_.ringing, false, "alarmRinging");
    if (!views_.banner) return;
    // The banner goes in two steps: marked as leaving now, so it can be shown on its way out, and
    // removed after kBannerExit.
    Banner leaving = *views_.banner;
    leaving.leaving = true;
    const std::int64_t id = leaving.id;
    assign(views_.banner, std::optional<Banner>(leaving), "banner");
    // Only this banner goes: a newer one shown meanwhile stays.
    (void)host_.setTimeout(weakly([id](StudyTimer& timer) {
                               if (timer.views_.banner && timer.views_.banner->id == id)
                                   timer.assign(timer.views_.banner, std::optional<Banner>(), "banner");
                           }),
                           kBannerExit);
}

void StudyTimer::alarmBanner(bool withStop) {
    // Each banner gets a new number, by which the delayed removal in stopAlarm tells it from the
    // one it replaced.
    ++views_.serials;
    assign(views_.banner, std::optional<Banner>(Banner{views_.serials, withStop, false}), "banner");
}

}  // namespace morvane
