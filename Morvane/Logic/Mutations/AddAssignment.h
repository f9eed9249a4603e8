#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Mutations/SeriesRecords.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::PlannerMutations {

// The choices an interface offers when adding; addAssignment checks nothing against them.
// "assignment", "test", "quiz", "homework", "project", "essay", "other"
[[nodiscard]] const std::vector<std::string>& assignmentTypes();
// 1, 2, 3, 5, 7, 14
[[nodiscard]] const std::vector<std::int64_t>& reminderDayChoices();
// "none", "daily", "weekly", "biweekly", "monthly", "custom"
[[nodiscard]] const std::vector<std::string>& recurrenceOptions();

// A filled-in assignment form.
struct NewAssignment {
    NewAssignment(std::string title, std::string classId, std::int64_t dueYear, std::int64_t dueMonth,
                  std::int64_t dueDay)
        : title(std::move(title)), classId(std::move(classId)), dueYear(dueYear), dueMonth(dueMonth), dueDay(dueDay) {}

    std::string title;  // stored trimmed
    std::string classId;
    std::string type = "assignment";
    std::int64_t dueYear;
    std::int64_t dueMonth;  // 1 to 12
    std::int64_t dueDay;
    std::optional<std::int64_t> dueHour;    // none: due at 23:59
    std::optional<std::int64_t> dueMinute;  // read only with dueHour
    std::string priority = "none";
    std::optional<std::int64_t> estMinutes;  // stored only above 0
    bool inClass = false;
    std::string description;  // stored trimmed
    std::string recurrence = "none";
    std::optional<Day> recurrenceEnd;     // the series' last day
    std::vector<std::int64_t> customDOW;  // weekdays of a "custom" series, 0 Sunday
    std::vector<std::int64_t> reminderDays;
    JSONValue::Array attachments;
};

// Why an assignment cannot be added. The cases carry no words: wording them is the caller's
// business, and what() gives only the case's name.
class AddError : public std::exception {
public:
    enum Case : std::uint8_t { noTitle, noClass, noDays, seriesTooLong };

    AddError(Case value) noexcept : value_(value) {}
    [[nodiscard]] Case value() const noexcept { return value_; }
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const AddError& a, const AddError& b) noexcept { return a.value_ == b.value_; }

private:
    Case value_;
};

// The most occurrences one series may have: ten years of a daily series. An end day beyond
// that is taken for a slip (a year 20260 for 2026) and refused, not filled in.
inline constexpr std::size_t maxSeriesOccurrences = 3660;

// Adds an assignment and returns its "id". A recurring one with an end day becomes a series:
// the root, then one occurrence per step (daily 1 day, weekly 7, biweekly 14, monthly 30) or,
// for "custom", per matching weekday at 23:59, up to and including the end day, each with
// "recurrence" "none" and "parentId" the root's id. When the class exists, every record gets
// one reminder per entry of reminderDays. Identifiers are drawn in the order the records are
// made: the root, its reminders, then each occurrence followed by its reminders.
//
// Throws AddError (noTitle, noClass, noDays, then seriesTooLong for more than
// maxSeriesOccurrences occurrences, checked in that order) before anything is written or any
// identifier drawn; nothing else is checked: an unknown class only suppresses the reminders, and
// month 13 or day 40 are stored as given.
std::string addAssignment(const NewAssignment& assignment, PlannerData& data, const PlannerContext& context);

}  // namespace morvane::PlannerMutations

template <>
struct std::hash<morvane::PlannerMutations::AddError> {
    std::size_t operator()(const morvane::PlannerMutations::AddError& error) const noexcept {
        return std::hash<int>()(error.value());
    }
};
