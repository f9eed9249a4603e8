/*
 * Carries out edits to single sessions of the stored plan: moving one to another day, setting its
 * day, time and length by hand, removing it, and changing the order within a day. Each edit works
 * on a copy of the session list, so a refused request leaves the plan as it was; reordering stores
 * its steps as it goes and restores them when it has to refuse. After a successful write the plan
 * goes through editPlan to be sorted again. The undos find sessions by id and not by position,
 * except that a removed session is inserted back near its old place.
 */
#include <cmath>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

constexpr double kMinutesPerDay = 1440;

// Outcome for a request that is turned down: a warning, no change and no undo. The checks that use
// it run before the plan is written.
PlanOutcome refusal(std::string text) {
    return {false, PlanToast{std::move(text), "warn"}, {}, false};
}

std::string weekdayName(double day, const JSDate& dates) {
    return PlanFormat::date(day, PlanFormat::Style::weekdayLong, dates);
}

bool sameCalendarDay(double a, double b, const JSDate& dates) {
    return dates.isSameDay(a, b);
}

// "That’s after TITLE is due" when the day lies after the local day of the assignment's due date.
std::optional<PlanOutcome> afterDue(const JSONValue& session, double day, const PlannerData& data,
                                    const JSDate& dates) {
    const auto assignment = asgnValue(data, session["assignmentId"]);
    if (!assignment || !JS::truthy((*assignment)["dueDate"])) return std::nullopt;
    // The due date is cut to the start of its day, so a session on the due day itself is still
    // allowed. Without an assignment or a due date there is nothing to exceed.
    if (!(day > dates.startOfDay(dates.timeOf((*assignment)["dueDate"])))) return std::nullopt;
    return refusal("That\u2019s after " + JS::toString((*assignment)["title"]) + " is due");
}

// Puts the saved keys back into the session with the text id, if it is still there.
bool restoreSaved(PlannerData& data, std::string_view id, const Prev& prev, bool setRule) {
    JSONValue::Array sessions = planSessions(data);
    const auto at = PlannerLogic::indexOfId(id, sessions);
    if (!at) return false;
    JSONObject& session = *sessions[*at].mutableObject();
    // setLiveSession saves its fields under a rule of its own and needs restoreSetEdit to put them
    // back; for the other caller a plain copy of each saved key is enough.
    if (setRule) {
        restoreSetEdit(session, prev);
    } else {
        for (const auto& [key, value] : prev.fields) session.set(key, value);
    }
    setPlanSessions(data, std::move(sessions));
    return true;
}

}  // namespace

// Moves a session to another day and keeps its clock time if that fits there, otherwise takes the
// time slotOn finds. Past days and days after the due date are refused, and the day it is already
// on gives an empty outcome.
PlanOutcome moveLiveSession(std::string_view id, double to, PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    auto found = findByTextId(data, id);
    if (!found) return {};
    JSONValue::Array& sessions = found->sessions;
    const std::size_t at = found->at;
    // A copy, not a reference, so the old values are still there for the snapshot and checks while
    // the list entry is changed.
    const JSONValue session = sessions[at];
    const double target = dates.startOfDay(to);
    const std::string key = dates.dayKey(target);
    if (JS::strictEquals(session["dayKey"], JSONValue(key))) return {};
    const std::string name = weekdayName(target, dates);
    if (dates.startOfDay(context.now()) > target) return refusal(name + " has already passed");
    if (auto refused = afterDue(session, target, data, dates)) return *refused;

    const bool clip = sameCalendarDay(target, context.now(), dates);
    std::vector<PlanBlock> busy;
    // The moving session is left out, so its own old times never block it. Finished sessions on
    // the day do count as busy.
    for (const JSONValue& s : sessions) {
        if (s.isObject() && record::isText(s["dayKey"], key) && !record::isText(s["id"], id)) {
            busy.push_back({JS::toNumber(s["start"]), JS::toNumber(s["end"]), std::nullopt});
        }
    }
    const std::vector<PlanBlock> room = PlanAvailability::subtractBusy(
        PlanAvailability::freeIntervalsFor(target, clip, data, context), busy, PlanConfig(data).breakMins());
    const double start = JS::toNumber(session["start"]);
    const double length = JS::toNumber(session["minutes"]);
    double newStart = start;
    // The old time stays only if one free block holds the whole session. Starting at 600 with 60
    // minutes, a block from 540 to 660 is enough, while one from 540 to 650 sends it to slotOn.
    if (std::ranges::none_of(room, [&](const PlanBlock& b) { return b.s <= start && b.e >= start + length; })) {
        const auto slot = PlanScheduler::slotOn(sessions, key, length, JSONValue(id), data, context);
        if (!slot) return refusal("No free time on " + name);
        newStart = *slot;
    }

    // session was copied before the edit, so this records the values the undo has to return to.
    const Prev prev = snapshot(session, moveKeys);
    JSONObject& moved = *sessions[at].mutableObject();
    moved.set("dayKey", key);
    moved.set("start", newStart);
    moved.set("end", JS::add(JSONValue(newStart), moved["minutes"]));
    moved.set("manual", true);
    moved.set("sittings", 1);
    setPlanSessions(data, std::move(sessions));
    editPlan(data, PlanScheduler::resortOrSort);

    const std::string sessionId(id);
    return {true, PlanExplain{"Moved to " + name + " at " + SessionPushes::fmtTime(newStart), std::nullopt},
            [sessionId, prev](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                // If the session has been removed since, the undo stops here and the plan is not
                // re-sorted.
                if (!restoreSaved(doc, sessionId, prev, false)) return std::nullopt;
                editPlan(doc, [](JSONObject& plan) {
                    if (JS::truthy(plan["stats"])) PlanScheduler::resort(plan);
                });
                return std::nullopt;
            },
            false};
}

