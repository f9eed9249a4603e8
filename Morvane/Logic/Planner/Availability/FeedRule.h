#pragma once

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"

// The one reader and evaluator of calendar-feed recurrence rules, used by the free-time
// planner and by the calendar views. It reads a deliberate subset of iCalendar rules: FREQ
// (DAILY, WEEKLY, MONTHLY, YEARLY), INTERVAL for daily and weekly rules (weeks run from
// Sunday), weekly BYDAY with any ordinal ignored, UNTIL (its local day included), COUNT
// (excluded days use it up) and excluded dates compared by local day; every other part is
// ignored. The two callers read whole numbers and UNTIL texts each their own way, so those
// readers are parameters; everything else is shared.
namespace morvane::recurrence {

// Rule parts: upper-cased names to values as written; a later part replaces an earlier one;
// pieces without a name are skipped. "freq=weekly;BYDAY=mo" -> FREQ weekly, BYDAY mo.
using Params = std::unordered_map<std::string, std::string, text::Hash, text::Equal>;
[[nodiscard]] Params params(std::string_view rule);

// A weekday code without its ordinal: "1MO" -> "MO", "-1FR" -> "FR", "+2TU" -> "TU"; a sign
// needs digits after it, so "-MO" stays.
template <typename Char>
[[nodiscard]] constexpr std::basic_string_view<Char> withoutOrdinal(std::basic_string_view<Char> code) {
    std::size_t i = !code.empty() && (code[0] == Char('+') || code[0] == Char('-')) ? 1 : 0;
    const std::size_t digits = i;
    while (i < code.size() && ascii::isDigit(code[i])) ++i;
    return i == digits ? code : code.substr(i);
}

// How the caller reads the whole numbers of INTERVAL and COUNT (NaN without digits) and the
// time of an UNTIL text (no value when it is not a date).
struct Readers {
    double (*integer)(std::string_view text);
    std::optional<double> (*until)(std::string_view text, const JSDate& dates);
};

// A rule read once: what every day's test needs.
struct Rule {
    std::string freq;  // upper-cased
    double interval = 1;
    std::optional<double> untilDay;  // local midnight of a readable UNTIL
    std::bitset<7> byDays;           // weekdays of BYDAY, Sunday 0; none when absent or unknown
    double count = kNaN;
};
[[nodiscard]] Rule read(std::string_view rule, const JSDate& dates, const Readers& readers);

// Whether the rule alone yields an occurrence on the local day holding `day`, for an event
// that first starts at `start`: not before that day, not after the UNTIL day; COUNT and
// excluded dates are not looked at.
[[nodiscard]] bool occursOn(const Rule& rule, double start, double day, const JSDate& dates);

// Whether the event takes place on the local day holding `day`: its excluded dates, then its
// rule (none: the first start's date alone) and COUNT, which counts the occurrences on earlier
// days, excluded ones included. The count costs the same however long ago the rule began.
[[nodiscard]] bool eventOccursOn(std::optional<std::string_view> rule, double start, std::span<const double> exdates,
                                 double day, const JSDate& dates, const Readers& readers);

}  // namespace morvane::recurrence
