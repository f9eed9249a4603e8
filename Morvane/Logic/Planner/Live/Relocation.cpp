/*
 * Finds new times for a set of plan sessions on the coming days, heeding deadlines, free time and,
 * where possible, the daily cap. catchUp gathers the missed sessions, passes their ids to
 * relocate, re-sorts the plan once and words the result. relocate handles one session at a time
 * and stores the plan after each placement, so later sessions see where earlier ones went. It
 * saves the old fields up front, and relocationUndo wraps them into an undo. relocate does not
 * re-sort the plan, which is left to its caller.
 */
#include <cmath>
#include <limits>
#include <unordered_set>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Relocation looks at today and the next 13 days.
constexpr std::int64_t kMaxCandidateDays = 14;

// The candidate days of a session: today through the day before its due day (today alone
// without a due date), around its own day first when `nearOwn`.
std::vector<std::string> candidateDays(const JSONValue& session, bool nearOwn, double today, const PlannerData& data,
                                       const JSDate& dates) {
    // last is never earlier than today: a session due in three days gets today and the next two
    // days, while one due today or overdue still gets today.
    const auto due = deadline(session, data, dates);
    const double last = due ? PlanJS::max(today, dates.addDays(*due, -1)) : today;
    std::vector<std::string> days;
    for (std::int64_t i = 0; i < kMaxCandidateDays; ++i) {
        const double d = dates.addDays(today, i);
        // The negated comparison also stops the loop when the bound is NaN.
        if (!(d <= last)) break;
        days.push_back(dates.dayKey(d));
    }
    if (!nearOwn) return days;
    const auto own = record::text(session["dayKey"]);
    if (!own) return days;
    const auto assignment = asgnValue(data, session["assignmentId"]);
    // This holds while the session's own day is today or later. Once that day has passed, a study
    // session is offered the candidate days like any other.
    if (assignment && JS::truthy((*assignment)["studyFor"]) &&
        !JS::greaterThan(JSONValue(dates.dayKey(today)), session["dayKey"])) {
        return {*own};  // a study session stays on its own day
    }
    const auto at = std::ranges::find_if(days, [&](const std::string& d) { return text::equal(d, *own); });
    // An own day outside the list, for example one already past, or at its front needs no
    // reordering.
    if (at == days.end() || at == days.begin()) return days;
    // The own day leads, followed by the later days and then the earlier ones walking backwards.
    // With Monday to Friday and Wednesday as own day, the order is Wednesday, Thursday, Friday,
    // Tuesday, Monday.
    std::vector<std::string> order(at, days.end());
    order.insert(order.end(), std::make_reverse_iterator(at), days.rend());
    return order;
}

}  // namespace

Relocation relocate(const JSONValue::Array& ids, bool nearOwn, PlannerData& data, const PlannerContext& context) {
    // Starts empty and is filled by the other overload at the first slot search. A caller that
    // relocates several times can pass its own and have the events built once.
    std::optional<PlanAvailability::CalendarEvents> events;
    return relocate(ids, nearOwn, data, context, events);
}

