/*
 * Turns open assignments and planned sessions into minutes per day, then into a week summary and a
 * notice about an overloaded day. byDay does the groundwork: an assignment with open sessions
 * counts through them on their days, another by its estimate on its due day. weekSummary runs it
 * over the configured horizon and merges the days. overloadNotice takes that Summary, picks the
 * heaviest day above the daily cap and seeks an earlier day for one of its assignments.
 * Assignments and sessions are linked by the text of their ids.
 */
#include "Morvane/Logic/Workload/Workload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::Workload {
namespace {

struct LevelName {
    std::string_view raw;
    std::string_view label;
};
// The entries must follow the order of Level's values: rawValue and label index by the value, and
// levelFromRawValue casts the index back.
constexpr std::array<LevelName, 4> kLevels = {
    {{"light", "Light"}, {"moderate", "Moderate"}, {"heavy", "Heavy"}, {"extreme", "Very heavy"}}};

using TextSet = std::unordered_set<std::string, text::Hash, text::Equal>;

// The assignments of open sessions, by the text of their "assignmentId".
TextSet plannedIds(const JSONValue::Array& openSessions) {
    TextSet ids;
    for (const JSONValue& session : openSessions) ids.insert(JS::toString(session["assignmentId"]));
    return ids;
}

// Finished sessions are dropped, so an assignment whose sessions are all done no longer counts as
// planned and returns to its due day.
JSONValue::Array openSessions(const PlannerData& data) {
    JSONValue::Array open;
    for (const JSONValue& session : PlannerLogic::livePlanSessions(data)) {
        if (!JS::truthy(session["done"])) open.push_back(session);
    }
    return open;
}

bool isTestOrQuiz(const JSONValue& record) {
    const auto type = record["type"];
    return type && (*type == JSONValue("test") || *type == JSONValue("quiz"));
}

}  // namespace

std::string_view rawValue(Level level) {
    return kLevels[static_cast<std::size_t>(level)].raw;
}
std::string_view label(Level level) {
    return kLevels[static_cast<std::size_t>(level)].label;
}

std::optional<Level> levelFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
        if (kLevels[i].raw == text) return static_cast<Level>(i);
    }
    return std::nullopt;
}

Level level(double totalMins, double days) {
    // Without this line NaN would fail the test below and the undivided total would be rated.
    if (std::isnan(days)) return Level::extreme;
    // A span under one day is not divided by, which would inflate the average. The limits are
    // exclusive: 630 minutes over 7 days average 90, which is already heavy.
    const double average = days >= 1 ? totalMins / days : totalMins;
    if (average < 45) return Level::light;
    if (average < 90) return Level::moderate;
    if (average < 150) return Level::heavy;
    return Level::extreme;
}

JSONValue::Array visibleOpen(const PlannerData& data, const PlannerContext& context) {
    JSONValue::Array open;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        if (!JS::truthy(record["completed"])) open.push_back(record);
    }
    return PlannerLogic::visible(open, context.dates);
}

std::vector<Day> byDay(double start, double days, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const JSONValue::Array visible = visibleOpen(data, context);
    const JSONValue::Array sessions = openSessions(data);
    const TextSet planned = plannedIds(sessions);

    struct Planned {
        JSONValue sum = 0;
        std::vector<std::string> ids;
    };
    std::unordered_map<std::string, Planned> byKey;
    const std::string firstKey = dates.dayKey(start);
    for (const JSONValue& session : sessions) {
        std::string key = JS::toString(session["dayKey"]);
        // An open session from before the first day is moved onto it, so work left over from
        // yesterday still counts when the range starts today.
        if (text::compareUTF16(key, firstKey) < 0) key = firstKey;
        Planned& slot = byKey[key];
        const auto minutes = session["minutes"];
        // Missing minutes are added as null, which counts as 0 in JavaScript, where undefined
        // would give NaN.
        slot.sum = JS::add(slot.sum, minutes ? JS::Operand(minutes) : JS::Operand(JSONValue()));
        std::string id = JS::toString(session["assignmentId"]);
        // Two sessions for one assignment on the same day add both their minutes but list it once.
        if (std::find(slot.ids.begin(), slot.ids.end(), id) == slot.ids.end()) slot.ids.push_back(std::move(id));
    }

    // The first record of each text id, for the session items.
    const JSONValue::Array& all = record::elements(data["assignments"]);
    std::unordered_map<std::string, const JSONValue*, text::Hash, text::Equal> recordById;
    for (const JSONValue& record : all) {
        if (!record.isObject()) continue;
        // Records are indexed by text ids, and emplace keeps the first of any duplicates. A
        // session without a match here still adds its minutes, but no item.
        if (const auto id = record["id"]; id && id->stringValue()) recordById.emplace(*id->stringValue(), &record);
    }

    std::vector<Day> result;
    // Written as a negation so that NaN also gives an empty result.
    if (!(days > 0)) return result;
    // Each record's due time is read once, not once per day.
    std::vector<double> dueTimes;
    for (const JSONValue& record : visible) dueTimes.push_back(dates.timeOf(record["dueDate"]));
    const double limit = std::min(days, kMaxDays);
    const Estimates::Index estimates(data);
    // A fractional span is rounded up: 2.5 days run i through 0, 1 and 2. The limit also bounds an
    // infinite span.
    for (double i = 0; i < limit; ++i) {
        Day day;
        day.date = dates.startOfDay(dates.addDays(start, static_cast<std::int64_t>(i)));
        day.key = dates.dayKey(day.date);
        double dueMinutes = 0;
        for (std::size_t r = 0; r < visible.size(); ++r) {
            const JSONValue& record = visible[r];
            // A planned assignment is skipped even when its sessions fall on other days; otherwise
            // its work would be counted twice.
            if (!dates.isSameDay(dueTimes[r], day.date) || planned.contains(JS::toString(record["id"]))) continue;
            day.items.push_back(record);
            dueMinutes += estimates.work(record);
        }
        if (const auto found = byKey.find(day.key); found != byKey.end()) {
            for (const std::string& id : found->second.ids) {
                if (const auto record = recordById.find(id); record != recordById.end())
                    day.items.push_back(*record->second);
            }
            day.plannedMins = JS::toNumber(found->second.sum);
        }
        day.minutes = dueMinutes + day.plannedMins;
        result.push_back(std::move(day));
    }
    return result;
}