// Sets day, start and length to what was asked, filling gaps from the session itself. In contrast
// to moveLiveSession it never looks for another time: an overlap is accepted and named in the
// message. Running past midnight, moving into the past and passing the due date are refused.
PlanOutcome setLiveSession(std::string_view id, const SessionChange& change, PlannerData& data,
                           const PlannerContext& context) {
    const JSDate& dates = context.dates;
    auto found = findByTextId(data, id);
    if (!found) return {};
    JSONValue::Array& sessions = found->sessions;
    const std::size_t at = found->at;
    const JSONValue session = sessions[at];
    const std::string day = change.day && !change.day->empty() ? *change.day : JS::toString(session["dayKey"]);
    const double dayTime = dates.keyToDate(day);
    // A start that is not a number would pass every check and be stored as null: it keeps the
    // session's start instead.
    const double start = change.start && std::isfinite(*change.start) ? *change.start : JS::toNumber(session["start"]);
    // A length of 0 or NaN counts as not given, so the session keeps its own minutes.
    const double length = change.minutes && *change.minutes != 0 && !std::isnan(*change.minutes)
                              ? *change.minutes
                              : JS::toNumber(session["minutes"]);
    // A missing or falsy sittings value counts as 1.
    const JSONValue sittings = JS::truthy(session["sittings"]) ? *session["sittings"] : JSONValue(1);
    const bool sameDay = JS::strictEquals(session["dayKey"], JSONValue(day));
    const bool sameStart = JS::strictEquals(session["start"], JSONValue(start));
    const bool sameLength = JS::strictEquals(session["minutes"], JSONValue(length));
    // Identical values alone do not end the edit: a session with 2 sittings still goes on and is
    // placed by hand.
    if (sameDay && sameStart && sameLength && JS::strictEquals(sittings, JSONValue(1))) return {false, {}, {}, true};
    // Ending exactly at midnight is allowed: 1380 + 60 = 1440 passes, 1400 + 60 = 1460 is refused.
    if (start + length > kMinutesPerDay) return refusal("That runs past midnight");
    // The check against the current time applies only when the day or start changes, so a session
    // that has already begun can still be made longer or shorter.
    const bool movedInTime = !(sameDay && sameStart);
    if (movedInTime && context.now() > dateAt(dayTime, start, dates)) return refusal("That time has already passed");
    if (auto refused = afterDue(session, dayTime, data, dates)) return *refused;

    // Worked out before the edit is written, since both the stored session and the message need
    // the names.
    const std::vector<PlanBlock> blocks = overlapCandidates(dayTime, day, id, sessions, data, dates);
    const std::vector<std::string> names = overlapNames(blocks, start, start + length);

    const Prev prev = snapshot(session, setKeys);
    JSONObject& edited = *sessions[at].mutableObject();
    placeByHand(edited, day, start, length, names);
    setPlanSessions(data, std::move(sessions));
    editPlan(data, PlanScheduler::resortOrSort);

    const std::string when =
        sameDay ? SessionPushes::fmtTime(start) : weekdayName(dayTime, dates) + " at " + SessionPushes::fmtTime(start);
    // A changed day or start is reported as a move, with the new length added if that changed too.
    // A change of length alone gives the title, the length and the time range instead.
    std::string text = movedInTime ? "Moved to " + when + (sameLength ? "" : ", " + PlanFormat::dur(length))
                                   : JS::toString(session["title"]) + " is now " + PlanFormat::dur(length) + ", " +
                                         SessionPushes::fmtTimeRange(start, start + length);
    if (!names.empty()) text += ", overlapping " + PlanFormat::twoAndMore(names);
    const std::string key(id);
    return {true, PlanExplain{text, std::nullopt},
            [key, prev](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                if (restoreSaved(doc, key, prev, true)) editPlan(doc, PlanScheduler::resortOrSort);
                return std::nullopt;
            },
            true};
}

