#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"

// The records of a recurring series as adding and the series edit write them: a root that
// carries the recurrence, occurrences that copy it and point to it through "parentId", and
// the reminders of each record.
namespace morvane::PlannerMutations {

// A calendar day as a caller gives it: month 1 to 12; nothing is range-checked, and the
// calendar carries a day past the end of its month into the next.
struct Day {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    friend bool operator==(const Day&, const Day&) = default;
};

// Whether the record belongs to the series `seriesId`: an object whose "id" (the root) or
// "parentId" (an occurrence) is that text. Ids of other kinds never match (7 is not "7").
[[nodiscard]] bool isSeriesMember(const JSONValue& record, std::string_view seriesId);

// Days between the occurrences of a stepped series: daily 1, weekly 7, biweekly 14 and
// monthly 30 (not a calendar month). "custom" goes by weekday and has none, nor has any
// other text.
[[nodiscard]] std::optional<std::int64_t> recurrenceStep(std::string_view recurrence);

// printf's "%04d-%02d-%02d": 2026, 3, 4 -> "2026-03-04"; 12345, 13, 40 -> "12345-13-40".
[[nodiscard]] std::string dayText(std::int64_t year, std::int64_t month, std::int64_t day);
// "%04d-%02d-%02dT%02d:%02d:00", the local due text: "2026-03-04T23:59:00".
[[nodiscard]] std::string dueText(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                  std::int64_t minute);

// One occurrence of a stepped series: its time and its due text.
struct SeriesDate {
    double time = 0;
    std::string dueText;
};

// The occurrences after a first one due on day `day` of `month` of `year` at hour:minute,
// `step` days apart, up to and including `end`: for k = 1, 2, … the local time of day
// day + k·step at hour:minute, due text from its calendar fields and the given hour and
// minute. Stops at the first time that is invalid or later than `end`, or after `most` dates.
[[nodiscard]] std::vector<SeriesDate> steppedDates(const JSDate& dates, Day first, std::int64_t hour,
                                                   std::int64_t minute, std::int64_t step, double end,
                                                   std::size_t most = SIZE_MAX);

// A copy of the series root as one of its occurrences: a fresh "id" in the root's place, the
// occurrence's "dueDate", "recurrence" "none", no attachments, and "parentId" added last.
[[nodiscard]] JSONObject occurrenceOf(JSONObject root, std::string id, std::string dueDate, std::string_view parentId);

// What the reminders of one record share.
struct ReminderTarget {
    JSONValue assignmentId;  // the record's "id"
    JSONValue classId;
    std::string title;
    std::string className;
    JSONValue dueDate;  // the record's "dueDate"
};

// Appends one reminder per entry of `daysBefore`, in order, each with a fresh identifier:
// {"id","assignmentId","classId","title","className","dueDate","daysBefor","triggerAt"}.
// "daysBefor" is spelt as the web application spells it. "triggerAt" is the ISO text of
// `dueTime` less that many days; a trigger that is no valid time (an unreadable due text, an
// enormous number of days) is written "Invalid Date", which reads back as no time, so the
// reminder is kept but never falls due.
void appendReminders(JSONValue::Array& reminders, const ReminderTarget& target, double dueTime,
                     std::span<const double> daysBefore, const PlannerContext& context);

}  // namespace morvane::PlannerMutations
