
/*
 * Connects stored calendar events to the shared rule evaluator in morvane::recurrence. An Event
 * gets its times from the date service but keeps its rule as the raw JSON value; each question
 * turns that value into text and passes it on with kReaders, which supplies the planner's own
 * reading of numbers and UNTIL.
 */
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Planner/Availability/FeedRule.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanAvailability {
namespace {

// Whole numbers by the planner's parseInt, UNTIL as an iCalendar date or date-time.
const recurrence::Readers kReaders{
    [](std::string_view text) { return PlanJS::parseInt(text); },
    [](std::string_view text, const JSDate& dates) { return parseICSDate(text, false, dates); }};

}  // namespace

Event::Event(const JSONValue& raw, const JSDate& dates) : start(kNaN), end(kNaN) {
    if (!raw.isObject()) return;
    start = dates.timeOf(raw["start"]);
    end = dates.timeOf(raw["end"]);
    rrule = raw["rrule"];
    for (const JSONValue& x : record::elements(raw["exdates"])) exdates.push_back(dates.timeOf(x));
}

RuleParams ruleParams(JS::Operand rrule) {
    return recurrence::params(JS::toString(rrule));
}

std::optional<double> parseICSDate(std::string_view text, bool allDayParam, const JSDate& dates) {
    const std::string trimmed = JS::trim(text);
    const std::string_view t = trimmed;
    const auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (!ascii::isDigit(t[i])) return false;
        }
        return true;
    };
    const bool dateOnly = t.size() == 8;
    // The length tests must come first: they keep t[8], t[15] and both digit checks within the
    // text.
    const bool withTime = (t.size() == 15 || (t.size() == 16 && t[15] == 'Z')) && t[8] == 'T' && digits(9, 6);
    if (!(dateOnly || withTime) || !digits(0, 8)) return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) {
        std::int64_t value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (t[i] - '0');
        return value;
    };
    const std::int64_t year = number(0, 4), month = number(4, 2), day = number(6, 2);
    // Adding 0.0 turns a negative zero into plain zero and leaves other values, NaN included,
    // unchanged.
    if (allDayParam || dateOnly) return dates.local(year, month, day, 0, 0, 0, 0) + 0.0;
    const std::int64_t hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
    if (t.size() == 16) return JSDate::utc(year, month, day, hour, minute, second, 0);
    return dates.local(year, month, day, hour, minute, second, 0) + 0.0;
}

bool ruleOccursOn(const Event& ev, double day, const JSDate& dates) {
    return recurrence::occursOn(recurrence::read(JS::toString(ev.rrule), dates, kReaders), ev.start, day, dates);
}

bool eventOccursOn(const Event& ev, double day, const JSDate& dates) {
    // A missing or empty rule must go in as no rule, not as text; the event then falls on its
    // first start's date alone, still subject to its excluded dates.
    const std::optional<std::string> rule = JS::truthy(ev.rrule) ? std::optional(JS::toString(ev.rrule)) : std::nullopt;
    return recurrence::eventOccursOn(rule, ev.start, ev.exdates, day, dates, kReaders);
}

}  // namespace morvane::PlanAvailability
