/*
 * Keeps plan objects consistent after they are built or edited: it sorts and counts sessions,
 * joins split sittings, finds a free start for a single session and words the labels for sittings
 * and parts. Most functions work on the list or plan they are given, and only
 * normalizePlanSessions writes to the document. Values are compared and added by JavaScript rules.
 * Where keys are collected, a rising reference number goes with each value, so that arrays and
 * objects count as distinct while equal texts and numbers still meet.
 */
#include <cmath>
#include <map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/Planner/Scheduler/SessionCounts.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanScheduler {

JSONValue totalMinutes(const JSONValue::Array& sessions) {
    // The result is a JSON value because + may turn into text: minutes 25 and "30" give "2530". An
    // empty list gives the number 0.
    JSONValue total(0);
    for (const JSONValue& s : sessions) total = JS::add(total, s["minutes"]);
    return total;
}

double dayCount(const JSONValue::Array& sessions) {
    // Sessions on the same day fall together in the set, so three sessions on two days give 2.
    std::unordered_set<JS::Key> days;
    std::int64_t reference = 0;
    for (const JSONValue& s : sessions) days.emplace(s["dayKey"], ++reference);
    return static_cast<double>(days.size());
}

JSONValue::Array sortedSessions(const JSONValue::Array& sessions) {
    return jsStableSorted(sessions, PlanJS::dayThenStart);
}

void resort(JSONObject& plan) {
    const JSONValue::Array sessions = sortedSessions(record::elements(plan["sessions"]));
    plan.set("sessions", JSONValue(sessions));
    // Existing statistics are copied so that other entries, such as "keptCount", survive the
    // recount. When "stats" is not an object, a new one is started.
    JSONObject stats = plan["stats"] && plan["stats"]->isObject() ? *plan["stats"]->objectValue() : JSONObject();
    stats.set("totalMins", totalMinutes(sessions));
    stats.set("dayCount", dayCount(sessions));
    plan.set("stats", JSONValue(std::move(stats)));
}

void resortOrSort(JSONObject& plan) {
    if (JS::truthy(plan["stats"])) {
        resort(plan);
        return;
    }
    plan.set("sessions", JSONValue(sortedSessions(record::elements(plan["sessions"]))));
}

std::optional<double> slotOn(const JSONValue::Array& sessions, std::string_view dayKey, double minutes,
                             JS::Operand excludeId, const PlannerData& data, const PlannerContext& context) {
    return slotOn(sessions, dayKey, minutes, excludeId, data, context,
                  PlanAvailability::CalendarEvents(data, context.dates));
}

std::optional<double> slotOn(const JSONValue::Array& sessions, std::string_view dayKey, double minutes,
                             JS::Operand excludeId, const PlannerData& data, const PlannerContext& context,
                             const PlanAvailability::CalendarEvents& events) {
    const double day = context.dates.keyToDate(dayKey);
    const auto dayFields = context.dates.fields(day);
    const auto nowFields = context.dates.fields(context.now());
    // Compares calendar fields rather than times, so any moment of the day counts. If either date
    // has no fields, the day is not treated as today.
    const bool isToday = dayFields && nowFields && dayFields->year == nowFields->year &&
                         dayFields->month == nowFields->month && dayFields->day == nowFields->day;
    const std::vector<PlanBlock> free = PlanAvailability::freeIntervalsFor(day, isToday, data, context, events);
    std::vector<PlanBlock> busy;
    for (const JSONValue& s : sessions) {
        if (!record::isText(s["dayKey"], dayKey) || JS::strictEquals(s["id"], excludeId)) continue;
        busy.push_back({JS::toNumber(s["start"]), JS::toNumber(s["end"]), std::nullopt});
    }
    for (const PlanBlock& gap : PlanAvailability::subtractBusy(free, busy, PlanConfig(data).breakMins())) {
        // The first gap that is long enough wins, and its start is returned as it is, without
        // rounding to the grid. With free time from 540 to 720, a session from 600 to 630 and a
        // break of 10, 60 minutes do not fit into 540-590 and start at 640.
        if (gap.e - gap.s >= minutes) return gap.s;
    }
    return std::nullopt;
}

