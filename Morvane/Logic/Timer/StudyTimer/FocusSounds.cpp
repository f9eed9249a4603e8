// The focus sound that plays during a run (or a short preview while idle) and keeping the
// display awake. The timer only tells the host what to play, how loud and how to fade.
#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

constexpr double kPreviewLength = 3000;

bool knownSound(std::string_view id) {
    return std::any_of(StudyTimer::focusSounds.begin(), StudyTimer::focusSounds.end(),
                       [&](const StudyTimer::FocusSound& sound) { return sound.id == id; });
}

double clampVolume(double x) { return JS::min(1, JS::max(0, x)); }

}  // namespace

std::string StudyTimer::focusChoice() const {
    const std::optional<JSONValue> stored = setting("focusSound");
    if (stored && stored->stringValue() && knownSound(*stored->stringValue())) return *stored->stringValue();
    return "off";
}

double StudyTimer::focusVolume() const {
    if (volumeDraft_) return *volumeDraft_;
    const std::optional<JSONValue> stored = setting("focusSoundVolume");
    if (!stored || stored->isNull()) return 0.5;
    const double n = JS::toNumber(*stored);
    return std::isfinite(n) ? clampVolume(n) : 0.5;
}

double StudyTimer::focusGain() const {
    const double v = focusVolume();
    return (1.6 * v) * v;
}

bool StudyTimer::focusWanted() const {
    return focusChoice() != "off" && running_ && JS::strictEquals(by_, JSONValue(device_)) &&
           (sessionId_ || kindOf(total_) != "break");
}

void StudyTimer::focusPlay(const std::string& id) {
    if (focusCurrent_ == id) {
        host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.3});
        return;
    }
    if (focusCurrent_) {
        assign(focusCurrent_, std::optional<std::string>(), "focusCurrent");
        host_.perform(StudyTimerEffects::FocusStop{0.6});
    }
    host_.perform(StudyTimerEffects::FocusStart{id});
    host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.5});
    assign(focusCurrent_, std::optional<std::string>(id), "focusCurrent");
}

void StudyTimer::focusSync() {
    if (!focusWanted()) {
        if (focusPreviewTimer_) return;  // the preview keeps its sound
        if (focusCurrent_) {
            assign(focusCurrent_, std::optional<std::string>(), "focusCurrent");
            host_.perform(StudyTimerEffects::FocusStop{0.8});
        }
        return;
    }
    host_.clearTimer(focusPreviewTimer_);
    focusPreviewTimer_.reset();
    const std::string choice = focusChoice();
    if (focusCurrent_ != choice) focusPlay(choice);
}

void StudyTimer::focusPreview() {
    const std::string choice = focusChoice();
    if (choice == "off" || focusWanted()) return;
    if (focusCurrent_ != choice) focusPlay(choice);
    host_.clearTimer(focusPreviewTimer_);
    focusPreviewTimer_ = host_.setTimeout(weakly([](StudyTimer& timer) {
                                              timer.focusPreviewTimer_.reset();
                                              if (!timer.focusWanted() && timer.focusCurrent_) {
                                                  timer.assign(timer.focusCurrent_, std::optional<std::string>(),
                                                               "focusCurrent");
                                                  timer.host_.perform(StudyTimerEffects::FocusStop{1.2});
                                              }
                                          }),
                                          kPreviewLength);
}

void StudyTimer::focusSoundPick(std::string_view id) {
    const std::string value = knownSound(id) ? std::string(id) : "off";
    changeSettings("focusSound", JSONValue(value));
    updateModal([&](Modal& modal) { modal.soundValue = focusChoice(); });
    if (focusWanted()) {
        focusSync();
    } else if (focusChoice() != "off") {
        focusPreview();
    } else {
        host_.clearTimer(focusPreviewTimer_);
        focusPreviewTimer_.reset();
        if (focusCurrent_) {
            assign(focusCurrent_, std::optional<std::string>(), "focusCurrent");
            host_.perform(StudyTimerEffects::FocusStop{0.3});
        }
    }
}

void StudyTimer::focusSoundSetVolume(double volume, bool save) {
    const double x = clampVolume(std::isnan(volume) ? 0 : volume);
    if (save) {
        assign(volumeDraft_, std::optional<double>(), "volumeDraft");
        changeSettings("focusSoundVolume", JSONValue(x));
    } else {
        assign(volumeDraft_, std::optional<double>(x), "volumeDraft");
    }
    if (!focusCurrent_) {
        focusPreview();
    } else {
        host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.05});
    }
}

void StudyTimer::keepAwake(bool on) {
    if (on) {
        // Only the JSON false turns it off; 0, null or "false" keep the display awake.
        const bool wanted = !settingIsFalse("timerWakeLock");
        assign(wakeWanted_, wanted, "wakeWanted");
        if (wanted) {
            host_.perform(StudyTimerEffects::KeepAwake{true});
        } else {
            host_.clearTimer(wakeReleaseTimeout_);
            host_.perform(StudyTimerEffects::KeepAwake{false});
        }
        return;
    }
    assign(wakeWanted_, false, "wakeWanted");
    host_.clearTimer(wakeReleaseTimeout_);
    host_.perform(StudyTimerEffects::KeepAwake{false});
}

void StudyTimer::wakeLockSettingChanged(bool on) {
    if (!on) {
        keepAwake(false);
    } else if (running_) {
        keepAwake(true);
    }
}

}  // namespace morvane
