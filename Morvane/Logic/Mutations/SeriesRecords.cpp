/*
 * Builds the pieces of a recurring series: the step in days behind a recurrence text, the dates
 * that step reaches, and the JSON records of occurrences and reminders. steppedDates pairs each
 * time with a text from dueText, which puts the clock time after dayText's date. Nothing here
 * keeps state of its own; results go back to the caller or into the array it passes.
 */
#include "Morvane/Logic/Mutations/SeriesRecords.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerMutations {
namespace {

struct Step {
    std::string_view recurrence;
    std::int64_t days;
};
// recurrenceStep finds nothing for a text missing here, such as the "none" that occurrenceOf
// writes.
constexpr std::array kSteps = {Step{"daily", 1}, Step{"weekly", 7}, Step{"biweekly", 14}, Step{"monthly", 30}};

}  // namespace

bool isSeriesMember(const JSONValue& record, std::string_view seriesId) {
    return record::isText(record["id"], seriesId) || record::isText(record["parentId"], seriesId);
}

std::optional<std::int64_t> recurrenceStep(std::string_view recurrence) {
    for (const Step& step : kSteps) {
        if (text::equal(recurrence, step.recurrence)) return step.days;
    }
    return std::nullopt;
}

std::string dayText(std::int64_t year, std::int64_t month, std::int64_t day) {
    // A 64-bit number takes at most 20 characters with its sign, so three of them, two dashes and
    // the terminator need 63. Even unchecked input is never cut short, and length stays within the
    // buffer.
    char buffer[80];
    const int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                                     static_cast<long long>(month), static_cast<long long>(day));
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string dueText(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute) {
    // At most 46 characters are needed: two numbers of up to 20, "T", ":", ":00" and the
    // terminator.
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "T%02lld:%02lld:00", static_cast<long long>(hour),
                                     static_cast<long long>(minute));
    return dayText(year, month, day) + std::string(buffer, static_cast<std::size_t>(length));
}

// Each date is counted from the first day, not from the date before, so a shift at a clock change
// does not carry over to later ones. From 2026-03-30 with step 7, k = 1 asks for March 37, which
// becomes April 6, and k = 2 for March 44, April 13. The loop relies on a positive step to carry t
// past `end`.
std::vector<SeriesDate> steppedDates(const JSDate& dates, Day first, std::int64_t hour, std::int64_t minute,
                                     std::int64_t step, double end, std::size_t most) {
    std::vector<SeriesDate> out;
    if (std::isnan(end)) return out;  // nothing is later than NaN: the loop would never stop
    for (std::int64_t k = 1; out.size() < most; ++k) {
        std::int64_t offset = 0;
        std::int64_t day = 0;
        // Days this far out have no local time; the caller's numbers are not range-checked.
        if (__builtin_mul_overflow(k, step, &offset) || __builtin_add_overflow(first.day, offset, &day)) break;
        const double t = dates.local(first.year, first.month, day, hour, minute, 0, 0);
        if (std::isnan(t) || t > end) break;
        const auto fields = dates.fields(t);
        if (!fields) break;
        // The date is read back from t because `day` may lie past the month's end; hour and minute
        // stay as asked, even where a clock change moves t.
        out.push_back({t, dueText(fields->year, fields->month, fields->day, hour, minute)});
    }
    return out;
}

// The root comes by value, so properties not set here carry over to the occurrence.
JSONObject occurrenceOf(JSONObject root, std::string id, std::string dueDate, std::string_view parentId) {
    root.set("id", std::move(id));
    root.set("dueDate", std::move(dueDate));
    root.set("recurrence", "none");
    root.set("attachments", JSONValue::Array());
    root.set("parentId", parentId);
    return root;
}

void appendReminders(JSONValue::Array& reminders, const ReminderTarget& target, double dueTime,
                     std::span<const double> daysBefore, const PlannerContext& context) {
    for (const double days : daysBefore) {
        // new Date(t) clips, and toISOString has no text for what falls outside.
        const double trigger = JSTime::clip(dueTime - days * gregorian::kMsPerDayDouble);
        reminders.push_back(JSONObject{{"id", context.newId()},
                                       {"assignmentId", target.assignmentId},
                                       {"classId", target.classId},
                                       {"title", target.title},
                                       {"className", target.className},
                                       {"dueDate", target.dueDate},
                                       {"daysBefor", days},
                                       {"triggerAt", JSDate::isoString(trigger)}});
    }
}

}  // namespace morvane::PlannerMutations
