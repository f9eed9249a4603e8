/*
 * Finds upcoming planned sessions that overlap calendar events or commitments, and either moves
 * them or records that they may stay. The search in conflictsWith serves the rest: freshConflicts
 * compares its result with signatures seen earlier, fixConflicts hands the sessions to relocate,
 * and leaveConflicts writes the overlapping names into the session's "overlapOk". The search
 * leaves out names found there, so a kept overlap is not reported again. Both changing functions
 * return an undo with their message.
 */
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

// The conflict toast stays up a little shorter than an undo.
constexpr double kConflictToastLife = 9000;

bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::ranges::any_of(names, [&](const std::string& n) { return text::equal(n, name); });
}

// The conflicts, with the calendar events read once by the caller or on the first day asked.
std::vector<Conflict> conflictsWith(const PlannerData& data, const PlannerContext& context,
                                    std::optional<PlanAvailability::CalendarEvents>& events) {
    // Sessions on the same day share one list of blocks. `events` is filled when the first day is
    // needed, so without upcoming sessions no event is parsed, and the caller can reuse it
    // afterwards.
    std::unordered_map<std::string, std::vector<PlanBlock>, text::Hash, text::Equal> blocksByDay;
    std::vector<Conflict> result;
    for (const JSONValue& session : upcoming(data, context)) {
        std::vector<std::string> accepted;
        for (const JSONValue& entry : record::elements(session["overlapOk"])) {
            if (const auto name = record::text(record::Property(&entry))) accepted.push_back(*name);
        }
        const double start = JS::toNumber(session["start"]);
        const double end = JS::toNumber(session["end"]);
        const std::string day = JS::toString(session["dayKey"]);
        auto blocks = blocksByDay.find(day);
        if (blocks == blocksByDay.end()) {
            const double midnight = context.dates.keyToDate(day);
            if (!events) events.emplace(data, context.dates);
            // A copy, because the commitments are appended to it and the original belongs to the
            // cache inside `events`.
            std::vector<PlanBlock> busy = events->blocksFor(midnight, context.dates);
            const std::vector<PlanBlock> commitments =
                PlanAvailability::commitmentBlocksFor(midnight, data, context.dates);
            busy.insert(busy.end(), commitments.begin(), commitments.end());
            blocks = blocksByDay.emplace(day, std::move(busy)).first;
        }
        std::vector<std::string> names;
        for (const PlanBlock& b : blocks->second) {
            // Touching is not overlapping: a session from 540 to 600 is clear of a block from 600
            // to 660. A session time that is NaN fails both comparisons and yields no conflict.
            // The blocks are neither merged nor widened by the buffer, so each keeps its own name.
            if (!(b.s < end && start < b.e)) continue;
            const std::string name = b.label && !b.label->empty() ? *b.label : "Busy";
            if (!listed(names, name)) names.push_back(name);
        }
        // Acceptance goes by name, not by time. A session with "Gym" accepted that also meets
        // "Choir" is still reported, with "Choir" alone.
        std::erase_if(names, [&](const std::string& n) { return listed(accepted, n); });
        if (!names.empty()) result.push_back({session, std::move(names)});
    }
    return result;
}

}  // namespace

std::vector<Conflict> conflicts(const PlannerData& data, const PlannerContext& context) {
    std::optional<PlanAvailability::CalendarEvents> events;
    return conflictsWith(data, context, events);
}

std::string conflictNames(const std::vector<Conflict>& list) {
    std::vector<std::string> names;
    for (const Conflict& c : list) {
        for (const std::string& label : c.labels) {
            // Each name appears once, in the order first met, even if several sessions share it.
            if (!listed(names, label)) names.push_back(label);
        }
    }
    return PlanFormat::twoAndMore(names);
}

// Session "s1" over Math and Gym gives "s1|Math,Gym". Times are not part of it, so a conflict
// counts as new when its names change, not when the session merely shifts under the same ones.
std::string conflictSig(const Conflict& conflict) {
    std::string sig = JS::toString(conflict.session["id"]) + "|";
    for (std::size_t i = 0; i < conflict.labels.size(); ++i) sig += (i ? "," : "") + conflict.labels[i];
    return sig;
}

FreshConflicts freshConflicts(const PlannerData& data, const PlannerContext& context,
                              const std::optional<Signatures>& seen) {
    FreshConflicts result;
    for (Conflict& c : conflicts(data, context)) {
        std::string sig = conflictSig(c);
        // Without earlier signatures nothing is fresh, yet the full set is still returned, so a
        // first call can serve as the baseline. This test must come before the next line moves
        // `sig` away.
        if (seen && !seen->contains(sig)) result.fresh.push_back(c);
        result.sig.insert(std::move(sig));
    }
    return result;
}

