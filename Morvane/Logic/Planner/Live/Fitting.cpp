/*
 * Places sessions for new or enlarged assignments into the free time of an existing plan, without
 * moving the sessions already there. fitNew does the scheduling and the write; fitAdded and
 * addTime choose which ids to pass and turn the resulting Fit into a notice. PlannerData is the
 * shared state: a change to an assignment must be stored in it before fitNew runs, because fitNew
 * reads the assignments from there. The undo closures carry their own copies of the old values and
 * apply them to the document they are handed.
 */
#include <unordered_set>

#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

using TextSet = std::unordered_set<std::string, text::Hash, text::Equal>;

// Only a text id can match, so an entry whose id is missing or not text counts as outside the set.
bool idIn(const JSONValue& session, const TextSet& ids) {
    const auto id = record::text(session["id"]);
    return id && ids.contains(*id);
}

}  // namespace

std::optional<Fit> fitNew(const std::vector<std::string>& ids, bool force, const std::vector<std::string>& dropIds,
                          PlannerData& data, const PlannerContext& context) {
    if (!hasPlanArray(data)) return std::nullopt;
    if (!force && (!PlannerSettings::feat(data, "autoSchedule") || !isActive(data, context))) return std::nullopt;
    // Only open work that is not done in class, found by its text id.
    const JSONValue::Array assignments = assignmentList(data);
    // A set, so an id passed twice is planned once; unknown ids are skipped.
    TextSet only;
    for (const std::string& id : ids) {
        const auto at = PlannerLogic::indexOfId(id, assignments);
        if (!at) continue;
        const JSONValue& a = assignments[*at];
        if (!JS::truthy(a["completed"]) && !Estimates::isInClass(a)) only.insert(id);
    }
    if (only.empty()) return std::nullopt;

    const TextSet drop(dropIds.begin(), dropIds.end());
    // The scheduler is given only the upcoming sessions to plan around. Finished and past ones are
    // left out here but stay in the plan, because the new list is built from the saved one further
    // down.
    JSONValue::Array keep;
    std::unordered_set<JS::Key> keptIds;
    std::int64_t reference = 0;
    for (const JSONValue& s : upcoming(data, context)) {
        if (idIn(s, drop)) continue;
        keep.push_back(s);
        keptIds.emplace(s["id"], ++reference);
    }
    const JSONObject generated = PlanScheduler::generate({keep, only, std::nullopt}, data, context);
    Fit fit;
    for (const JSONValue& s : record::elements(generated["sessions"])) {
        // Only sessions whose id was not passed in count as added. The counter runs on from the
        // loop above, so a number given to a kept session is not reused for a generated one.
        if (!keptIds.contains(JS::Key(s["id"], ++reference))) fit.added.push_back(s);
    }
    fit.unplaced = record::elements(generated["unplaced"]);
    // With nothing added and no drop list the plan is untouched and the undo stays empty. With a
    // drop list the write goes ahead even if nothing was added, so the dropped sessions still
    // leave the plan.
    if (fit.added.empty() && drop.empty()) return fit;

    const JSONValue::Array saved = planSessions(data);
    JSONValue::Array sessions;
    // Starts from the saved sessions, not the generated ones, so a kept session is carried over as
    // it was stored.
    for (const JSONValue& s : saved) {
        if (!idIn(s, drop)) sessions.push_back(s);
    }
    sessions.insert(sessions.end(), fit.added.begin(), fit.added.end());
    editPlan(data, [&](JSONObject& plan) {
        plan.set("sessions", JSONValue(std::move(sessions)));
        PlanScheduler::resortOrSort(plan);
    });
    // Holds the whole earlier list by value and puts it back in place of the sessions the document
    // has by then. Without stats there is no resort, and the saved order stands.
    fit.undo = [saved](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
        editPlan(doc, [&](JSONObject& plan) {
            plan.set("sessions", JSONValue(saved));
            if (JS::truthy(plan["stats"])) PlanScheduler::resort(plan);
        });
        return std::nullopt;
    };
    return fit;
}

