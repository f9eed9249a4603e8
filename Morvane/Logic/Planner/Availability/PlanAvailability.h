#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Planner/Availability/FeedRule.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanBlock.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// When a student can study: which calendar-feed events fall on a day, and each day's free
// time from study windows less commitments and events, widened by a buffer. Days are any
// time within them, read on whole local days of the caller's date service.
namespace morvane::PlanAvailability {

// One stored calendar-feed event, read as the recurrence rules need it.
struct Event {
    double start = 0;  // the first occurrence, ms; NaN when unreadable
    double end = 0;
    std::optional<JSONValue> rrule;
    std::vector<double> exdates;  // excluded occurrences, ms

    Event() = default;
    Event(double start, double end, std::optional<JSONValue> rrule = std::nullopt, std::vector<double> exdates = {})
        : start(start), end(end), rrule(std::move(rrule)), exdates(std::move(exdates)) {}
    // "start", "end" and "exdates" through new Date(x); a non-object gives NaN times, no rule.
    Event(const JSONValue& raw, const JSDate& dates);
};

// "SU" 0 … "SA" 6, the weekday numbering of JSDate::Fields.
inline constexpr std::array<std::pair<std::string_view, int>, 7> icsDOW = {
    {{"SU", 0}, {"MO", 1}, {"TU", 2}, {"WE", 3}, {"TH", 4}, {"FR", 5}, {"SA", 6}}};

using RuleParams = recurrence::Params;

// "FREQ=weekly;byday=MO" -> {FREQ: "weekly", BYDAY: "MO"}: names upper-cased, values as
// written, a later name wins, pieces without a name skipped. No "RRULE:" prefix is removed.
[[nodiscard]] RuleParams ruleParams(JS::Operand rrule);

// "20250110", "20250110T120000" (local) and "20250110T120000Z" (UTC) to ms; local midnight
// when `allDayParam` or without a time. No value for any other text; NaN when the local
// calendar cannot form the date.
[[nodiscard]] std::optional<double> parseICSDate(std::string_view text, bool allDayParam, const JSDate& dates);

// Whether the rule alone yields an occurrence on the local day holding `day`: DAILY and
// WEEKLY with INTERVAL (weeks run Sunday to Saturday), MONTHLY and YEARLY on the first
// start's day of month (every month, every year), UNTIL counted by local day, BYDAY as plain
// weekdays; any other frequency only on the first start's date.
[[nodiscard]] bool ruleOccursOn(const Event& ev, double day, const JSDate& dates);

// Whether the event takes place on the day: excluded dates and COUNT included (excluded days
// still use up COUNT). The count costs the same however long ago the rule began.
[[nodiscard]] bool eventOccursOn(const Event& ev, double day, const JSDate& dates);

// ---- Free time ----

struct CommitCat {
    std::string key, label, icon, color;
    friend bool operator==(const CommitCat&, const CommitCat&) = default;
};

// School, Sport, Club, Work, Sleep, Other, in that order.
[[nodiscard]] const std::vector<CommitCat>& commitCats();
// The row of a text key; the "other" row for anything else.
[[nodiscard]] const CommitCat& commitCat(JS::Operand key);

struct Readout {
    double today = 0;
    std::vector<std::pair<double, double>> week;  // (date, minutes), today first
    // The seven days' minutes added in order.
    [[nodiscard]] double total() const;
};

// The day's study windows in stored order, those with end after start.
[[nodiscard]] std::vector<PlanBlock> windowBlocks(double day, const PlannerData& data, const JSDate& dates);
// Commitments on the day's weekday; one running past midnight blocks [s, 1440] and [0, e] of
// the same day.
[[nodiscard]] std::vector<PlanBlock> commitmentBlocksFor(double day, const PlannerData& data, const JSDate& dates);
// The timed events of "calEvents", read once for questions about many days: reading an event
// (its times are texts) costs far more than asking whether it falls on a day.
class CalendarEvents {
public:
    CalendarEvents(const PlannerData& data, const JSDate& dates);
    // Timed events occurring on the day at their first start's time of day, cut at 1440,
    // labelled by title or "Busy"; all-day events block nothing. Each day is worked out once
    // (`dates` is the service the events were read with).
    [[nodiscard]] const std::vector<PlanBlock>& blocksFor(double day, const JSDate& dates) const;

private:
    struct Timed {
        Event event;
        PlanBlock block;  // minutes of the day
    };
    std::vector<Timed> timed_;
    mutable std::unordered_map<double, std::vector<PlanBlock>> byDay_;  // not shared between threads
};

// CalendarEvents(data, dates).blocksFor(day, dates).
[[nodiscard]] std::vector<PlanBlock> calendarBlocksFor(double day, const PlannerData& data, const JSDate& dates);
// mergeBlocks(commitment blocks + calendar blocks).
[[nodiscard]] std::vector<PlanBlock> busyBlocksFor(double day, const PlannerData& data, const JSDate& dates);
// The sorted union; touching blocks join and keep the first label.
[[nodiscard]] std::vector<PlanBlock> mergeBlocks(const std::vector<PlanBlock>& blocks);
// Free blocks (labels dropped) less each busy block widened by `buffer` on both sides.
[[nodiscard]] std::vector<PlanBlock> subtractBusy(const std::vector<PlanBlock>& free,
                                                  const std::vector<PlanBlock>& busy, double buffer);
// The day's free study time in pieces of at least min(15, sessionMin || 15) minutes; with
// `clipToNow`, nothing before now + 5 minutes (by today's clock, whatever the day).
[[nodiscard]] std::vector<PlanBlock> freeIntervalsFor(double day, bool clipToNow, const PlannerData& data,
                                                      const PlannerContext& context);
// The same with the calendar events already read.
[[nodiscard]] std::vector<PlanBlock> freeIntervalsFor(double day, bool clipToNow, const PlannerData& data,
                                                      const PlannerContext& context, const CalendarEvents& events);
[[nodiscard]] double availableMinutes(double day, bool clipToNow, const PlannerData& data,
                                      const PlannerContext& context);
[[nodiscard]] double availableTodayMinutes(const PlannerData& data, const PlannerContext& context);
[[nodiscard]] Readout readout(const PlannerData& data, const PlannerContext& context);
// Whether to ask the student to set up availability: nothing tells when they are free.
[[nodiscard]] bool needsAvailabilityCheck(const PlannerData& data);

}  // namespace morvane::PlanAvailability
