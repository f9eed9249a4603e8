// The timer dialog's view model: opening and filling it, keeping it current while the run
// changes, the length chips and the class choices.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Timer/JSNumbers.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane {

// Before a run starts, a class is preselected: the linked session's own class, or else the one
// sessionClassNow finds. The dialog's contents are then built whole and assigned in one go, so the
// host opens the dialog on a complete model, and renderUI follows once that model is in place.
void StudyTimer::openToolsModal() {
    if (!run_.running) {
        std::optional<std::string> candidate;
        const std::optional<JSONValue> session =
            run_.sessionId ? planSession(JSONValue(*run_.sessionId)) : std::nullopt;
        if (session) {
            // A linked session decides alone. If it has no class, the clock is not consulted and
            // run_.classId stays as it was.
            const auto stored = (*session->objectValue())["classId"];
            if (stored && stored->stringValue()) candidate = *stored->stringValue();
        } else {
            candidate = sessionClassNow();
        }
        // An id with no class in the current document does not replace the earlier choice.
        if (candidate && !candidate->empty() && host_.data().planClass(*candidate)) {
            assign(run_.classId, candidate, "classId");
        }
    }
    // This check applies during a run too, so a class deleted while the timer runs is dropped
    // before the dialog lists its options.
    if (run_.classId && !host_.data().planClass(*run_.classId))
        assign(run_.classId, std::optional<std::string>(), "classId");
    // The pill gives way to the dialog but keeps its other fields; closeModalButton brings it back
    // through showPill while the run goes on.
    if (run_.running && views_.pill) {
        Pill hidden = *views_.pill;
        hidden.displayed = false;
        assign(views_.pill, std::optional<Pill>(hidden), "pill");
    } else if (!run_.running) {
        // Clearing needs no check of its own, because the host ignores an absent or finished
        // handle. The flag goes down with it so the two agree.
        host_.clearTimer(ticking_.interval);
        ticking_.intervalLive = false;
    }
    std::vector<ClassOption> options;
    for (const PlannerClass& planClass : host_.data().classes()) options.push_back({planClass.id(), planClass.name()});
    std::optional<std::string> linkedTitle;
    if (const std::optional<JSONValue> linked = linkedSession()) {
        // An empty string means a linked session without a title, while no value at all means no
        // session is linked.
        const auto title = (*linked->objectValue())["title"];
        linkedTitle = title && !title->isNull() ? JS::toString(title) : std::string();
    }
    // Save rows draw from the same counter in savePreset, so a dialog and a save row do not share
    // a number.
    ++views_.serials;
    Modal modal;
    modal.state = uiState();
    modal.playLabel = run_.running ? "Pause" : "Start";
    modal.playIcon = run_.running ? "pause" : "play";
    modal.linkedTitle = linkedTitle;
    modal.chips = chipList();
    modal.classOptions = std::move(options);
    modal.soundValue = focusChoice();
    modal.pushHint = host_.showsPushHint();
    modal.serial = views_.serials;
    assign(views_.modal, std::optional<Modal>(std::move(modal)), "modal");
    host_.openTimerDialog();
    renderUI();
}

// Closing the dialog leaves the run untouched; a running timer carries on in the pill.
void StudyTimer::closeModalButton() {
    host_.closeTimerDialog();
    assign(views_.modal, std::optional<Modal>(), "modal");
    if (run_.running) showPill();
}

// An empty id means "no class" and is stored as an absent value, not as an empty string.
void StudyTimer::pickClass(std::string_view id) {
    assign(run_.classId, id.empty() ? std::nullopt : std::optional<std::string>(id), "classId");
    saveState();
}

void StudyTimer::setCustomValue(std::string_view text) {
    updateModal([&](Modal& modal) { modal.customValue = text; });
}

// Opening the field refills it with the current length, so a total of 1500 seconds shows 25 and an
// earlier unfinished entry is overwritten. customFocus counts up so that each opening is a visible
// change, even with the same minutes. Closing the field also drops an unfinished save row.
void StudyTimer::toggleCustom() {
    const std::string minutes = jsNumberString(JS::round(run_.total / 60));
    updateModal([&](Modal& modal) {
        modal.customHidden = !modal.customHidden;
        if (!modal.customHidden) {
            modal.customValue = minutes;
            ++modal.customFocus;
        } else {
            modal.saveRow.reset();
        }
    });
}