JSONObject withDoneHistory(JSONObject plan, const PlannerData& data) {
    const JSONValue::Array own = record::elements(plan["sessions"]);
    std::unordered_set<JS::Key> ids;
    std::int64_t reference = 0;
    // Only ids of the given plan are collected here. A done session that the plan already holds is
    // thus not added twice, and the plan's own copy is the one that stays.
    for (const JSONValue& s : own) ids.emplace(s["id"], ++reference);
    JSONValue::Array sessions;
    for (const JSONValue& s : planSessions(data)) {
        if (!s.isObject() || !JS::truthy(s["done"]) || !asgnValue(data, s["assignmentId"])) continue;
        if (!ids.contains(JS::Key(s["id"], ++reference))) sessions.push_back(s);
    }
    // The done sessions go first because the sort is stable: on the same day and start they stay
    // ahead of the plan's own.
    sessions.insert(sessions.end(), own.begin(), own.end());
    plan.set("sessions", JSONValue(sortedSessions(sessions)));
    return plan;
}

JSONValue::Array mergeSittings(const JSONValue::Array& sessions, double breakMins) {
    const double gapMax = PlanJS::max(0, PlanJS::orElse(breakMins, [] { return 0; }));
    std::map<std::string, JSONValue::Array, text::UTF16Less> groups;
    // A session that is not an object becomes an empty one, since the joining below takes every
    // entry as an object.
    for (const JSONValue& s : sessions) groups[JS::toString(s["dayKey"])].push_back(s.isObject() ? s : JSONObject());
    // The parts a session already has are carried on, so joining an already joined session extends
    // its list; otherwise its minutes are its single part.
    const auto partsOf = [](const JSONObject& session, JSONValue minutes) {
        if (const auto parts = session["parts"]; JS::truthy(parts)) {
            return parts->isArray() ? *parts->arrayValue() : JSONValue::Array{*parts};
        }
        return JSONValue::Array{std::move(minutes)};
    };

    JSONValue::Array result;
    for (const auto& [key, group] : groups) {
        const JSONValue::Array byStart = jsStableSorted(group, [](const JSONValue& a, const JSONValue& b) {
            return JS::toNumber(a["start"]) - JS::toNumber(b["start"]);
        });
        // Marks where this day begins in the result, so that its first session is never compared
        // with the last one of the day before.
        const std::size_t first = result.size();
        for (const JSONValue& cur : byStart) {
            if (result.size() == first) {
                result.push_back(cur);
                continue;
            }
            // Each session is compared with the last result only. A run of three sittings
            // therefore joins step by step, while a session of another assignment in between ends
            // the run.
            JSONObject& prev = *result.back().mutableObject();
            const double gap = JS::toNumber(cur["start"]) - JS::toNumber(prev["end"]);
            // An overlap gives a negative gap and unreadable times give NaN; both fail the test,
            // and the sessions stay apart.
            const bool joins = JS::strictEquals(prev["assignmentId"], cur["assignmentId"]) && gap >= 0 &&
                               gap <= gapMax && !JS::truthy(prev["done"]) && !JS::truthy(cur["done"]) &&
                               !JS::truthy(prev["manual"]) && !JS::truthy(cur["manual"]);
            if (!joins) {
                result.push_back(cur);
                continue;
            }
            const JSONObject& next = *cur.objectValue();
            prev.set("end", next["end"]);
            // The minutes are added without the gap, so 540-565 and 575-600 span 60 minutes but
            // hold 50.
            const JSONValue minutes = JS::add(prev["minutes"], next["minutes"]);
            prev.set("minutes", minutes);
            const JSONValue one(1);
            prev.set("sittings", JS::add(JS::truthy(prev["sittings"]) ? *prev["sittings"] : one,
                                         JS::truthy(next["sittings"]) ? *next["sittings"] : one));
            // "minutes" already holds the sum here, so the earlier value is won back by
            // subtraction: 50 - 25 = 25. It is used only when prev has no parts yet.
            JSONValue::Array parts = partsOf(prev, JSONValue(JS::toNumber(minutes) - JS::toNumber(next["minutes"])));
            const JSONValue::Array curParts = partsOf(next, next["minutes"].value_or(JSONValue()));
            parts.insert(parts.end(), curParts.begin(), curParts.end());
            prev.set("parts", JSONValue(std::move(parts)));
        }
    }
    return result;
}