// Takes the session out and keeps the whole record with its position for the undo. Without a plan
// array or a matching id the outcome is empty.
PlanOutcome removeLiveSession(std::string_view id, PlannerData& data) {
    if (!hasPlanArray(data)) return {};
    JSONValue::Array sessions = planSessions(data);
    const auto at = PlannerLogic::indexOfId(id, sessions);
    if (!at) return {};
    const JSONValue removed = sessions[*at];
    sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(*at));
    setPlanSessions(data, std::move(sessions));
    // Used for the removal and its undo alike, so both leave the plan sorted by the same rule. A
    // plan without stats is not re-sorted.
    const auto resortWithStats = [](JSONObject& plan) {
        if (JS::truthy(plan["stats"])) PlanScheduler::resort(plan);
    };
    editPlan(data, resortWithStats);
    const std::size_t position = *at;
    return {true,
            PlanExplain{"Removed a " + PlanFormat::dur(JS::toNumber(removed["minutes"])) + " session for " +
                            JS::toString(removed["title"]),
                        std::nullopt},
            [removed, position, resortWithStats](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                JSONValue::Array list = planSessions(doc);
                // The list may have become shorter since: position 5 in a list of 3 is cut to 3,
                // so the session goes at the end. Without the limit the iterator would lie past
                // the end.
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())), removed);
                setPlanSessions(doc, std::move(list));
                editPlan(doc, resortWithStats);
                return std::nullopt;
            },
            false};
}