namespace {

// Typed lengths run from 1 to 180 minutes.
bool usableMinutes(double m) {
    // NaN fails here, so text that does not parse as a number is refused along with lengths out of
    // range.
    return JS::truthy(JSONValue(m)) && m >= 1 && m <= 180;
}
constexpr const char* kLengthError = "Enter 1\u2013180 minutes";

}  // namespace

// An unusable entry is refused before anything changes. A usable one ends the current run and
// leaves a stopped timer of the new length.
void StudyTimer::applyCustom() {
    const double m =
        JS::parseInt(views_.modal ? std::optional<std::string_view>(views_.modal->customValue) : std::nullopt);
    if (!usableMinutes(m)) {
        host_.toast(kLengthError, "error");
        return;
    }
    // The old run is taken apart before the new length goes in: its plan session is unlinked, its
    // ticking stopped, and its pending push withdrawn so that none arrives for an end that no
    // longer applies.
    unlinkSession();
    stopTicking();
    assign(run_.running, false, "running");
    cancelPush();
    // Both fields are in seconds: 45 typed minutes set 2700 left out of 2700.
    assign(run_.secs, m * 60, "secs");
    assign(run_.total, m * 60, "total");
    renderUI();
    // This has to follow the new total, since chipList compares each preset with run_.total.
    refreshChips();
    updateModal([](Modal& modal) {
        // An open save row sits with the custom field, so the field stays visible until the row is
        // settled.
        if (!modal.saveRow) modal.customHidden = true;
        modal.playLabel = "Start";
        modal.playIcon = "play";
    });
    pipSetLabel("Start");
}

// This only opens the row that asks for a name, or closes it if it is already open;
// confirmSavePreset does the storing. A field that parses to NaN or 0 falls back to the timer's
// current length, rounded to whole minutes.
void StudyTimer::savePreset() {
    double m = JS::parseInt(views_.modal ? std::optional<std::string_view>(views_.modal->customValue) : std::nullopt);
    if (!JS::truthy(JSONValue(m))) m = JS::round(run_.total / 60);
    if (!usableMinutes(m)) {
        host_.toast(kLengthError, "error");
        return;
    }
    if (!views_.modal) return;
    if (views_.modal->saveRow) {
        updateModal([](Modal& modal) { modal.saveRow.reset(); });
        return;
    }
    ++views_.serials;
    const SaveRow row{m, jsNumberString(m) + " min", views_.serials};
    updateModal([&](Modal& modal) { modal.saveRow = row; });
}

void StudyTimer::setPresetName(std::string_view name) {
    updateModal([&](Modal& modal) {
        if (modal.saveRow) modal.saveRow->name = name;
    });
}

void StudyTimer::cancelSavePreset() {
    updateModal([](Modal& modal) { modal.saveRow.reset(); });
}

// The length comes from the row, which fixed it when it opened, so later edits to the custom field
// do not alter the preset.
void StudyTimer::confirmSavePreset() {
    if (!views_.modal || !views_.modal->saveRow) return;
    const std::string name = JS::trim(views_.modal->saveRow->name);
    if (name.empty()) {
        host_.toast("Enter a name", "error");
        return;
    }
    // Copied out now because the row is reset below, before the length is used again.
    const double mins = views_.modal->saveRow->mins;
    host_.mutate([&](PlannerData& data) {
        JSONValue::Array presets = record::elements(data["timerPresets"]);
        presets.push_back(JSONValue(JSONObject{{"label", name}, {"mins", mins}}));
        data.set("timerPresets", JSONValue(std::move(presets)));
    });
    updateModal([](Modal& modal) { modal.saveRow.reset(); });
    // The timer takes on the preset's length, unless it already has it; a 25-minute preset
    // compares as 1500 seconds.
    if (run_.total != mins * 60) {
        assign(run_.secs, mins * 60, "secs");
        assign(run_.total, mins * 60, "total");
        renderUI();
    }
    updateModal([](Modal& modal) { modal.customHidden = true; });
    refreshChips();
    host_.toast("\"" + name + "\" saved", "success");
}

// An index outside the list removes nothing. Deleting the one preset that matched the current
// length makes the last chip light up with that length instead.
void StudyTimer::deletePreset(std::int64_t index) {
    host_.mutate([&](PlannerData& data) {
        JSONValue::Array presets = record::elements(data["timerPresets"]);
        if (index >= 0 && index < static_cast<std::int64_t>(presets.size())) presets.erase(presets.begin() + index);
        data.set("timerPresets", JSONValue(std::move(presets)));
    });
    refreshChips();
}

