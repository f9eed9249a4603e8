/*
 * Computes new due dates, the choices of the minutes field, and the wording and order of trash
 * entries. Calendar arithmetic goes through JSDate, so days are moved in local time and not as
 * fixed spans of milliseconds. Times that cannot be read travel as NaN, and each function decides
 * what that becomes: a default time of day, a NaN stamp or no value.
 */
#include "Morvane/Logic/AssignmentsLogic/DueMoves.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/AssignmentsLogic/SeriesLabels.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Mutations/Trash.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::AssignmentsLogic {
namespace {

struct SnoozeChoice {
    std::string_view label;
    std::int64_t days;
};
constexpr std::array<SnoozeChoice, 4> kSnoozeChoices = {
    {{"Tomorrow", 1}, {"In 2 days", 2}, {"In 3 days", 3}, {"Next week", 7}}};

// Without a 'T', find gives npos, and adding 1 wraps to 0, so the whole text is returned.
std::string timePart(const std::string& stamp) {
    return stamp.substr(stamp.find('T') + 1);
}

std::string trashTitle(const JSONValue& entry, const PlannerData& data) {
    const JSONValue::Array& removed = record::elements(entry["assignments"]);
    const auto kind = entry["kind"];
    if (kind && *kind == JSONValue("class")) {
        std::int64_t n = 0;
        for (const JSONValue& assignment : removed) {
            // Entries with a truthy "studyFor" are left out of the number, so a class removed with
            // only such entries reads just "Class".
            if (!JS::truthy(assignment["studyFor"])) ++n;
        }
        if (n == 0) return "Class";
        return "Class and " + std::to_string(n) + " assignment" + (n == 1 ? "" : "s");
    }
    if (removed.empty()) return "Assignment";
    const auto classId = removed.front()["classId"];
    if (classId && !classId->isNull()) {
        // The class is looked up in the current data by the first removed entry; if it is no
        // longer there, the generic title below is used.
        if (const auto planClass = data.planClass(JS::toString(classId))) return planClass->name();
    }
    return "Assignment";
}

}  // namespace

std::vector<SnoozeOption> snoozeOptions(const PlannerContext& context) {
    std::vector<SnoozeOption> options;
    for (const SnoozeChoice& choice : kSnoozeChoices) {
        options.push_back({std::string(choice.label), choice.days, context.dates.addDays(context.now(), choice.days)});
    }
    return options;
}

std::string snoozedDue(std::int64_t days, const PlannerContext& context) {
    // The days are added first and the time of day replaced afterwards, so the current hour does
    // not affect the result.
    return context.dates.dayKey(context.dates.addDays(context.now(), days)) + "T23:59:00";
}

Rescheduled rescheduled(JS::Operand dueDate, std::string_view toDay, const JSDate& dates) {
    const auto current = dates.fields(dates.timeOf(dueDate));
    const auto day = dates.fields(dates.keyToDate(toDay));
    // Both the old due time and the new day must be readable, or the target is NaN. A due time of
    // 14:30:45 becomes 14:30:00 on the new day.
    const double target =
        current && day ? dates.local(day->year, day->month, day->day, current->hour, current->minute, 0, 0) : kNaN;
    return {dates.localStamp(target), target};
}

std::string movedDue(JS::Operand dueDate, std::string_view toDay, const JSDate& dates) {
    const double due = dates.timeOf(dueDate);
    // Unlike rescheduled, this neither parses nor checks `toDay`: it goes into the text as it is,
    // and an unreadable due time falls back to 23:59.
    return std::string(toDay) + "T" + (std::isnan(due) ? std::string("23:59:00") : timePart(dates.localStamp(due)));
}

MinuteOptions minuteOptions(JS::Operand current, bool automatic) {
    double minutes = 0;
    if (const JSONValue* value = current.get()) {
        // Missing, non-numeric, zero and negative values all stay 0, and so does a fraction that
        // rounds to 0, such as 0.4. They select the empty choice.
        if (const auto number = value->numberValue(); number && *number > 0) minutes = JS::round(*number);
    }
    MinuteOptions result;
    const MinuteOption empty = automatic ? MinuteOption{"", "Auto"} : MinuteOption{"0", "None"};
    result.options.push_back(empty);
    const bool standard =
        std::find(Estimates::choices.begin(), Estimates::choices.end(), minutes) != Estimates::choices.end();
    // A non-standard value gets an option of its own, because otherwise `selected` would name a
    // value that is not in the list.
    if (minutes != 0 && !standard) result.options.push_back({jsNumberString(minutes), fmtDur(minutes)});
    for (const std::int64_t choice : Estimates::choices) {
        result.options.push_back({std::to_string(choice), fmtDur(static_cast<double>(choice))});
    }
    result.selected = minutes != 0 ? jsNumberString(minutes) : empty.value;
    return result;
}

std::optional<double> parseIntValue(std::string_view text) {
    // The trim set, as the page's own trim() reads it; no digit is no value rather than NaN.
    const double value = JS::parseDecimalInt(text, JS::jsWhitespace);
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

JSONValue::Array trashSorted(const JSONValue::Array& entries) {
    return jsStableSorted(entries, [](const JSONValue& a, const JSONValue& b) {
        // The operands are swapped, `b` before `a`, which makes the order descending.
        return static_cast<double>(JS::localeCompare(JS::toString(b["at"]), JS::toString(a["at"])));
    });
}

std::string trashDetail(const JSONValue& entry, const PlannerData& data, const PlannerContext& context) {
    const double at = context.dates.timeOf(entry["at"]);
    // A part of a day counts as a whole one: 3.2 days left gives 4. An entry already past its time
    // gives 0 or less and is raised to 1.
    const double daysLeft =
        JS::max(std::ceil((at + PlannerMutations::kTrashKeepMs - context.now()) / gregorian::kMsPerDayDouble), 1);
    return trashTitle(entry, data) + " \u00B7 deleted " + context.relTimeISO(entry["at"]) + " \u00B7 kept " +
           jsNumberString(daysLeft) + " more day" + (daysLeft == 1 ? "" : "s");
}

}  // namespace morvane::AssignmentsLogic
