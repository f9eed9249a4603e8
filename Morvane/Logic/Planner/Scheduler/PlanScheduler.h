#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanBlock.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The study plan: timed sessions for open assignments in the free time of a short horizon,
// under a daily cap, with the work that did not fit listed and explained; and the upkeep that
// keeps a stored plan sorted, counted and its split sittings joined.
//
// A plan object holds "generatedAt", "horizonDays", "sessions", "unplaced" and "stats"
// {"keptCount", "totalMins", "dayCount"}. A session holds "id", "assignmentId", "classId",
// "title", "type", "dayKey", "start", "end" and "minutes" (minutes from local midnight), and
// may gain "sittings", "parts", "manual", "overlapOk", "done", "loggedOn", "doneBy",
// "loggedMins", "prepAt" and "prepSkipped"; every reader keeps keys it does not know.
namespace morvane::PlanScheduler {

// The minute grid of session starts and lengths.
inline constexpr double step = 5;
// Work that prepares for one event and is spread over the days before it.
inline constexpr std::array<std::string_view, 4> chainTypes = {"test", "quiz", "project", "essay"};
inline constexpr std::array<std::string_view, 4> cramTypes = {"test", "quiz", "essay", "project"};

struct Options {
    JSONValue::Array keep;  // sessions kept exactly as they are
    // Only assignments whose "id" is one of these texts are planned.
    std::optional<std::unordered_set<std::string, text::Hash, text::Equal>> only;
    std::optional<double> horizonDays;  // days; the settings decide when absent, 0 or NaN
};

// One open assignment being planned.
struct Item {
    JSONValue a;
    std::string id;
    double due = 0;        // local midnight of the due day
    double remaining = 0;  // minutes still to place
};

// One day of the horizon.
struct Day {
    double date = 0;  // local midnight
    std::string key;
    std::vector<PlanBlock> free;      // shrinks as sessions are placed
    std::vector<PlanBlock> freeOrig;  // before any new session
    double used = 0;
    double cap = 0;
};

// 0 unless positive, else at least one step: 2 -> 5, 7 -> 5, 7.5 -> 10, 12.4 -> 10.
[[nodiscard]] double roundStep(double minutes);

// A new plan object from the document, the clock (read twice) and fresh ids (one per new
// session). Never changes the document, never throws.
[[nodiscard]] JSONObject generate(const Options& options, const PlannerData& data, const PlannerContext& context);

// ---- Upkeep ----

// Sorts the sessions by day, then start, and recomputes "totalMins" (JavaScript +, from 0) and
// "dayCount".
void resort(JSONObject& plan);
// resort when "stats" is truthy, else only the sort.
void resortOrSort(JSONObject& plan);
// The earliest start on the day at which `minutes` fit in free time, a break away from the
// day's other sessions (the one with `excludeId` aside); today never before now + 5.
[[nodiscard]] std::optional<double> slotOn(const JSONValue::Array& sessions, std::string_view dayKey, double minutes,
                                           JS::Operand excludeId, const PlannerData& data,
                                           const PlannerContext& context);
// The same with the calendar events already read, for callers asking about many days.
[[nodiscard]] std::optional<double> slotOn(const JSONValue::Array& sessions, std::string_view dayKey, double minutes,
                                           JS::Operand excludeId, const PlannerData& data,
                                           const PlannerContext& context,
                                           const PlanAvailability::CalendarEvents& events);
// The plan with the current plan's done sessions of existing assignments put first (those
// whose id the plan already holds left out), sorted; the statistics are not touched.
[[nodiscard]] JSONObject withDoneHistory(JSONObject plan, const PlannerData& data);
// Joins the stored plan's split sittings; false, and nothing touched, when none joined.
bool normalizePlanSessions(PlannerData& data);
// Joins consecutive sittings of one assignment on a day, at most max(0, breakMins || 0)
// apart, neither done nor placed by hand: 540-565 and 575-600 become 540-600 with
// "sittings" 2 and "parts" [25, 25]. Days come out in code-unit order of their keys.
[[nodiscard]] JSONValue::Array mergeSittings(const JSONValue::Array& sessions, double breakMins);
// "3 × 25m", "25+20m", "5 sittings" or "".
[[nodiscard]] std::string sittingLabel(const JSONValue& session);
// "2 of 3" by session id, for assignments planned in several sessions.
[[nodiscard]] std::unordered_map<std::string, std::string, text::Hash, text::Equal> partLabels(
    const JSONValue::Array& sessions);

// ---- Unplaced work ----

// Why an unplaced entry did not fit, as a sentence that starts in lower case.
[[nodiscard]] std::string unplacedReason(const JSONValue& entry, const PlannerData& data);
// Tests, quizzes, essays and projects that did not fit or were squeezed into sittings, once
// each, unplaced ones first.
[[nodiscard]] JSONValue::Array crammedItems(const JSONObject& plan, const PlannerData& data);

}  // namespace morvane::PlanScheduler
