#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Model/RecordReading.h"

// The planner's queries over raw records, read with JavaScript semantics as the web
// application reads them.
namespace morvane::PlannerLogic {

// The due-time order: due time of a minus due time of b, as a JavaScript compare function.
// A record without a valid due date, or one that is not an object, makes it NaN, which
// jsStableSorted treats as "keep the order".
[[nodiscard]] double dueTimeOrder(const JSONValue& a, const JSONValue& b, const JSDate& dates);

// The records sorted stably in due-time order.
[[nodiscard]] JSONValue::Array sortedByDueTime(const JSONValue::Array& records, const JSDate& dates);

// The assignments the views list: every record outside a series in input order, then one
// pick per recurring series, series in JavaScript property order of their keys (index-like
// keys such as "7" first). The pick is a series' first open member in due-time order, else
// its last member. Completed, snoozed and study-session records stay.
[[nodiscard]] JSONValue::Array visible(const JSONValue::Array& assignments, const JSDate& dates);

// Not completed, and due on a local day before today. A missing or invalid due date is
// never overdue; earlier today is not overdue.
[[nodiscard]] bool isOverdue(const JSONValue& assignment, const PlannerContext& context);
// Due on today's local date, completed or not.
[[nodiscard]] bool isDueToday(const JSONValue& assignment, const PlannerContext& context);
// Due on tomorrow's local date, completed or not.
[[nodiscard]] bool isDueTomorrow(const JSONValue& assignment, const PlannerContext& context);

// Whether some class's "id" === id. A record without "id" matches only no id; null matches
// null, numbers by value (never NaN), arrays and objects nothing.
[[nodiscard]] bool classExists(JS::Operand id, const PlannerData& data);
// The same over the assignments.
[[nodiscard]] bool assignmentExists(JS::Operand id, const PlannerData& data);

// The position of the first object whose "id" is this text; an "id" of another kind never
// matches (the number 3 is not "3").
[[nodiscard]] std::optional<std::size_t> indexOfId(std::string_view id, const JSONValue::Array& records);

// The plan's sessions, in plan order, whose "assignmentId" === the "id" of some assignment;
// sessions of deleted assignments drop out. Empty without a plan, sessions or assignments.
[[nodiscard]] JSONValue::Array livePlanSessions(const PlannerData& data);
// The same among the sessions `wanted` keeps, with the assignments' ids already indexed:
// `isAssignmentId` tells whether some assignment's "id" === the value.
[[nodiscard]] JSONValue::Array livePlanSessions(const PlannerData& data,
                                                const std::function<bool(JS::Operand id)>& isAssignmentId,
                                                const std::function<bool(const JSONValue&)>& wanted);

// The assignments made to study for this one ("studyFor" is the id), in due-time order.
[[nodiscard]] JSONValue::Array studySessionsOf(std::string_view assignmentId, const PlannerData& data,
                                               const JSDate& dates);

struct TimerTime {
    double total = 0;  // minutes logged on the done sessions
    bool all = false;  // at least one session, and every one done with minutes logged
    friend bool operator==(const TimerTime&, const TimerTime&) = default;
};
// The minutes already timed on an assignment through its live plan sessions: a session
// counts when it is done and has a finite "loggedMins" above 0.
[[nodiscard]] TimerTime timerTime(std::string_view assignmentId, const PlannerData& data);

}  // namespace morvane::PlannerLogic