// Only the model is dropped here; unlike closeModalButton, this neither asks the host to close the
// dialog nor shows the pill.
void StudyTimer::modalRemoved() {
    assign(views_.modal, std::optional<Modal>(), "modal");
}

// Focus sound and stored state are brought up to date on each call, while the dialog is touched
// only when its state differs. Leaving "ready" also folds away the custom field and save row,
// which belong to a timer that has not started.
void StudyTimer::renderUI() {
    focusSync();
    saveState();
    const std::string state = uiState();
    if (views_.modal && views_.modal->state != state) {
        updateModal([&](Modal& modal) {
            modal.state = state;
            if (state != "ready") {
                modal.customHidden = true;
                modal.saveRow.reset();
            }
        });
    }
}

void StudyTimer::refreshChips() {
    if (!views_.modal) return;
    std::vector<Chip> chips = chipList();
    updateModal([&](Modal& modal) { modal.chips = std::move(chips); });
}

// One chip per stored preset, in stored order, then a last chip for a custom length. With presets
// of 25 and 50, a total of 1500 lights "25m" and the last chip reads "Custom"; a total of 2700
// lights neither, so the last chip is lit and reads "45m".
std::vector<StudyTimer::Chip> StudyTimer::chipList() const {
    const PlannerData data = host_.data();
    const auto presets = data["timerPresets"];
    std::vector<Chip> chips;
    bool matched = false;
    if (presets && presets->isArray()) {
        for (const JSONValue& preset : *presets->arrayValue()) {
            const auto object = preset.objectValue();
            const auto mins = object ? (*object)["mins"] : OptionalRef<const JSONValue>();
            const auto label = object ? (*object)["label"] : OptionalRef<const JSONValue>();
            const double minutes = JS::toNumber(mins);
            // Compared in seconds without rounding. Two presets of the same length both light up,
            // and a preset whose minutes are not a number matches nothing.
            const bool on = minutes * 60 == run_.total;
            matched = matched || on;
            chips.push_back(
                {JS::toString(mins) + "m", label && !label->isNull() ? JS::toString(label) : "", on, minutes});
        }
    }
    if (matched) {
        chips.push_back({"Custom", "Set your own length", false, std::nullopt});
    } else {
        chips.push_back({jsNumberString(JS::round(run_.total / 60)) + "m", "Set your own length", true, std::nullopt});
    }
    return chips;
}

std::optional<JSONValue> StudyTimer::linkedSession() const {
    return run_.sessionId ? planSession(JSONValue(*run_.sessionId)) : std::nullopt;
}

// Looks through today's sessions in order of start for the first one that is not done and is under
// way or about to begin. That session settles the answer: if its class is missing or unknown, the
// result is empty and later sessions are not tried.
std::optional<std::string> StudyTimer::sessionClassNow() const {
    const PlannerContext& context = host_.context();
    const std::optional<JSDate::Fields> fields = context.dates.fields(context.now());
    if (!fields) return std::nullopt;
    // Minutes since midnight, the scale the sessions' start and end are compared on: 14:05 is 845.
    const double minute = double(fields->hour * 60 + fields->minute);
    const std::string today = context.todayKey();
    const PlannerData data = host_.data();
    std::vector<JSONValue> todays;
    for (const JSONValue& session : PlannerLogic::livePlanSessions(data)) {
        const auto object = session.objectValue();
        const auto day = object ? (*object)["dayKey"] : OptionalRef<const JSONValue>();
        if (day && day->stringValue() && JS::strictEquals(day, JSONValue(today))) todays.push_back(session);
    }
    const auto start = [](const JSONValue& s) { return JS::toNumber((*s.objectValue())["start"]); };
    // The sort is stable, so of two sessions with the same start the one listed first in the plan
    // is tried first.
    todays = jsStableSorted(todays, [&](const JSONValue& a, const JSONValue& b) { return start(a) - start(b); });
    // A session from 840 to 900 matches from minute 830 to 899. A start or end that is not a
    // number fails the comparison, and the session is passed over.
    for (const JSONValue& session : todays) {
        const JSONObject& object = *session.objectValue();
        if (JS::truthy(object["done"])) continue;
        // From ten minutes before the start until the end.
        if (!(start(session) - 10 <= minute && JS::toNumber(object["end"]) > minute)) continue;
        const auto classId = object["classId"];
        if (classId && classId->stringValue() && data.planClass(*classId->stringValue()))
            return *classId->stringValue();
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace morvane
