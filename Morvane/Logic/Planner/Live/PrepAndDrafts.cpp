/*
 * Handles answers about prep time for past tests and quizzes, changes to a plan draft, and moving
 * an assignment's due date. prepAnswer and moveDueDate copy the assignment list, edit the copy,
 * store it whole and return an undo that puts the saved keys back. The draft functions work on a
 * separate JSON object, and the stored plan stays as it is until accept writes the draft into the
 * planner data. Undos look their item up again by text id, because its position can change between
 * the edit and the undo.
 */
#include <cmath>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/Planner/Scheduler/SessionCounts.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

// Above or below these the learned factor is reported as more or less prep time.
constexpr double kMorePrep = 1.02;
constexpr double kLessPrep = 0.98;
// The limit is inclusive: something due exactly seven days before today still qualifies, while
// something due today does not yet.
constexpr std::int64_t kAskDaysBack = 7;
// prepAnswer saves all three keys before it writes, so one undo covers both the answered and the
// skipped case.
constexpr std::string_view prepKeys[] = {"prep", "prepAt", "prepSkipped"};

// Writes the saved keys back into the assignment with the text id, when it is still there.
void restoreAssignment(PlannerData& data, const std::string& id,
                       const std::vector<std::pair<std::string, std::optional<JSONValue>>>& saved) {
    const auto assignments = data["assignments"];
    // The list may have changed since the edit, so a missing list, a value that is not an array or
    // an unknown id ends the undo quietly.
    if (!assignments || !assignments->isArray()) return;
    JSONValue::Array list = *assignments->arrayValue();
    const auto at = PlannerLogic::indexOfId(id, list);
    if (!at) return;
    // A key that was absent was saved as an empty optional and goes back through set in that form.
    for (const auto& [key, value] : saved) list[*at].mutableObject()->set(key, value);
    data.set("assignments", JSONValue(std::move(list)));
}

// The draft's session with this text id, found and replaced in place, then the draft re-sorted.
bool editDraftSession(JSONObject& draft, std::string_view id, const std::function<void(JSONObject&)>& body) {
    JSONValue::Array sessions = record::elements(draft["sessions"]);
    const auto at = PlannerLogic::indexOfId(id, sessions);
    if (!at) return false;
    // body changes a local copy, and the draft sees nothing until the array is set on it. The
    // re-sort comes last because it is handed the draft itself.
    body(*sessions[*at].mutableObject());
    draft.set("sessions", JSONValue(std::move(sessions)));
    PlanScheduler::resort(draft);
    return true;
}

}  // namespace

// Collects tests and quizzes whose due day passed within the last week and that have neither an
// answer nor a skip, then returns the one due most recently. Assignments with a truthy studyFor
// are left out. Once prepAnswer has recorded an answer or a skip, that assignment stops
// qualifying, so repeated calls work through the remaining ones.
std::optional<JSONValue> prepAskCandidate(const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const double today = dates.startOfDay(context.now());
    const double weekAgo = dates.addDays(today, -kAskDaysBack);
    JSONValue::Array asked;
    for (const JSONValue& a : assignmentList(data)) {
        if (!a.isObject() || !(record::isText(a["type"], "test") || record::isText(a["type"], "quiz"))) continue;
        if (!JS::truthy(a["dueDate"]) || JS::truthy(a["prep"]) || JS::truthy(a["prepSkipped"]) ||
            JS::truthy(a["studyFor"])) {
            continue;
        }
        // Comparing starts of day ignores the clock time: a quiz due at 09:00 today is not picked
        // at 15:00, only from tomorrow on.
        const double due = dates.startOfDay(dates.timeOf(a["dueDate"]));
        if (due < today && due >= weekAgo) asked.push_back(a);
    }
    // Subtracting a from b puts the latest due time first; equal times keep their list order
    // because the sort is stable.
    asked = jsStableSorted(asked, [&](const JSONValue& a, const JSONValue& b) {
        return dates.timeOf(b["dueDate"]) - dates.timeOf(a["dueDate"]);
    });
    if (asked.empty()) return std::nullopt;
    return asked.front();
}

