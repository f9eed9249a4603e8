#include "App/MenuBar/LengthPicker.h"

#include <cmath>

#include "App/Timer/StudyTimer.h"
#include "App/Web/WebController.h"
#include "Morvane/Model/RecordReading.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kRedrawAfterClose{400};

// The whole seconds of a total, none when it is not finite or leaves 64 bits: such a length
// matches no preset and has no minutes to show.
std::optional<std::int64_t> wholeSeconds(double total) {
    return morvane::record::wholeNumber(total);
}

const PlannerSnapshot::Preset* matchingPreset(const PlannerSnapshot& snapshot) {
    const std::optional<std::int64_t> seconds = wholeSeconds(snapshot.timer.total);
    if (!seconds) return nullptr;
    for (const PlannerSnapshot::Preset& preset : snapshot.presets) {
        std::int64_t presetSeconds = 0;
        if (__builtin_mul_overflow(preset.mins, std::int64_t{60}, &presetSeconds)) continue;
        if (presetSeconds == *seconds) return &preset;
    }
    return nullptr;
}

}  // namespace

LengthPicker::LengthPicker(WebController& web, Window window)
    : web_(web), window_(std::move(window)), loop_(morvane::MainLoop::current()) {}

LengthPicker::~LengthPicker() {
    for (const morvane::TimerId id : deferred_) loop_.cancel(id);
}

std::string LengthPicker::selectionKey(const PlannerSnapshot& snapshot) const {
    if (pendingLength_) return *pendingLength_;
    if (showCustom_) return "custom";
    if (const PlannerSnapshot::Preset* preset = matchingPreset(snapshot)) return std::to_string(preset->mins);
    return "custom";
}

std::vector<LengthPicker::Segment> LengthPicker::segments(const PlannerSnapshot& snapshot) const {
    const std::string key = selectionKey(snapshot);
    std::vector<Segment> row;
    for (const PlannerSnapshot::Preset& preset : snapshot.presets) {
        const std::string mins = std::to_string(preset.mins);
        row.push_back({mins, mins + "m", preset.label, mins == key});
    }
    std::string title = "Custom";
    const double minutes = std::round(snapshot.timer.total / 60);  // halves away from zero
    if (!matchingPreset(snapshot) && !showCustom_ && wholeSeconds(snapshot.timer.total) && wholeSeconds(minutes))
        title = std::to_string(static_cast<std::int64_t>(minutes)) + "m";
    row.push_back({"custom", title, "A length of your own", key == "custom"});
    return row;
}

void LengthPicker::pickPreset(const PlannerSnapshot& snapshot, const PlannerSnapshot::Preset& preset) {
    pendingLength_ = std::to_string(preset.mins);
    closeCustom();
    send(preset.mins, StudyTimer::presetKind(preset.mins, snapshot.presets));
}

void LengthPicker::customTap() {
    if (showCustom_) {
        closeCustom();
        return;
    }
    pendingLength_.reset();
    showCustom_ = true;
    customFocused_ = true;
}

bool LengthPicker::setEnabled() const {
    return wholeNumber(customMinutes).has_value();
}

void LengthPicker::setCustom() {
    const std::string_view typed = trimmedSpacesAndTabs(customMinutes);
    if (typed.empty()) return;
    const std::optional<std::int64_t> minutes = wholeNumber(typed);
    if (!minutes || *minutes < 1 || *minutes > 180) return;
    send(*minutes, customBreak ? "break" : "focus");
    closeCustom();
    customMinutes.clear();
}

void LengthPicker::closeCustom() {
    if (!showCustom_) return;
    customFocused_ = false;
    if (window_.resignFocus) window_.resignFocus();
    // The block closes a turn later, once the field has given up the focus.
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) showCustom_ = false;
    });
    deferred_.push_back(loop_.after(kRedrawAfterClose, [this] {
        if (window_.redraw) window_.redraw();
    }));
}

void LengthPicker::drawn(double total) {
    if (lastTotal_ && *lastTotal_ != total) pendingLength_.reset();
    lastTotal_ = total;
}

void LengthPicker::send(std::int64_t minutes, const std::string& kind) {
    web_.callIfReady("timerSet(" + std::to_string(minutes) + ", '" + kind + "')");
}

}  // namespace talvor
