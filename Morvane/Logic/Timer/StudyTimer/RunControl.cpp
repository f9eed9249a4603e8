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

// The end is seen this long after it falls due, even when the one-second tick runs late.
constexpr double kEndSlack = 20;
constexpr double kAutoStartDelay = 900;
constexpr double kWakeRelease = 180000;
constexpr double kBannerExit = 220;

}  // namespace

void StudyTimer::armEndTimeout(double delay) {
    endTimeout_ = host_.setTimeout(weakly([](StudyTimer& timer) { timer.tick(); }), delay);
}

void StudyTimer::stopTicking() {
    host_.clearTimer(interval_);
    intervalLive_ = false;
    host_.clearTimer(endTimeout_);
}

void StudyTimer::toggle() {
    const auto now = [this] { return host_.context().now(); };
    if (running_) {
        assign(secs_, JS::max(0, std::ceil((endAt_ - now()) / 1000)), "secs");
        stopTicking();
        assign(running_, false, "running");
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
    if (secs_ <= 0) reset();
    assign(running_, true, "running");
    if (!adopting_) {
        assign(by_, JSONValue(device_), "by");
        // A paused run keeps its identifier; a run from the start gets a new one.
        if (!(JS::truthy(run_) && secs_ < total_)) assign(run_, newRun(), "run");
    }
    updateModal([](Modal& modal) {
        modal.playLabel = "Pause";
        modal.playIcon = "pause";
    });
    pipSetLabel("Pause");
    setPillIcon("pause");
    assign(endAt_, now() + secs_ * 1000, "endAt");
    hasTick_ = true;
    // Every path that stops a run clears the tick, so none is left running here.
    assert(!intervalLive_);
    interval_ = host_.setInterval(weakly([](StudyTimer& timer) { timer.tick(); }), 1000);
    intervalLive_ = true;
    host_.clearTimer(endTimeout_);
    armEndTimeout(endAt_ - now() + kEndSlack);
    if (!adopting_) {
        schedulePush(endAt_, JS::round(total_ / 60), kindOf(total_));
        keepAwake(true);
    }
    focusSync();
    renderUI();
}

void StudyTimer::tick() {
    if (!running_) return;
    const double left = JS::max(0, std::ceil((endAt_ - host_.context().now()) / 1000));
    if (left > 0 && left == secs_) return;
    assign(secs_, left, "secs");
    renderUI();
    if (secs_ > 0) return;

    stopTicking();
    assign(running_, false, "running");
    const bool mine = JS::strictEquals(by_, JSONValue(device_));
    const double minutes = JS::round(total_ / 60);
    if (mine) cancelPush();
    hidePill();
    playAlarm();
    if (mine && !runLogged(run_)) {
        logFinished(minutes);
        markLogged(run_);
    } else {
        // Logged already, or by the device that started it.
        assign(sessionId_, std::optional<std::string>(), "sessionId");
        assign(quietIdle_, linked_, "quietIdle");
    }
    host_.toast("Time's up! Great work", "success");
    notifyEnd(minutes, kindOf(total_));
    updateModal([](Modal& modal) {
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
    assign(secs_, total_, "secs");
    renderUI();
    if (mine && JS::truthy(setting("timerAutoStart"))) startAutoNext();
}

// A focus run of the focus length is followed by a break, anything else by a focus run.
void StudyTimer::startAutoNext() {
    const std::optional<JSONValue> focus = setting("timerFocus"), pause = setting("timerBreak");
    const JSONValue f = JS::truthy(focus) ? *focus : JSONValue(25);
    const JSONValue b = JS::truthy(pause) ? *pause : JSONValue(5);
    const JSONValue& next = JS::strictEquals(JSONValue(JS::round(total_ / 60)), f) ? b : f;
    const double length = JS::toNumber(next) * 60;
    assign(secs_, length, "secs");
    assign(total_, length, "total");
    renderUI();
    (void)host_.setTimeout(weakly([](StudyTimer& timer) {
                               if (!timer.running_) timer.toggle();
                           }),
                           kAutoStartDelay);
}

void StudyTimer::end() {
    if (uiState() == "ready") return;
    const double m = JS::round(studiedSecs() / 60);
    const std::optional<JSONValue> session = sessionId_ ? planSession(JSONValue(*sessionId_)) : std::nullopt;
    const bool isBreak = kindOf(total_) == "break";
    const bool loggable = m >= 1 && (session ? !JS::truthy((*session->objectValue())["done"]) : !isBreak);
    if (loggable && !runLogged(run_)) {
        logFinished(m);
        markLogged(run_);
        unlinkSession();
        reset();
        const std::string minutes = jsNumberString(m);
        host_.toast(session ? "Logged " + minutes + " min and ticked off " + JS::toString((*session->objectValue())["title"])
                            : "Logged " + minutes + " min of study",
                    "success");
        return;
    }
    unlinkSession();
    reset();
    // A focus run that was logged already is no break: it ends as "Ended".
    const char* message = m < 1 ? "Ended. Under a minute, so nothing was logged" : session || !isBreak ? "Ended" : "Break ended";
    host_.toast(message, "info");
}

void StudyTimer::playAlarm() {
    stopAlarm(true);
    assign(alarmRinging_, true, "alarmRinging");
    host_.clearTimer(wakeReleaseTimeout_);
    wakeReleaseTimeout_ = host_.setTimeout(weakly([](StudyTimer& timer) {
                                               if (!timer.running_) timer.keepAwake(false);
                                           }),
                                           kWakeRelease);
    const std::optional<JSONValue> sound = setting("timerSound");
    if (sound && sound->boolValue() && !*sound->boolValue()) {
        alarmBanner(false);
        return;
    }
    assign(alarmSounding_, true, "alarmSounding");
    host_.perform(StudyTimerEffects::Alarm{true});
    alarmBanner(true);
}

void StudyTimer::stopAlarm(bool keepAwakeOn) {
    if (!keepAwakeOn && !running_) keepAwake(false);
    if (alarmSounding_) {
        assign(alarmSounding_, false, "alarmSounding");
        host_.perform(StudyTimerEffects::Alarm{false});
    }
    assign(alarmRinging_, false, "alarmRinging");
    if (!banner_) return;
    Banner leaving = *banner_;
    leaving.leaving = true;
    const std::int64_t id = leaving.id;
    assign(banner_, std::optional<Banner>(leaving), "banner");
    // Only this banner goes: a newer one shown meanwhile stays.
    (void)host_.setTimeout(weakly([id](StudyTimer& timer) {
                               if (timer.banner_ && timer.banner_->id == id) timer.assign(timer.banner_, std::optional<Banner>(), "banner");
                           }),
                           kBannerExit);
}

void StudyTimer::alarmBanner(bool withStop) {
    ++serials_;
    assign(banner_, std::optional<Banner>(Banner{serials_, withStop, false}), "banner");
}

}  // namespace morvane