PlanNotice conflictToast(const std::vector<Conflict>& list) {
    const bool one = list.size() == 1;
    return PlanToastAction{std::to_string(list.size()) + " planned session" +
                               (one ? " now overlaps" : "s now overlap") + " " + conflictNames(list),
                           one ? "Move it" : "Move them", kConflictToastLife};
}

void markKept(JSONObject& session, const std::vector<std::string>& labels) {
    JSONValue::Array entries;
    if (const auto old = session["overlapOk"]; JS::truthy(old)) {
        // An earlier value that is not a list is kept as a single entry.
        entries = old->isArray() ? *old->arrayValue() : JSONValue::Array{*old};
    }
    for (const std::string& label : labels) entries.push_back(JSONValue(label));
    JSONValue::Array kept;
    std::unordered_set<JS::Key> seen;
    std::int64_t reference = 0;
    for (const JSONValue& entry : entries) {
        // The first of equal entries stays, so names accepted before keep their place and marking
        // twice adds nothing.
        if (seen.emplace(entry, ++reference).second) kept.push_back(entry);
    }
    session.set("overlapOk", JSONValue(std::move(kept)));
}

PlanOutcome fixConflicts(PlannerData& data, const PlannerContext& context) {
    // Moving sessions leaves the calendar as it is: its events are read once for both steps.
    std::optional<PlanAvailability::CalendarEvents> events;
    const std::vector<Conflict> list = conflictsWith(data, context, events);
    if (list.empty()) return {};
    const std::string names = conflictNames(list);
    JSONValue::Array ids;
    for (const Conflict& c : list) ids.push_back(idOrNull(c.session));
    const Relocation moved = relocate(ids, true, data, context, events);
    // With nothing placed there is no change to sort or undo, so the outcome is just the notice.
    if (moved.placed.empty()) return {false, noFreeTime(moved.stuck.size()), {}, false};
    editPlan(data, PlanScheduler::resortOrSort);

    const std::size_t placed = moved.placed.size();
    // Read back from the plan after the move, so the message shows the new times, in order of day
    // and start.
    const JSONValue::Array sessions = jsStableSorted(sessionsById(moved.placed, data), PlanJS::dayThenStart);
    const std::string title = "Moved " + std::to_string(placed) + " session" + plural(placed) + " off " + names + ": " +
                              fitWhen(sessions, context.dates);
    std::string reason =
        "Each went to the nearest free time before it's due, on the same day where there was room, around your "
        "classes, commitments and the rest of your plan.";
    // Sessions that found no room are added to the explanation, as in "1 didn't fit before its due
    // date and stays where it was."
    if (const std::size_t stuck = moved.stuck.size(); stuck > 0) {
        const bool one = stuck == 1;
        // Appended piece by piece: g++ 12 at -O3 misreads a chain of + here as overlapping copies.
        const std::string count = std::to_string(stuck);
        for (const std::string_view piece :
             {std::string_view(" "), std::string_view(count), std::string_view(" didn't fit before "),
              std::string_view(one ? "its" : "their"), std::string_view(" due date and "),
              std::string_view(one ? "stays" : "stay"), std::string_view(" where "),
              std::string_view(one ? "it was" : "they were"), std::string_view(".")}) {
            reason += piece;
        }
    }
    return {true, PlanExplain{title, reason}, relocationUndo(moved.prev), false};
}

PlanOutcome leaveConflicts(PlannerData& data, const PlannerContext& context) {
    const std::vector<Conflict> list = conflicts(data, context);
    if (list.empty()) return {};
    std::vector<std::pair<JSONValue, std::optional<JSONValue>>> saved;
    for (const Conflict& c : list) {
        // `c.session` is a copy taken before any marking, so this holds the earlier "overlapOk"
        // for the undo.
        saved.emplace_back(idOrNull(c.session), c.session["overlapOk"]);
        const auto at = index(data, c.session["id"]);
        if (!at) continue;
        // The list is fetched again for each conflict, changed as a copy and stored back, so the
        // marks of earlier rounds are kept.
        JSONValue::Array sessions = planSessions(data);
        if (JSONObject* session = sessions[*at].mutableObject()) markKept(*session, c.labels);
        setPlanSessions(data, std::move(sessions));
    }
    const bool one = list.size() == 1;
    const std::string title = "Left " + std::to_string(list.size()) + " session" + plural(list.size()) + " where " +
                              (one ? "it is" : "they are");
    return {true, PlanExplain{title, std::nullopt},
            [saved](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                for (const auto& [id, overlapOk] : saved) {
                    JSONValue::Array sessions = planSessions(doc);
                    for (JSONValue& s : sessions) {
                        if (!s.isObject() || !JS::strictEquals(s["id"], id)) continue;
                        s.mutableObject()->set("overlapOk", overlapOk);
                        setPlanSessions(doc, std::move(sessions));
                        break;
                    }
                }
                return std::nullopt;
            },
            false};
}

}  // namespace morvane::PlanLive