// Finds new assignments by comparing with ids the caller collected beforehand, which must have
// been turned into text the same way, by JS::toString. With no new ids fitNew has nothing to fit,
// so the result is none.
std::optional<FitAdded> fitAdded(const TextSet& beforeIds, PlannerData& data, const PlannerContext& context) {
    std::vector<std::string> fresh;
    for (const JSONValue& a : assignmentList(data)) {
        if (std::string id = JS::toString(a["id"]); !beforeIds.contains(id)) fresh.push_back(std::move(id));
    }
    auto fit = fitNew(fresh, false, {}, data, context);
    if (!fit) return std::nullopt;
    const TextSet freshIds(fresh.begin(), fresh.end());
    std::vector<std::string> missing;
    // Narrowed to the new assignments, so the notice names no other work that failed to fit.
    for (const JSONValue& entry : fit->unplaced) {
        const auto assignment = entry["assignment"];
        if (assignment && assignment->isObject() && idIn(*assignment, freshIds)) {
            missing.push_back(JS::toString((*assignment)["title"]));
        }
    }
    FitAdded result{*fit, {}};
    // No drop list was passed, so an empty added list means the plan did not change: the outcome
    // gets at most a warning, and no undo.
    if (fit->added.empty()) {
        if (!missing.empty()) {
            result.outcome.notice = PlanToast{
                "No free time left before " + missing.front() + " is due. Replan or free up some time.", "warn"};
        }
        return result;
    }
    // Counts assignments, not sessions. One essay split into three sessions gives size 1 and is
    // named with its times; two assignments with five sessions give "Added 2 new assignments to
    // your plan (5 sessions)".
    std::unordered_set<JS::Key> distinct;
    for (const JSONValue& s : fit->added) distinct.emplace(s["assignmentId"], 0);
    const bool one = distinct.size() == 1;
    std::string title;
    if (one) {
        const auto assignment = asgnValue(data, fit->added.front()["assignmentId"]);
        title = "Added \"" + JS::toString(assignment ? (*assignment)["title"] : std::nullopt) +
                "\" to your plan: " + fitWhen(fit->added, context.dates);
    } else {
        title = "Added " + std::to_string(distinct.size()) + " new assignments to your plan (" +
                std::to_string(fit->added.size()) + " sessions)";
    }
    std::string reason = std::string("Placed in your free time before ") + (one ? "it is" : "each is") +
                         " due, around your classes, commitments and the sessions already planned. Nothing else in "
                         "your plan moved.";
    if (!missing.empty()) {
        // Names at most two titles: one gives "room for A before it is due", four give "room for A
        // and B and 2 more before they are due".
        std::vector<std::string> firstTwo(missing.begin(),
                                          missing.begin() + std::min<std::ptrdiff_t>(2, std::ssize(missing)));
        reason += " There wasn't room for " + firstTwo[0] + (firstTwo.size() > 1 ? " and " + firstTwo[1] : "");
        if (missing.size() > 2) reason += " and " + std::to_string(missing.size() - 2) + " more";
        reason += std::string(" before ") + (missing.size() == 1 ? "it is" : "they are") + " due.";
    }
    result.outcome = {true, PlanExplain{title, reason}, fit->undo, false};
    return result;
}

PlanOutcome addTime(std::string_view id, double minutes, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array assignments = assignmentList(data);
    const auto at = PlannerLogic::indexOfId(id, assignments);
    if (!at) return {};
    // Copied, because the array is moved into the data below while the id and title are still
    // needed.
    const JSONValue before = assignments[*at];
    const std::optional<JSONValue> savedEstimate = before["estMinutes"];
    // The sum replaces the old estimate instead of adding to it, so what lies beyond the work done
    // and booked is exactly `minutes`: 30 done, 20 from sessions, 45 booked and 30 extra give 125.
    const double estimate =
        Estimates::done(before) + Estimates::sessionDone(before, data) + bookedMinutes(before["id"], data) + minutes;
    assignments[*at].mutableObject()->set("estMinutes", estimate);
    data.set("assignments", JSONValue(std::move(assignments)));
    const std::string title = JS::toString(before["title"]);
    const std::string extra = PlanFormat::dur(minutes);

    // Forced, so time is sought even with "autoSchedule" off or no active plan.
    const auto fit = fitNew({std::string(id)}, true, {}, data, context);
    if (!fit || fit->added.empty()) {
        // The raised estimate stays, so that the next replan finds the time; the notice says so.
        return {
            true,
            PlanToast{"No free time left before " + title + " is due. Its estimate went up by " + extra + ".", "warn"},
            {},
            false};
    }
    const std::string key(id);
    const PlanOutcome::Undo fitUndo = fit->undo;
    return {true,
            PlanExplain{"Added " + extra + " for " + title + ": " + fitWhen(fit->added, context.dates),
                        "The first free time before it's due, around your classes, commitments and the rest of your "
                        "plan. Its estimate went up by " +
                            extra + " so a replan keeps the extra time."},
            [fitUndo, key, savedEstimate](PlannerData& doc, const PlannerContext& ctx) -> std::optional<PlanNotice> {
                if (fitUndo) (void)fitUndo(doc, ctx);
                JSONValue::Array list = assignmentList(doc);
                // Looked up again by id, since positions may have changed by the time of the undo;
                // a deleted assignment is skipped. An estimate that was absent before is removed
                // again.
                if (const auto found = PlannerLogic::indexOfId(key, list)) {
                    list[*found].mutableObject()->set("estMinutes", savedEstimate);
                    doc.set("assignments", JSONValue(std::move(list)));
                }
                return std::nullopt;
            },
            false};
}

// The outcome carries an empty undo, so it offers no way back to the old sessions.
PlanOutcome clear(PlannerData& data) {
    data.set("plan", JSONValue());
    return {true, PlanToast{"Plan cleared", "info"}, {}, false};
}

}  // namespace morvane::PlanLive
