#pragma once

#include <string>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The planner's offer of a study plan: whether to offer one, the sessions it proposes before
// the due day, and the day for one more session. Days are local midnights; a day count is
// their difference in days, a fraction across a daylight-saving change.
namespace morvane::StudyPlans {

struct Suggestion {
    std::string date;  // a day key
    std::string title;
    double minutes = 0;
    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// "autoStudyPlan" on; a truthy assignment that is no study session, not done in class, of a
// plan type, without sessions yet, and due at least two whole days after today (an invalid
// due day passes this last test).
[[nodiscard]] bool shouldOffer(JS::Operand assignment, const PlannerData& data, const PlannerContext& context);

// Two to five sessions in date order, one per 45 minutes of work left and at most one per day
// from today to the day before the due day, spaced evenly and ending on that day; lengths are
// rounded to 5 minutes, at least 15, the last taking the rest. Empty without work left or a
// valid due day. A test due in 10 days with 180 minutes left: days 3, 5, 7 and 9, 45 each.
[[nodiscard]] std::vector<Suggestion> suggestStudySessions(JS::Operand parent, const PlannerData& data,
                                                           const PlannerContext& context);

// Four days before the due day for a first session (today when that is too close), else the
// day after the latest session; never after the due day, never before today.
[[nodiscard]] std::string suggestSessionDate(JS::Operand parent, const PlannerData& data,
                                             const PlannerContext& context);

}  // namespace morvane::StudyPlans
