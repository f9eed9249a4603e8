// The focus sound that plays during a run (or a short preview while idle) and keeping the
// display awake. The timer only tells the host what to play, how loud and how to fade.
#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"

namespace morvane {
namespace {

// In milliseconds. Each focusPreview call starts this span anew, so picking sounds in quick
// succession prolongs the preview.
constexpr double kPreviewLength = 3000;

bool knownSound(std::string_view id) {
    return std::any_of(StudyTimer::focusSounds.begin(), StudyTimer::focusSounds.end(),
                       [&](const StudyTimer::FocusSound& sound) { return sound.id == id; });
}

// Callers deal with NaN before they get here; 1.4 gives 1 and -0.2 gives 0.
double clampVolume(double x) {
    return JS::min(1, JS::max(0, x));
}

}  // namespace

// The stored id is checked against the known sounds at each read, so a missing, non-text or
// unknown value counts as "off" and does not reach focusPlay.
std::string StudyTimer::focusChoice() const {
    const std::optional<JSONValue> stored = setting("focusSound");
    if (stored && stored->stringValue() && knownSound(*stored->stringValue())) return *stored->stringValue();
    return "off";
}

// An unsaved draft outranks the stored setting, so a volume still being adjusted is heard at once.
// Null is tested before the conversion because it would turn into 0, which is silence, instead of
// the default 0.5.
double StudyTimer::focusVolume() const {
    if (focus_.volumeDraft) return *focus_.volumeDraft;
    const std::optional<JSONValue> stored = setting("focusSoundVolume");
    if (!stored || stored->isNull()) return 0.5;
    const double n = JS::toNumber(*stored);
    return std::isfinite(n) ? clampVolume(n) : 0.5;
}

// The gain follows the square of the volume, which gives finer steps at the quiet end: 0.5 gives
// 0.4, 1 gives 1.6 and 0 stays 0.
double StudyTimer::focusGain() const {
    const double v = focusVolume();
    return (1.6 * v) * v;
}

// The sound belongs to the device named in `by`, so a run followed from elsewhere stays silent
// here. A run linked to a session gets its sound even when its length counts as a break.
bool StudyTimer::focusWanted() const {
    return focusChoice() != "off" && run_.running && JS::strictEquals(sharing_.by, JSONValue(sharing_.device)) &&
           (run_.sessionId || kindOf(run_.total) != "break");
}

// A sound that is already playing just has its level adjusted. A change of sound fades out the old
// one first, and since FocusStart carries no level, a FocusTarget has to follow it.
void StudyTimer::focusPlay(const std::string& id) {
    if (focus_.current == id) {
        host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.3});
        return;
    }
    if (focus_.current) {
        assign(focus_.current, std::optional<std::string>(), "focusCurrent");
        host_.perform(StudyTimerEffects::FocusStop{0.6});
    }
    host_.perform(StudyTimerEffects::FocusStart{id});
    host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.5});
    assign(focus_.current, std::optional<std::string>(id), "focusCurrent");
}

void StudyTimer::focusSync() {
    if (!focusWanted()) {
        if (focus_.previewTimer) return;  // the preview keeps its sound
        if (focus_.current) {
            assign(focus_.current, std::optional<std::string>(), "focusCurrent");
            host_.perform(StudyTimerEffects::FocusStop{0.8});
        }
        return;
    }
    // The run takes the sound over from a preview. If the handle stayed set, a sync soon after a
    // pause would take the early return above and leave the sound on until the preview timed out.
    host_.clearTimer(focus_.previewTimer);
    focus_.previewTimer.reset();
    const std::string choice = focusChoice();
    if (focus_.current != choice) focusPlay(choice);
}

// Does nothing while a run is entitled to the sound, since the timeout set here is meant for idle
// playing.
void StudyTimer::focusPreview() {
    const std::string choice = focusChoice();
    if (choice == "off" || focusWanted()) return;
    if (focus_.current != choice) focusPlay(choice);
    host_.clearTimer(focus_.previewTimer);
    focus_.previewTimer =
        host_.setTimeout(weakly([](StudyTimer& timer) {
                             // The handle is dropped first, so that a later focusSync does not
                             // mistake the finished preview for one still going.
                             timer.focus_.previewTimer.reset();
                             // A run may have started during the preview and now owns the sound,
                             // so what is wanted is asked again at this moment.
                             if (!timer.focusWanted() && timer.focus_.current) {
                                 timer.assign(timer.focus_.current, std::optional<std::string>(), "focusCurrent");
                                 timer.host_.perform(StudyTimerEffects::FocusStop{1.2});
                             }
                         }),
                         kPreviewLength);
}

// An unknown id is saved as "off". The dialog then shows what focusChoice reads back, and the
// sound follows the run, plays as a preview or fades out.
void StudyTimer::focusSoundPick(std::string_view id) {
    const std::string value = knownSound(id) ? std::string(id) : "off";
    changeSettings("focusSound", JSONValue(value));
    updateModal([&](Modal& modal) { modal.soundValue = focusChoice(); });
    if (focusWanted()) {
        focusSync();
    } else if (focusChoice() != "off") {
        focusPreview();
    } else {
        host_.clearTimer(focus_.previewTimer);
        focus_.previewTimer.reset();
        if (focus_.current) {
            assign(focus_.current, std::optional<std::string>(), "focusCurrent");
            host_.perform(StudyTimerEffects::FocusStop{0.3});
        }
    }
}

void StudyTimer::focusSoundSetVolume(double volume, bool save) {
    const double x = clampVolume(std::isnan(volume) ? 0 : volume);
    if (save) {
        // The draft has to go when a volume is saved, because focusVolume would otherwise keep
        // answering with it instead of the stored setting.
        assign(focus_.volumeDraft, std::optional<double>(), "volumeDraft");
        changeSettings("focusSoundVolume", JSONValue(x));
    } else {
        assign(focus_.volumeDraft, std::optional<double>(x), "volumeDraft");
    }
    // With nothing playing, a preview makes the new level audible, and focusPlay sets the gain on
    // the way. A sound already playing just glides to the new level.
    if (!focus_.current) {
        focusPreview();
    } else {
        host_.perform(StudyTimerEffects::FocusTarget{focusGain(), 0.05});
    }
}

// Both ways of letting go also clear the release timeout that playAlarm sets, as there is nothing
// left for it to release. Asking for the display while the setting is false counts as letting go.
void StudyTimer::keepAwake(bool on) {
    if (on) {
        // Only the JSON false turns it off; 0, null or "false" keep the display awake.
        const bool wanted = !settingIsFalse("timerWakeLock");
        assign(wake_.wanted, wanted, "wakeWanted");
        if (wanted) {
            host_.perform(StudyTimerEffects::KeepAwake{true});
        } else {
            host_.clearTimer(wake_.releaseTimeout);
            host_.perform(StudyTimerEffects::KeepAwake{false});
        }
        return;
    }
    assign(wake_.wanted, false, "wakeWanted");
    host_.clearTimer(wake_.releaseTimeout);
    host_.perform(StudyTimerEffects::KeepAwake{false});
}

// keepAwake(true) reads the setting itself, so the new value has to be stored before this is
// called. Without a run, switching it on waits for the next start.
void StudyTimer::wakeLockSettingChanged(bool on) {
    if (!on) {
        keepAwake(false);
    } else if (run_.running) {
        keepAwake(true);
    }
}

}  // namespace morvane
