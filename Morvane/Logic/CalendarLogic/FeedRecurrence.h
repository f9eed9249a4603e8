#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Logic/Planner/Availability/FeedRule.h"

// Whether a stored calendar-feed event takes place on a local day, as the calendar views read
// it: the shared rule reader of recurrence:: with whole numbers read by parseInt below and UNTIL
// read as any iCalendar date or date-time (by default).
namespace morvane::CalendarLogic {

// An event record of "calEvents" as the occurrence test reads it. Times through new Date(value).
struct CalEvent {
    double start = 0;
    double end = 0;
    std::optional<std::string> rrule;  // JavaScript text of a truthy "rrule"
    std::vector<double> exdates;

    CalEvent() = default;
    CalEvent(const JSONValue& record, const JSDate& dates);
};

using RuleParams = recurrence::Params;

// "SU" 0 ... "SA" 6, as JSDate::Fields::weekday numbers the days.
[[nodiscard]] const std::unordered_map<std::string, int>& icsDow();

// The parts of a rule: upper-cased names to values as written; a later part replaces an earlier
// one; pieces without a name are skipped. "freq=weekly;BYDAY=mo" -> FREQ weekly, BYDAY mo.
[[nodiscard]] RuleParams ruleParams(std::string_view rule);

// A decimal whole number after optional white space and sign: " 7 " 7, "12abc" 12, "-0" -0,
// "0x10" 0; NaN without digits or without a text.
[[nodiscard]] double parseInt(std::optional<std::string_view> text);

// The weekday code without its ordinal: "1MO" -> "MO", "-1FR" -> "FR", "-MO" stays.
[[nodiscard]] ICS::Slice stripOrdinal(ICS::Slice units);

// How a rule's UNTIL text is read: its time, or none when it is not a date.
using UntilReader = std::optional<double> (*)(std::string_view until, const JSDate& dates);
// The calendar views' reading: the value trimmed and read as an iCalendar date or date-time.
[[nodiscard]] std::optional<double> calendarUntil(std::string_view until, const JSDate& dates);

// Whether the rule gives an occurrence on the local day of `day`: not before the event's first
// day, not after the UNTIL day; COUNT and excluded dates are not looked at.
[[nodiscard]] bool ruleOccursOn(const CalEvent& event, std::string_view rule, double day, const JSDate& dates,
                                UntilReader until = calendarUntil);

// Whether the event takes place on the local day of `day`: its rule (or its first day), its
// excluded dates, and COUNT, which counts the occurrences on earlier days, excluded ones included.
[[nodiscard]] bool eventOccursOn(const CalEvent& event, double day, const JSDate& dates,
                                 UntilReader until = calendarUntil);

}  // namespace morvane::CalendarLogic
