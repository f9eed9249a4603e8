#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The calendar views: the month grid and its cells, the week strip, the assignments due on a
// day and the plan sessions of a day. Every record compares field by field; a NaN equals nothing.
namespace morvane::CalendarLogic {

// An assignment shown as a pill.
struct Pill {
    std::string id;
    std::string title;
    std::string color;  // the class's colour; "#888" without a class
    bool done = false;
    friend bool operator==(const Pill&, const Pill&) = default;
};

struct MonthCell {
    double date = 0;
    std::string key;
    std::int64_t dayNumber = 0;
    bool other = false;  // of the month before or after
    bool isToday = false;
    bool isSel = false;
    std::int64_t heavy = 0;  // open tests, quizzes and essays due
    std::optional<double> heatAlpha;
    std::vector<Pill> pills;                       // one or two items
    std::vector<std::optional<std::string>> dots;  // class colours when three or more
    std::int64_t planLeft = 0;
    JSONValue planMinutes;  // summed as JavaScript adds: a text "minutes" makes it a text

    [[nodiscard]] bool conflict() const { return heavy >= 2; }
    friend bool operator==(const MonthCell&, const MonthCell&) = default;
};

// A plan session in the week strip.
struct Study {
    std::string id;
    std::string assignmentId;
    std::string title;
    std::optional<std::string> color;
    bool done = false;
    double start = 0;
    double end = 0;
    std::optional<JSONValue> minutes;
    friend bool operator==(const Study&, const Study&) = default;
};

struct WeekDay {
    double date = 0;
    std::string key;
    std::string name;
    std::int64_t dayNumber = 0;
    bool isToday = false;
    bool isSel = false;
    std::vector<Pill> events;
    std::vector<Study> study;
    friend bool operator==(const WeekDay&, const WeekDay&) = default;
};

// One day of a month grid.
struct MonthDay {
    double date = 0;
    bool other = false;
    friend bool operator==(const MonthDay&, const MonthDay&) = default;
};

// The settings' "weekStart" as a number when truthy, else 0 (Sunday); not clamped.
[[nodiscard]] double weekStart(const PlannerData& data);
// "Sun" … "Sat" rotated to the first day of the week, as slice reads the start index.
[[nodiscard]] std::vector<std::string> weekdayNames(const PlannerData& data);
// Local midnight of the first day of the week holding d.
[[nodiscard]] double startOfWeek(double d, const PlannerData& data, const JSDate& dates);
// The first day of the week `offset` weeks from now; NaN when the clock or the offset is out of range.
[[nodiscard]] double calWeekStart(std::int64_t offset, const PlannerData& data, const PlannerContext& context);
// Seven consecutive days from d, d's time of day kept; seven NaN for an invalid d.
[[nodiscard]] std::vector<double> weekDays(double d, const JSDate& dates);
// Whole weeks around d's month: 28 to 42 days, the neighbouring months' days marked `other`.
[[nodiscard]] std::vector<MonthDay> monthDays(double d, const PlannerData& data, const JSDate& dates);

[[nodiscard]] MonthCell cell(double d, bool other, std::optional<double> sel, bool heatmap, const PlannerData& data,
                             const PlannerContext& context);
// The cells of d's month grid, in monthDays order, each equal to what cell() gives for its day;
// every due date and plan session is read once for the whole grid, not once a cell.
[[nodiscard]] std::vector<MonthCell> monthCells(double d, std::optional<double> sel, bool heatmap,
                                                const PlannerData& data, const PlannerContext& context);
[[nodiscard]] std::vector<WeekDay> week(std::int64_t offset, std::optional<double> sel, const PlannerData& data,
                                        const PlannerContext& context);

// The assignments due on d's local day, completed ones included, in document order.
[[nodiscard]] JSONValue::Array dueOn(double d, const PlannerData& data, const JSDate& dates);
// The same, open ones first, each group by due time.
[[nodiscard]] JSONValue::Array dayViewItems(double d, const PlannerData& data, const JSDate& dates);
// The same by due time.
[[nodiscard]] JSONValue::Array detailItems(double d, const PlannerData& data, const JSDate& dates);
// Open tests, quizzes and essays among the items.
[[nodiscard]] std::int64_t heavyCount(const JSONValue::Array& items);
// The live plan's sessions whose "dayKey" is this text, by start.
[[nodiscard]] JSONValue::Array planSessionsFor(std::string_view dayKey, const PlannerData& data);

[[nodiscard]] std::string esc(JS::Operand value);
[[nodiscard]] Pill pill(const JSONValue& item, const PlannerData& data);
[[nodiscard]] Study study(const JSONValue& session, const PlannerData& data);

}  // namespace morvane::CalendarLogic
