#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The student's study load: minutes of work per day over a span of days, a summary of the
// coming days with a load level, and one proposal to move work off an overloaded day.
namespace morvane::Workload {

enum class Level { light, moderate, heavy, extreme };

// "light", "moderate", "heavy", "extreme".
[[nodiscard]] std::string_view rawValue(Level level);
[[nodiscard]] std::optional<Level> levelFromRawValue(std::string_view text);
// "Light", "Moderate", "Heavy", "Very heavy".
[[nodiscard]] std::string_view label(Level level);

struct Day {
    double date = 0;         // local midnight
    std::string key;         // its day key
    JSONValue::Array items;  // due assignments, then the assignments of the day's planned sessions
    double minutes = 0;      // remaining minutes of the due items plus plannedMins
    double plannedMins = 0;  // the minutes of the day's open sessions
    friend bool operator==(const Day&, const Day&) = default;
};

struct Summary {
    double wkStart = 0;  // local midnight of today
    double span = 0;     // 1 to 14 days
    std::vector<Day> days;
    JSONValue::Array items;  // each record once, by the text of its "id"
    double totalMins = 0;
    std::int64_t tests = 0;  // tests and quizzes among items
    JSONValue::Array overdue;
    double overdueMins = 0;
    Level level = Level::light;
    friend bool operator==(const Summary&, const Summary&) = default;
};

struct Overload {
    Day heavy;
    std::optional<JSONValue> movable;  // absent exactly when target is
    std::optional<Day> target;
    friend bool operator==(const Overload&, const Overload&) = default;
};

// The average over the days (undivided below one day): below 45 light, below 90 moderate,
// below 150 heavy, else extreme; NaN days or minutes are extreme.
[[nodiscard]] Level level(double totalMins, double days);

// The open assignments as the lists show them: one per recurring series (records that are
// not objects stay in).
[[nodiscard]] JSONValue::Array visibleOpen(const PlannerData& data, const PlannerContext& context);

// The longest walk byDay takes: a year and a day, also for an infinite count.
inline constexpr double kMaxDays = 366;

// The load of each day from the local day of start: open assignments due that day (one per
// recurring series, their remaining minutes) unless they have open study sessions, plus the
// planned sessions of the day (sessions of earlier days count on the first day). No days for
// a count of 0 or less or NaN; 2.5 gives three days; at most kMaxDays.
[[nodiscard]] std::vector<Day> byDay(double start, double days, const PlannerData& data, const PlannerContext& context);

// The coming "horizonDays" (7 when unset, at most 14, at least 1) from today.
[[nodiscard]] Summary weekSummary(const PlannerData& data, const PlannerContext& context);

// None when no upcoming day is over "dailyCapMins". Otherwise the heaviest such day and,
// when one fits, the biggest due assignment without open sessions (no tests or quizzes)
// with the latest earlier day that stays within the cap, else below the heavy day.
[[nodiscard]] std::optional<Overload> overloadNotice(const Summary& summary, const PlannerData& data,
                                                     const PlannerContext& context);

}  // namespace morvane::Workload
