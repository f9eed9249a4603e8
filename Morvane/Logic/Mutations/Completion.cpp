/*
 * Ticks an assignment done or undone and decides whether minutes logged by the timer become its
 * actual minutes. The record changes first, in an update callback that passes its findings out
 * through captured locals. The activity log, plan sessions and streak follow only when a record
 * was found, and the captured flags then choose the returned note.
 */
#include "Morvane/Logic/Mutations/Completion.h"

#include <optional>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/PlanSync.h"
#include "Morvane/Logic/PlannerQueries.h"

namespace morvane::PlannerMutations {

CompletionNote setCompleted(std::string_view id, bool done, PlannerData& data, const PlannerContext& context,
                            bool studiedToday) {
    // Read before anything changes; an undo takes no timer minutes.
    const PlannerLogic::TimerTime timer = done ? PlannerLogic::timerTime(id, data) : PlannerLogic::TimerTime{};
    const JSONValue timerSource("timer");
    bool countedFromTimer = false;
    bool couldTakeTimerMinutes = false;
    std::optional<JSONValue> recordId;

    const bool found = update(id, data, [&](JSONObject& record) {
        record.set("completed", done);
        if (!done) {
            if (const auto from = record["actualFrom"]; from && *from == timerSource) {
                record.set("actualMinutes", JSONValue(nullptr));
                record.removeValue("actualFrom");
            }
        }
        const auto actual = record["actualMinutes"];
        const auto actualMinutes = actual ? actual->numberValue() : std::nullopt;
        const bool hasActualMinutes = actualMinutes && *actualMinutes > 0;
        const bool isStudySession = JS::truthy(record["studyFor"]);
        // With 30 timer minutes but timer.all false, this is true, the record keeps its minutes
        // and the note is TimerLogged with 30. With 20 minutes already on the record it is false
        // and the note is None.
        couldTakeTimerMinutes = done && !hasActualMinutes && !isStudySession && timer.total > 0;

        if (!done) {
            record.set("completedAt", JSONValue(nullptr));
        } else {
            if (couldTakeTimerMinutes && timer.all) {
                record.set("actualMinutes", timer.total);
                record.set("actualFrom", timerSource);
                countedFromTimer = true;
            }
            record.set("completedAt", context.nowISO());
        }
        recordId = record["id"];
    });
    if (!found) return CompletionNote::none();

    if (done) {
        PlannerLogic::logActivity("completed", JSONObject{{"id", recordId.value_or(nullptr)}}, data, context);
    }
    PlannerLogic::planSyncSessionsDone(id, done, data, context.dates);
    PlannerLogic::updateStreak(data, context, studiedToday);

    // Tested first, because couldTakeTimerMinutes is also true whenever the minutes were counted.
    if (countedFromTimer) return CompletionNote::countedFromTimer(timer.total);
    if (couldTakeTimerMinutes) return CompletionNote::timerLogged(timer.total);
    return CompletionNote::none();
}

// Replaces minutes already stored, including those entered by hand. Because of the "timer" source,
// a later undo in setCompleted clears them again.
void useTimerTime(std::string_view id, double minutes, PlannerData& data) {
    update(id, data, [minutes](JSONObject& record) {
        record.set("actualMinutes", minutes);
        record.set("actualFrom", "timer");
    });
}

}  // namespace morvane::PlannerMutations