// An unknown id, or an answer that is neither "skip" nor an entry of Estimates::prepStep(),
// returns an empty outcome and leaves the data untouched. A skip sets prepSkipped alone, while a
// real answer sets prep together with the time it was given.
PlanOutcome prepAnswer(std::string_view id, std::string_view answer, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array assignments = assignmentList(data);
    const auto at = PlannerLogic::indexOfId(id, assignments);
    if (!at) return {};
    const bool skip = answer == "skip";
    if (!skip && !Estimates::prepStep().contains(std::string(answer))) return {};
    JSONObject& assignment = *assignments[*at].mutableObject();
    std::vector<std::pair<std::string, std::optional<JSONValue>>> saved;
    for (const std::string_view key : prepKeys) saved.emplace_back(std::string(key), assignment[key]);
    if (skip) {
        assignment.set("prepSkipped", true);
    } else {
        assignment.set("prep", answer);
        assignment.set("prepAt", JSDate::isoString(context.now()));
    }
    // assignment refers into the vector that is moved away next, so the fields the message needs
    // are copied out first.
    const JSONObject answered = assignment;
    data.set("assignments", JSONValue(std::move(assignments)));

    std::string label;
    if (const auto classId = answered["classId"]; JS::truthy(classId)) {
        if (const auto found = data.planClass(JS::toString(classId))) label = found->name() + " ";
    }
    label += PlanFormat::typePlural(answered["type"]);
    // The probe carries the type and class of the answered assignment, so the factor is asked for
    // that kind of work and not for this one item. The data already contains the new answer here,
    // which is what lets the message say what holds from now on.
    JSONObject probe{{"id", ""}};
    probe.set("type", answered["type"]);
    probe.set("classId", answered["classId"]);
    const double factor = Estimates::prepFactor(JSONValue(probe), data).factor;
    // A factor of 1.25 gives 0.25 * 100 = 25 and the text "25% more"; 0.8 gives "20% less". A
    // factor of 1.01 lies between the two thresholds, so the message shows no percentage.
    const std::string percent = jsNumberString(JS::round(std::fabs(factor - 1) * 100));
    std::string text;
    if (skip) {
        text = "Skipped";
    } else if (factor > kMorePrep) {
        text = "From now on, " + label + " get about " + percent + "% more prep time";
    } else if (factor < kLessPrep) {
        text = "From now on, " + label + " get about " + percent + "% less prep time";
    } else {
        // charAt(0).toUpperCase(): labels start with a class name or an English plural.
        if (!label.empty()) label[0] = ascii::toUpper(label[0]);
        text = label + " keep the same prep time";
    }
    const std::string key(id);
    return {true, PlanToastAction{text, "Undo", undoLife},
            [key, saved](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                // With the three keys back, an assignment that prepAskCandidate would have offered
                // before the answer can be offered again while it is still within the week.
                restoreAssignment(doc, key, saved);
                return std::nullopt;
            },
            false};
}

// Makes the draft the stored plan, replacing the one that was there. A missing draft, a sessions
// value that is not an array and an empty array all end in the same warning with nothing changed.
// Success returns no undo.
PlanOutcome accept(const std::optional<JSONObject>& draft, PlannerData& data) {
    const auto sessions = draft ? (*draft)["sessions"] : std::nullopt;
    if (!sessions || !sessions->isArray() || sessions->arrayValue()->empty()) {
        return {false, PlanToast{"Nothing to accept", "warn"}, {}, false};
    }
    const std::size_t n = sessions->arrayValue()->size();
    // This has to come before data.set, while data still holds the previous plan. n was counted
    // from the draft, so the message reports the draft's own sessions, while the day count comes
    // from the stats of the plan built here.
    const JSONObject plan = PlanScheduler::withDoneHistory(*draft, data);
    const auto stats = plan["stats"];
    const double days = JS::toNumber(stats ? (*stats)["dayCount"] : std::nullopt);
    data.set("plan", JSONValue(plan));
    const std::string text = "Plan set. " + std::to_string(n) + " session" + plural(n) + " across " +
                             jsNumberString(days) + " day" + (days == 1 ? "" : "s");
    return {true, PlanToast{text, "success"}, {}, true};
}

// Filters the session out and keeps the others in their order, so there is no re-sort as in
// editDraftSession. The two totals are recomputed and other stats entries stay as they were. An
// unknown id removes nothing.
void draftDrop(std::string_view id, JSONObject& draft) {
    JSONValue::Array kept;
    for (const JSONValue& s : record::elements(draft["sessions"])) {
        if (!(s.isObject() && record::isText(s["id"], id))) kept.push_back(s);
    }
    // A draft without a stats object gets a new one here, holding just the two figures set below.
    JSONObject stats = draft["stats"] && draft["stats"]->isObject() ? *draft["stats"]->objectValue() : JSONObject();
    // Both figures are computed from kept, so this must happen before kept is moved into the
    // draft.
    stats.set("totalMins", PlanScheduler::totalMinutes(kept));
    stats.set("dayCount", PlanScheduler::dayCount(kept));
    draft.set("sessions", JSONValue(std::move(kept)));
    draft.set("stats", JSONValue(std::move(stats)));
}