// Puts one session next to another on the same day and lays out that day's open sessions again in
// the new order. before is the id of the neighbour in both cases; after decides on which side of
// it the session lands. Finished sessions keep their times and count as busy.
PlanOutcome reorderLiveSession(std::string_view id, std::string_view before, bool after, PlannerData& data,
                               const PlannerContext& context) {
    if (!hasPlanArray(data)) return {};
    const auto i = index(data, JSONValue(id));
    const auto j = index(data, JSONValue(before));
    if (!i || !j) return {};
    JSONValue::Array sessions = planSessions(data);
    const JSONValue moving = sessions[*i];
    // A session cannot be placed next to itself, and sessions on different days are not handled
    // here.
    if (*i == *j || !JS::strictEquals(moving["dayKey"], sessions[*j]["dayKey"])) return {};
    if (JS::truthy(moving["done"]) || JS::truthy(sessions[*j]["done"])) {
        return {false, PlanToast{"Finished sessions stay where they were", "info"}, {}, false};
    }
    const double day = context.dates.keyToDate(JS::toString(moving["dayKey"]));

    // Holds positions in sessions, not copies, so the layout below can write straight to the
    // entries. They stay valid because this local list is never re-sorted.
    std::vector<std::size_t> open;
    std::vector<PlanBlock> busy;
    for (std::size_t k = 0; k < sessions.size(); ++k) {
        if (!JS::strictEquals(sessions[k]["dayKey"], moving["dayKey"])) continue;
        if (JS::truthy(sessions[k]["done"])) {
            busy.push_back({JS::toNumber(sessions[k]["start"]), JS::toNumber(sessions[k]["end"]), std::nullopt});
        } else {
            open.push_back(k);
        }
    }
    const std::vector<std::size_t> current = jsStableSorted(open, [&](std::size_t a, std::size_t b) {
        return JS::toNumber(sessions[a]["start"]) - JS::toNumber(sessions[b]["start"]);
    });
    std::vector<std::size_t> order = current;
    std::erase(order, *i);
    // The neighbour is sure to be found: it is on the same day, not done and not the moving
    // session. With A, B, C, moving A after C gives B, C, A.
    auto target = std::ranges::find(order, *j);
    order.insert(after ? target + 1 : target, *i);
    if (order == current) return {};

    // The layout begins where the earliest open session started, so the group does not slide to an
    // earlier time.
    double cursor = JS::toNumber(sessions[current.front()]["start"]);
    const double breakMins = PlanConfig(data).breakMins();
    const bool clip = sameCalendarDay(day, context.now(), context.dates);
    std::vector<PlanBlock> windows;
    for (const PlanBlock& b : PlanAvailability::subtractBusy(
             PlanAvailability::freeIntervalsFor(day, clip, data, context), busy, breakMins)) {
        // Free blocks are cut to begin no earlier than that start, and those with nothing left are
        // dropped.
        const PlanBlock w{PlanJS::max(b.s, cursor), b.e, std::nullopt};
        if (w.e > w.s) windows.push_back(w);
    }
    // Saved before the first write, with just the three fields the layout changes.
    std::vector<Prev> saved;
    for (const std::size_t k : order)
        saved.push_back(snapshot(sessions[k], std::array<std::string_view, 3>{"start", "end", "manual"}));
    // Shared by the refusal below and the undo. It matches sessions by id, so it also works after
    // the plan has been re-sorted.
    const auto restore = [saved](PlannerData& doc) {
        for (const Prev& p : saved) {
            JSONValue::Array list = planSessions(doc);
            for (JSONValue& s : list) {
                if (!s.isObject() || !JS::strictEquals(s["id"], p.id)) continue;
                for (const auto& [key, value] : p.fields) s.mutableObject()->set(key, value);
                setPlanSessions(doc, std::move(list));
                // list has just been moved away, so the loop over it must end here; the next
                // snapshot reads the sessions again.
                break;
            }
        }
    };

    // Each session takes the first window with room from the cursor on, and the cursor only moves
    // forward, which keeps the order. With windows 540 to 600 and 660 to 780, a break of 10 and
    // lengths 45 and 60, the first gets 540 to 585. The cursor is then 595, and as 655 exceeds 600
    // the second starts at 660.
    for (const std::size_t k : order) {
        const double length = JS::toNumber(sessions[k]["minutes"]);
        std::optional<double> placed;
        for (const PlanBlock& w : windows) {
            const double candidate = PlanJS::max(w.s, cursor);
            if (w.e >= candidate + length) {
                placed = candidate;
                break;
            }
        }
        if (!placed) {
            // Everything laid out so far goes back, "manual" included, so the refusal leaves the
            // plan as it was and needs no undo.
            restore(data);
            return {false, PlanToast{"Not enough room left today to put them in that order", "warn"}, {}, false};
        }
        JSONObject& laid = *sessions[k].mutableObject();
        laid.set("start", *placed);
        laid.set("end", JS::add(JSONValue(*placed), laid["minutes"]));
        laid.set("manual", true);
        // Passed as a copy, because later turns and the message still read sessions.
        setPlanSessions(data, sessions);
        cursor = JS::toNumber(laid["end"]) + breakMins;
    }
    // Read from the local list, where the position still points to the moved session whatever
    // order the stored plan gets next.
    const std::string text =
        JS::toString(moving["title"]) + " now at " + SessionPushes::fmtTime(JS::toNumber(sessions[*i]["start"]));
    editPlan(data, PlanScheduler::resortOrSort);
    return {true, PlanExplain{text, std::nullopt},
            [restore](PlannerData& doc, const PlannerContext&) -> std::optional<PlanNotice> {
                // The old times are put back first and the plan sorted afterwards, so the order
                // follows the restored starts.
                restore(doc);
                editPlan(doc, PlanScheduler::resortOrSort);
                return std::nullopt;
            },
            false};
}

}  // namespace morvane::PlanLive