bool normalizePlanSessions(PlannerData& data) {
    auto plan = planObject(data);
    if (!plan) return false;
    const JSONValue::Array stored = record::elements((*plan)["sessions"]);
    const JSONValue::Array merged = mergeSittings(stored, PlanConfig(data).breakMins());
    // Joining only ever shortens the list, so an equal size means that nothing was joined.
    if (merged.size() == stored.size()) return false;
    const JSONValue::Array sorted = sortedSessions(merged);
    plan->set("sessions", JSONValue(sorted));
    if (const auto stats = (*plan)["stats"]; JS::truthy(stats) && stats->isObject()) {
        JSONObject counted = *stats->objectValue();
        // Only the day count is taken anew; "totalMins" is left as stored, as joining adds minutes
        // together and drops none.
        counted.set("dayCount", dayCount(sorted));
        plan->set("stats", JSONValue(std::move(counted)));
    }
    data.set("plan", JSONValue(std::move(*plan)));
    return true;
}

std::string sittingLabel(const JSONValue& session) {
    const auto parts = session["parts"];
    if (parts && parts->isArray() && parts->arrayValue()->size() > 1) {
        const JSONValue::Array& list = *parts->arrayValue();
        bool same = true;
        for (const JSONValue& p : list) same = same && JS::strictEquals(p, list.front());
        // Equal parts are named once with their number, so three parts of 25 give "3 × 25m". Up to
        // four unequal parts are written out, and from five on only their number is given.
        if (same) return std::to_string(list.size()) + " \u00D7 " + PlanFormat::dur(JS::toNumber(list.front()));
        if (list.size() <= 4) {
            std::string text;
            for (std::size_t i = 0; i + 1 < list.size(); ++i) text += JS::toString(list[i]) + "+";
            return text + PlanFormat::dur(JS::toNumber(list.back()));
        }
        return std::to_string(list.size()) + " sittings";
    }
    const auto sittings = session["sittings"];
    // Reached when there is no list of at least two parts; the bare count then serves if it is
    // above 1.
    if (session.isObject() && JS::truthy(sittings) && JS::toNumber(sittings) > 1) {
        return JS::toString(sittings) + " sittings";
    }
    return "";
}

// Counts the sessions of each assignment first, then numbers them in sorted order, so the labels
// follow the calendar and not the order of the input.
std::unordered_map<std::string, std::string, text::Hash, text::Equal> partLabels(const JSONValue::Array& sessions) {
    std::unordered_map<JS::Key, double> totals;
    std::int64_t reference = 0;
    for (const JSONValue& s : sessions) totals[JS::Key(s["assignmentId"], ++reference)] += 1;
    std::unordered_map<JS::Key, double> seen;
    std::unordered_map<std::string, std::string, text::Hash, text::Equal> labels;
    // An id that is an array or object is its own key: the sorted copy keeps no identity, so
    // such sessions count alone, which is what a fresh reference per session gives.
    for (const JSONValue& s : sortedSessions(sessions)) {
        const JS::Key key(s["assignmentId"], ++reference);
        const auto total = totals.find(key);
        // An assignment with a single session gets no label.
        if (total == totals.end() || total->second < 2) continue;
        // The counter is raised before it is printed, so the first of three sessions reads "1 of
        // 3". When two sessions share an id, the later label replaces the earlier one.
        labels[JS::toString(s["id"])] = jsNumberString(++seen[key]) + " of " + jsNumberString(total->second);
    }
    return labels;
}

}  // namespace morvane::PlanScheduler