Summary weekSummary(const PlannerData& data, const PlannerContext& context) {
    Summary summary;
    double horizon = PlannerSettings::cfgNumber(data, "horizonDays");
    // An unset or zero horizon becomes a week; others are held between 1 and 14, so 30 gives 14
    // and -3 gives 1.
    if (std::isnan(horizon) || horizon == 0) horizon = 7;
    summary.span = JS::max(1, std::min(horizon, 14.0));
    summary.wkStart = context.dates.startOfDay(context.now());
    summary.days = byDay(summary.wkStart, summary.span, data, context);

    TextSet seen;
    for (const Day& day : summary.days) {
        summary.totalMins += day.minutes;
        for (const JSONValue& record : day.items) {
            // An assignment may appear on several days through its sessions. Each day's minutes
            // count in the total, but the record is listed once, where it first appears.
            if (seen.insert(JS::toString(record["id"])).second) summary.items.push_back(record);
        }
    }
    for (const JSONValue& record : summary.items) {
        if (isTestOrQuiz(record)) ++summary.tests;
    }
    const Estimates::Index estimates(data);
    // Overdue work is drawn from the whole open list, not from the days, and its estimate stays
    // out of totalMins and so out of the level.
    for (const JSONValue& record : visibleOpen(data, context)) {
        if (!PlannerLogic::isOverdue(record, context)) continue;
        summary.overdue.push_back(record);
        summary.overdueMins += estimates.work(record);
    }
    summary.level = level(summary.totalMins, summary.span);
    return summary;
}

std::optional<Overload> overloadNotice(const Summary& summary, const PlannerData& data, const PlannerContext& context) {
    const double cap = PlannerSettings::cfgNumber(data, "dailyCapMins");
    const std::string today = context.dates.dayKey(context.now());
    std::vector<Day> upcoming;
    std::vector<Day> over;
    for (const Day& day : summary.days) {
        // The summary may have been made on an earlier day, so days now past are passed over.
        if (text::compareUTF16(day.key, today) < 0) continue;
        upcoming.push_back(day);
        if (day.minutes > cap) over.push_back(day);
    }
    if (over.empty()) return std::nullopt;
    // Safe to take the front because over is not empty here. In a stable sort, the earlier of two
    // equally heavy days wins.
    const Day heavy = jsStableSorted(over, [](const Day& a, const Day& b) { return b.minutes - a.minutes; }).front();

    const TextSet planned = plannedIds(openSessions(data));
    JSONValue::Array candidates;
    for (const JSONValue& record : heavy.items) {
        // Tests and quizzes are not offered for moving, nor is work that already has open
        // sessions.
        if (isTestOrQuiz(record) || planned.contains(JS::toString(record["id"]))) continue;
        candidates.push_back(record);
    }
    struct Candidate {
        JSONValue record;
        double remaining = 0;
    };
    std::vector<Candidate> ranked;
    const Estimates::Index estimates(data);
    for (const JSONValue& record : candidates) ranked.push_back({record, estimates.remaining(record)});
    // Largest remaining work first, so the search below tries the move that relieves the day most.
    ranked = jsStableSorted(ranked, [](const Candidate& a, const Candidate& b) { return b.remaining - a.remaining; });

    std::vector<Day> earlier;
    for (const Day& day : upcoming) {
        if (text::compareUTF16(day.key, heavy.key) < 0) earlier.push_back(day);
    }
    Overload result{heavy, std::nullopt, std::nullopt};
    // With nothing to move, or no day between today and the heavy one, the notice names the heavy
    // day alone.
    if (ranked.empty() || earlier.empty()) return result;

    // Picks the day closest before the heavy one. The list must not be empty, which both callers
    // check.
    const auto latestOf = [](std::vector<Day> days) {
        return jsStableSorted(days, [](const Day& a,
                                       const Day& b) { return static_cast<double>(JS::localeCompare(b.key, a.key)); })
            .front();
    };
    for (const Candidate& c : ranked) {
        std::vector<Day> fits;
        std::vector<Day> lighter;
        for (const Day& day : earlier) {
            // With a cap of 120, a heavy day of 200 and 60 minutes to move, a day at 50 fits with
            // 110. A day at 100 would reach 160, over the cap but still below 200, so it is merely
            // lighter.
            if (cap >= c.remaining + day.minutes) fits.push_back(day);
            if (heavy.minutes > c.remaining + day.minutes) lighter.push_back(day);
        }
        if (!fits.empty()) return Overload{heavy, c.record, latestOf(std::move(fits))};
        // The fallback is tried before the next candidate, so a larger assignment with just a
        // lighter day is preferred to a smaller one that would fit under the cap.
        if (!lighter.empty()) return Overload{heavy, c.record, latestOf(std::move(lighter))};
    }
    return result;
}

}  // namespace morvane::Workload