// A session ends up in placed when a slot was found and in stuck when none was; a stuck one keeps
// its old day and time. Ids that are not in the plan are skipped and show up in neither list.
Relocation relocate(const JSONValue::Array& ids, bool nearOwn, PlannerData& data, const PlannerContext& context,
                    std::optional<PlanAvailability::CalendarEvents>& events) {
    const JSDate& dates = context.dates;
    const double today = dates.startOfDay(context.now());
    const double cap = PlanConfig(data).dailyCapMins();

    Relocation result;
    JSONValue::Array resolved;
    const JSONValue::Array stored = planSessions(data);
    for (const JSONValue& id : ids) {
        const auto found =
            std::ranges::find_if(stored, [&](const JSONValue& s) { return JS::strictEquals(s["id"], id); });
        if (found == stored.end()) continue;
        resolved.push_back(*found);
        // Taken before anything moves, so prev describes the plan as it was, including sessions
        // that later turn out to be stuck.
        result.prev.push_back(snapshot(*found, relocateKeys));
    }
    // The nearest deadline goes first, since it leaves the fewest days to choose from. Sessions
    // without a deadline count as infinitely far off. Two of them give infinity minus infinity,
    // which is NaN, so they are ordered by day and start, as equal deadlines are.
    resolved = jsStableSorted(resolved, [&](const JSONValue& a, const JSONValue& b) {
        const double order =
            deadline(a, data, dates).value_or(kInfinity) - deadline(b, data, dates).value_or(kInfinity);
        return order != 0 && !std::isnan(order) ? order : PlanJS::dayThenStart(a, b);
    });

    // Holds the ids still waiting for their turn. load leaves their minutes out because they are
    // due to be moved. With a cap of 120, 60 fixed minutes and 45 waiting ones, a 60-minute
    // session reaches exactly 120 and fits; counting the waiting 45 would give 165.
    std::unordered_set<JS::Key> pending;
    for (const JSONValue& s : resolved) pending.emplace(s["id"], 0);
    for (const JSONValue& moving : resolved) {
        const auto at = index(data, moving["id"]);
        if (!at) {
            pending.erase(JS::Key(moving["id"], 0));
            continue;
        }
        // Read anew on each turn, so load and slotOn work with the placements stored by earlier
        // turns.
        JSONValue::Array sessions = planSessions(data);
        const JSONValue session = sessions[*at];
        const std::vector<std::string> days = candidateDays(session, nearOwn, today, data, dates);
        const double length = JS::toNumber(session["minutes"]);
        const auto load = [&](const std::string& key) {
            double sum = 0;
            for (const JSONValue& s : sessions) {
                if (record::isText(s["dayKey"], key) && JS::truthy(s["minutes"]) &&
                    !pending.contains(JS::Key(s["id"], 0))) {
                    sum += JS::toNumber(s["minutes"]);
                }
            }
            return sum;
        };
        std::optional<std::pair<std::string, double>> slot;
        // The cap is a preference: the candidate days are first tried within it, and only if none
        // works are they tried again without it. Both rounds need a slot from slotOn.
        for (const bool capped : {true, false}) {
            for (const std::string& key : days) {
                if (capped && load(key) + length > cap) continue;
                if (!events) events.emplace(data, dates);
                if (const auto start =
                        PlanScheduler::slotOn(sessions, key, length, session["id"], data, context, *events)) {
                    slot.emplace(key, *start);
                    break;
                }
            }
            if (slot) break;
        }
        // Its own minutes weigh on no day until its turn is over.
        pending.erase(JS::Key(moving["id"], 0));
        const JSONValue id = idOrNull(session);
        if (!slot) {
            result.stuck.push_back(id);
            continue;
        }
        JSONObject& rewritten = *sessions[*at].mutableObject();
        rewritten.set("dayKey", slot->first);
        rewritten.set("start", slot->second);
        rewritten.set("end", JS::add(JSONValue(slot->second), rewritten["minutes"]));
        rewritten.set("manual", true);
        rewritten.set("sittings", 1);
        // The mark belonged to the old position, and the new one comes from a slot search, so it
        // is cleared.
        rewritten.set("overlapOk", std::nullopt);
        setPlanSessions(data, std::move(sessions));
        result.placed.push_back(id);
    }
    return result;
}

PlanOutcome::Undo relocationUndo(std::vector<Prev> prev) {
    return [prev = std::move(prev)](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
        undoRelocate(prev, doc);
        return std::nullopt;
    };
}

PlanOutcome catchUp(PlannerData& data, const PlannerContext& context,
                    const std::optional<std::string>& timerSessionId) {
    if (!hasPlanArray(data)) return {};
    const JSONValue::Array missedSessions = missed(data, context, timerSessionId);
    if (missedSessions.empty()) return {false, PlanToast{"Nothing missed. You\u2019re caught up", "info"}, {}, false};
    JSONValue::Array ids;
    for (const JSONValue& s : missedSessions) ids.push_back(idOrNull(s));
    // nearOwn is false, so the days are tried in order from today, wherever the session stood
    // before.
    const Relocation moved = relocate(ids, false, data, context);
    // Nothing was stored in this case, so there is no re-sort and no undo.
    if (moved.placed.empty()) return {false, noFreeTime(moved.stuck.size()), {}, false};
    editPlan(data, PlanScheduler::resortOrSort);

    const std::size_t placed = moved.placed.size();
    std::string text = "Moved " + std::to_string(placed) + " session" + plural(placed);
    // Fetched again by id, because the copies in missedSessions still have the old days and times.
    const JSONValue::Array first = jsStableSorted(sessionsById(moved.placed, data), PlanJS::dayThenStart);
    if (!first.empty()) {
        const JSDate& dates = context.dates;
        const double day = dates.keyToDate(JS::toString(first[0]["dayKey"]));
        const double now = context.now();
        std::string word = PlanFormat::date(day, PlanFormat::Style::weekdayLong, dates);
        // The weekday name gives way to "today" or "tomorrow" when the day matches now, or now
        // plus 86400000 milliseconds, which is 24 hours.
        if (dates.isSameDay(day, now))
            word = "today";
        else if (dates.isSameDay(day, now + 86400000))
            word = "tomorrow";
        text += ". The first is " + word + " at " + SessionPushes::fmtTime(JS::toNumber(first[0]["start"]));
    }
    if (const std::size_t stuck = moved.stuck.size(); stuck > 0) {
        text +=
            ". " + std::to_string(stuck) + " didn\u2019t fit before " + (stuck == 1 ? "its" : "their") + " due date";
    }
    return {true, PlanToastAction{text, "Undo", undoLife}, relocationUndo(moved.prev), false};
}

}  // namespace morvane::PlanLive
