/*
 * Adapts stored calendar events to the shared recurrence code. A record is first turned into a
 * CalEvent; the two occurrence tests then pass its fields on, together with a pair of readers that
 * fix how whole numbers and UNTIL texts are understood.
 */
#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::CalendarLogic {
namespace {

// The lambda exists because the reader is handed a plain view, while parseInt takes an optional
// one.
recurrence::Readers readers(UntilReader until) {
    return {[](std::string_view text) { return parseInt(text); }, until};
}

}  // namespace

CalEvent::CalEvent(const JSONValue& record, const JSDate& dates)
    : start(dates.timeOf(record["start"])), end(dates.timeOf(record["end"])) {
    // An empty or null "rrule" leaves the event without a rule, so that only its own dates count.
    if (JS::truthy(record["rrule"])) rrule = JS::toString(record["rrule"]);
    for (const JSONValue& x : record::elements(record["exdates"])) exdates.push_back(dates.timeOf(x));
}

const std::unordered_map<std::string, int>& icsDow() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::unordered_map<std::string, int> codes(PlanAvailability::icsDOW.begin(),
                                                            PlanAvailability::icsDOW.end());
    return codes;
}

RuleParams ruleParams(std::string_view rule) {
    return recurrence::params(rule);
}

// JavaScript's own white space, as the feed code's trim() reads it.
double parseInt(std::optional<std::string_view> text) {
    return text ? JS::parseDecimalInt(*text, JS::ecmaWhitespace) : kNaN;
}

ICS::Slice stripOrdinal(ICS::Slice units) {
    return recurrence::withoutOrdinal(units);
}

std::optional<double> calendarUntil(std::string_view until, const JSDate& dates) {
    const auto value = ICS::parseDateValue(until, nullptr, dates);
    return value ? std::optional(value->date) : std::nullopt;
}

// The rule comes from the argument; event.rrule is ignored, and of the event only its start is
// used.
bool ruleOccursOn(const CalEvent& event, std::string_view rule, double day, const JSDate& dates, UntilReader until) {
    return recurrence::occursOn(recurrence::read(rule, dates, readers(until)), event.start, day, dates);
}

bool eventOccursOn(const CalEvent& event, double day, const JSDate& dates, UntilReader until) {
    return recurrence::eventOccursOn(event.rrule, event.start, event.exdates, day, dates, readers(until));
}

}  // namespace morvane::CalendarLogic
