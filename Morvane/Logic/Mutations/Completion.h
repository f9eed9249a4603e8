#pragma once

#include <string_view>
#include <variant>

#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// Edits of the planner document. Each takes the document in-out, changes it in place and
// never fails; an identifier that names no assignment leaves the document as it was.
namespace morvane::PlannerMutations {

// What ticking an assignment done tells the caller about the study timer's minutes.
struct CompletionNote {
    // The minutes logged on the assignment's plan sessions became its actual minutes.
    struct CountedFromTimer {
        double minutes = 0;
        friend bool operator==(const CountedFromTimer&, const CountedFromTimer&) = default;
    };
    // The timer logged minutes, but not on every plan session, so they were not taken over.
    struct TimerLogged {
        double minutes = 0;
        friend bool operator==(const TimerLogged&, const TimerLogged&) = default;
    };
    // Anything else: not found, undone, nothing from the timer.
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };

    std::variant<CountedFromTimer, TimerLogged, None> value = None{};

    [[nodiscard]] static CompletionNote countedFromTimer(double minutes) { return {CountedFromTimer{minutes}}; }
    [[nodiscard]] static CompletionNote timerLogged(double minutes) { return {TimerLogged{minutes}}; }
    [[nodiscard]] static CompletionNote none() { return {None{}}; }

    // Same case and, with minutes, equal minutes as doubles: a NaN payload equals nothing.
    friend bool operator==(const CompletionNote&, const CompletionNote&) = default;
};

// Ticks the assignment done (or undoes the tick) and keeps the rest of the document in step,
// in this order: the record ("completed", "completedAt", and the timer's minutes as
// "actualMinutes" with "actualFrom" "timer" when every plan session was timed), a "completed"
// activity entry, the plan sessions ticked or unticked with "doneBy" "assignment", then the
// streak, which sees the change already made. An undo withdraws timer minutes but keeps
// minutes entered by hand; it takes back neither the activity entry nor a streak day.
// `studiedToday` lets today count for the streak although something due today is still open.
CompletionNote setCompleted(std::string_view id, bool done, PlannerData& data, const PlannerContext& context,
                            bool studiedToday);

// Stores the minutes as the assignment's "actualMinutes", from the "timer"; nothing else changes.
void useTimerTime(std::string_view id, double minutes, PlannerData& data);

}  // namespace morvane::PlannerMutations