// Replaces the day part of dueDate and keeps its clock part. The notice explains the move as
// relief for a day over the daily cap, so its wording fits only that kind of move.
PlanOutcome moveDueDate(std::string_view id, std::string_view dayKey, PlannerData& data,
                        const PlannerContext& context) {
    JSONValue::Array assignments = assignmentList(data);
    const auto at = PlannerLogic::indexOfId(id, assignments);
    if (!at) return {};
    JSONObject& assignment = *assignments[*at].mutableObject();
    const std::optional<JSONValue> old = assignment["dueDate"];
    const std::string oldText = JS::toString(old);
    const std::size_t t = oldText.find('T');
    // An old value ending in T14:30:00 keeps 14:30:00 on the new day. One without a T, or with
    // nothing after it, gets 23:59:00. When there is no second T, find returns npos and substr
    // takes everything to the end.
    std::string time = "23:59:00";
    if (t != std::string::npos) {
        const std::string second = oldText.substr(t + 1, oldText.find('T', t + 1) - (t + 1));
        if (!second.empty()) time = second;
    }
    const std::string moved = std::string(dayKey) + "T" + time;
    assignment.set("dueDate", moved);
    // The title and id are read before the list is moved away, because assignment refers into it.
    const std::string title = JS::toString(assignment["title"]);
    const JSONValue assignmentId = idOrNull(JSONValue(assignment));
    data.set("assignments", JSONValue(std::move(assignments)));
    PlannerLogic::logActivity("moved", JSONObject{{"id", assignmentId}}, data, context);

    const JSDate& dates = context.dates;
    const std::string newDay = PlanFormat::fmt(JSONValue(moved), PlanFormat::Style::weekdayLong, dates);
    const std::string oldDay = PlanFormat::fmt(old, PlanFormat::Style::weekdayLong, dates);
    const std::string key(id);
    return {true,
            PlanExplain{"Moved \"" + title + "\" to " + newDay,
                        oldDay +
                            " had more due than your daily cap allows, and this was the largest item on it that "
                            "isn't pinned to a date. " +
                            newDay + " is the latest earlier day with room, so it moves as little as possible."},
            [key, old](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                restoreAssignment(doc, key, {{"dueDate", old}});
                return std::nullopt;
            },
            false};
}

// Moves a draft session to another day at the time slotOn picks, and warns without changing the
// draft when there is none. An unknown id, or the day the session is already on, gives an empty
// result. The undo it returns takes the draft object, unlike the undos that restore planner data.
DraftMove draftMove(std::string_view id, std::string_view dayKey, JSONObject& draft, const PlannerData& data,
                    const PlannerContext& context) {
    const JSONValue::Array sessions = record::elements(draft["sessions"]);
    const auto at = PlannerLogic::indexOfId(id, sessions);
    if (!at) return {};
    const JSONValue& session = sessions[*at];
    if (JS::strictEquals(session["dayKey"], JSONValue(dayKey))) return {};
    const std::string dayName =
        PlanFormat::date(context.dates.keyToDate(dayKey), PlanFormat::Style::weekdayLong, context.dates);
    const auto start =
        PlanScheduler::slotOn(sessions, dayKey, JS::toNumber(session["minutes"]), JSONValue(id), data, context);
    if (!start) return {PlanToast{"No free time on " + dayName, "warn"}, {}};
    // session belongs to the local copy of the list, so it still shows the old day after the draft
    // has been rewritten.
    const std::string prevDay = JS::toString(session["dayKey"]);
    editDraftSession(draft, id, [&](JSONObject& s) {
        s.set("dayKey", dayKey);
        s.set("start", *start);
        // A start of 540 with 45 minutes gives an end of 585; start and end have to change
        // together.
        s.set("end", JS::add(JSONValue(*start), s["minutes"]));
        s.set("manual", true);
        s.set("sittings", 1);
    });
    const std::string key(id);
    return {PlanExplain{"Moved to " + dayName + " at " + SessionPushes::fmtTime(*start), std::nullopt},
            [key, prevDay](JSONObject& doc, const PlannerData& plannerData, const PlannerContext& ctx) {
                // The undo searches the draft as it stands at that moment. The old start is not
                // remembered, because other sessions may have taken that time since.
                const JSONValue::Array current = record::elements(doc["sessions"]);
                const auto found = PlannerLogic::indexOfId(key, current);
                if (!found) return;
                // Back to the old day at its first free time; without one only the day goes back.
                const auto slot = PlanScheduler::slotOn(current, prevDay, JS::toNumber(current[*found]["minutes"]),
                                                        JSONValue(key), plannerData, ctx);
                editDraftSession(doc, key, [&](JSONObject& s) {
                    s.set("dayKey", prevDay);
                    if (slot) s.set("start", *slot);
                    s.set("end", JS::add(s["start"], s["minutes"]));
                });
            }};
}

// Applies text values for day, time and length one by one. An empty day or time, or a length that
// does not parse to a positive number, leaves the stored value alone. Free time and overlaps are
// not checked here. An unknown id gives no notice.
std::optional<PlanNotice> draftApplyEdit(std::string_view id, std::string_view day, std::string_view time,
                                         std::string_view mins, JSONObject& draft) {
    const bool found = editDraftSession(draft, id, [&](JSONObject& s) {
        if (!day.empty()) s.set("dayKey", day);
        if (const double m = PlanJS::parseInt(mins); std::isfinite(m) && m > 0) s.set("minutes", m);
        // An unreadable time reads as 0 minutes, as the clock-text rule does everywhere in the plan.
        if (!time.empty()) s.set("start", PlanJS::toMin(time));
        // Computed after the fields above so it uses the start and length that now apply: a start
        // of 570 with 45 minutes ends at 615.
        s.set("end", JS::add(s["start"], s["minutes"]));
        s.set("manual", true);
        s.set("sittings", 1);
    });
    if (!found) return std::nullopt;
    return PlanToast{"Block updated", "success"};
}

}  // namespace morvane::PlanLive
