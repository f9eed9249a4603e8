/*
 * Answers questions about the plan without changing it. Most answers start from live(), which
 * leaves out sessions whose assignment is gone, and then filter by day key and by the current
 * minute of the day. index and sessionsById read the raw session list instead, so they also find
 * sessions of deleted assignments. Values are compared by JavaScript rules through the JS helpers,
 * so missing or malformed fields make a test fail or give NaN instead of raising an error.
 */
#include <cmath>
#include <map>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/SessionPushes.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {
namespace {

// The sort is stable, so sessions with equal starts keep their plan order.
JSONValue::Array byStart(const JSONValue::Array& sessions) {
    return jsStableSorted(sessions, [](const JSONValue& a, const JSONValue& b) {
        return SessionPushes::numericFieldOrder("start", a, b);
    });
}

// A session whose assignment cannot be found counts as not open.
bool assignmentOpen(const JSONValue& session, const PlannerData& data) {
    const auto assignment = asgnValue(data, session["assignmentId"]);
    return assignment && !JS::truthy((*assignment)["completed"]);
}

}  // namespace

// 16:30:59 gives 990. Comparisons with NaN are false, so under an invalid clock no session passes
// a test against the current minute.
double nowMinute(const PlannerContext& context) {
    const auto f = context.dates.fields(context.now());
    return f ? static_cast<double>(f->hour * 60 + f->minute) : kNaN;
}

JSONValue::Array live(const PlannerData& data) {
    return PlannerLogic::livePlanSessions(data);
}

JSONValue::Array upcoming(const PlannerData& data, const PlannerContext& context) {
    const JSONValue today(context.todayKey());
    const double now = nowMinute(context);
    JSONValue::Array result;
    for (const JSONValue& s : live(data)) {
        if (JS::truthy(s["done"])) continue;
        // Day keys compare as text, which matches date order only while they are zero-padded. A
        // session ending at 990 is no longer upcoming at minute 990, the same minute at which
        // missed() starts to count it. Completion of the assignment is not checked here.
        if (JS::greaterThan(s["dayKey"], today) ||
            (JS::strictEquals(s["dayKey"], today) && JS::toNumber(s["end"]) > now)) {
            result.push_back(s);
        }
    }
    return result;
}

JSONValue::Array pinned(const PlannerData& data, const PlannerContext& context) {
    JSONValue::Array result;
    for (const JSONValue& s : upcoming(data, context)) {
        if (JS::truthy(s["manual"])) result.push_back(s);
    }
    return result;
}

JSONValue::Array sessionsFor(std::string_view dayKey, const PlannerData& data) {
    JSONValue::Array result;
    for (const JSONValue& s : live(data)) {
        if (record::isText(s["dayKey"], dayKey)) result.push_back(s);
    }
    return byStart(result);
}

std::vector<DayGroup> daysGrouped(const PlannerData& data, const PlannerContext& context) {
    // The map supplies the order of the days. Sessions enter each group in plan order, and byStart
    // then sorts within the day.
    std::map<std::string, JSONValue::Array, text::UTF16Less> groups;
    for (const JSONValue& s : live(data)) groups[JS::toString(s["dayKey"])].push_back(s);
    std::vector<DayGroup> result;
    for (const auto& [key, sessions] : groups) {
        result.push_back({key, context.dates.keyToDate(key), byStart(sessions)});
    }
    return result;
}

std::string startSig(const PlannerData& data, const PlannerContext& context,
                     const std::optional<std::string>& timerSessionId, bool timerRunning) {
    std::string sig;
    for (const JSONValue& s : live(data)) {
        // The timer's session is listed even when it is not startable, for example after its end,
        // but only while it is live. With a1 startable and the timer paused on b2 the result is
        // "a1,b2~".
        const bool timers = timerSessionId && record::isText(s["id"], *timerSessionId);
        if (!timers && !startable(s, data, context)) continue;
        if (!sig.empty()) sig += ",";
        sig += JS::toString(s["id"]);
        if (timers) sig += timerRunning ? "*" : "~";
    }
    return sig;
}

// A session of today counts even after it has ended. Unforced fitting in fitNew depends on this,
// so it stops once the last planned day is over.
bool isActive(const PlannerData& data, const PlannerContext& context) {
    const std::string today = context.todayKey();
    for (const JSONValue& s : live(data)) {
        if (const auto key = record::text(s["dayKey"]); key && text::compareUTF16(*key, today) >= 0) return true;
    }
    return false;
}

bool startable(const JSONValue& session, const PlannerData& data, const PlannerContext& context) {
    if (JS::truthy(session["done"]) || !JS::strictEquals(session["dayKey"], JSONValue(context.todayKey())))
        return false;
    if (!assignmentOpen(session, data)) return false;
    const double now = nowMinute(context);
    // A session from 540 to 600 can be started from minute 530 up to 599; at 600 it has ended.
    return now >= JS::toNumber(session["start"]) - startEarly && JS::toNumber(session["end"]) > now;
}

JSONValue::Array missed(const PlannerData& data, const PlannerContext& context,
                        const std::optional<std::string>& timerSessionId) {
    const JSONValue today(context.todayKey());
    const double now = nowMinute(context);
    // One index serves both tests: a session is live when its assignment is found (the first
    // of equal ids, as asgnValue finds it), and read in place, since a copy of the live list
    // costs as much as the whole scan.
    const record::IdIndex assignments(record::elements(data["assignments"]));
    JSONValue::Array result;
    for (const JSONValue& s : record::elements(record::Loose(data["plan"])["sessions"].value())) {
        const JSONValue* assignment = assignments.find(s["assignmentId"]);
        if (!assignment) continue;
        if (JS::truthy(s["done"])) continue;
        // A session still being timed past its end is in progress, so it is not reported as
        // missed.
        if (timerSessionId && record::isText(s["id"], *timerSessionId)) continue;
        if (JS::truthy((*assignment)["completed"])) continue;
        // The mirror of the test in upcoming(): an earlier day, or today with the end reached. A
        // session today ending at 600 is missed from minute 600 on.
        if (JS::greaterThan(today, s["dayKey"]) ||
            (JS::strictEquals(s["dayKey"], today) && now >= JS::toNumber(s["end"]))) {
            result.push_back(s);
        }
    }
    return result;
}

std::optional<double> deadline(const JSONValue& session, const PlannerData& data, const JSDate& dates) {
    auto assignment = asgnValue(data, session["assignmentId"]);
    if (!assignment) return std::nullopt;
    // Follows one step from a study assignment to its parent. If the parent is gone, the study
    // assignment's own due date is used; if the parent exists without a due date, there is no
    // deadline.
    if (const auto parentId = (*assignment)["studyFor"]; JS::truthy(parentId)) {
        if (auto parent = asgnValue(data, parentId)) assignment = std::move(parent);
    }
    const auto due = (*assignment)["dueDate"];
    if (!JS::truthy(due)) return std::nullopt;
    // The time of day is dropped, so work due at 08:00 and at 23:59 on one day has the same
    // deadline.
    return dates.startOfDay(dates.timeOf(due));
}

double bookedMinutes(JS::Operand assignmentId, const PlannerData& data) {
    // Kept as a JSON value until the end because JavaScript's + joins text instead of adding it: 0
    // and "30" make "030", which is then read as 30.
    JSONValue total(0);
    for (const JSONValue& s : live(data)) {
        if (JS::strictEquals(s["assignmentId"], assignmentId) && !JS::truthy(s["done"])) {
            total = JS::add(total, s["minutes"]);
        }
    }
    return JS::toNumber(total);
}

// The position belongs to the planSessions list, not to the shorter list from live(), and holds
// only until the sessions change.
std::optional<std::size_t> index(const PlannerData& data, JS::Operand id) {
    const JSONValue::Array sessions = planSessions(data);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (JS::strictEquals(sessions[i]["id"], id)) return i;
    }
    return std::nullopt;
}

JSONValue::Array sessionsById(const JSONValue::Array& ids, const PlannerData& data) {
    const JSONValue::Array sessions = planSessions(data);
    JSONValue::Array result;
    // An id with no session is skipped, so the result can be shorter than the ids and must not be
    // matched to them by position.
    for (const JSONValue& id : ids) {
        for (const JSONValue& s : sessions) {
            if (s.isObject() && JS::strictEquals(s["id"], id)) {
                result.push_back(s);
                break;
            }
        }
    }
    return result;
}

double dateAt(double day, double minutes, const JSDate& dates) {
    const auto f = dates.fields(day);
    if (!f || !std::isfinite(minutes)) return kNaN;
    const double whole = std::trunc(minutes);
    // Beyond 64 bits no caller means it; such minutes give no date.
    if (!(std::fabs(whole) < 9223372036854775808.0)) return kNaN;
    // The range check above keeps this cast defined. Adding 0.0 turns a negative zero into plain
    // zero.
    return dates.local(f->year, f->month, f->day, 0, static_cast<std::int64_t>(whole), 0, 0) + 0.0;
}

std::vector<std::string> overlapNames(const std::vector<PlanBlock>& blocks, double start, double end) {
    std::vector<std::string> names;
    for (const PlanBlock& b : blocks) {
        // Blocks that only touch do not overlap: a block from 600 to 660 leaves a session from 660
        // to 720 free. Blocks without a label are skipped, as there is nothing to name.
        if (!b.label || b.label->empty() || !(start < b.e && b.s < end)) continue;
        if (std::ranges::none_of(names, [&](const std::string& n) { return text::equal(n, *b.label); })) {
            names.push_back(*b.label);
        }
    }
    return names;
}

std::string fitWhen(const JSONValue::Array& sessions, const JSDate& dates) {
    std::string text;
    // Takes the first three in the order given, without sorting. Five sessions give three times
    // and "and 2 more"; an unreadable day key shows as "Invalid Date" but keeps its time.
    for (std::size_t i = 0; i < sessions.size() && i < 3; ++i) {
        const auto day = dates.fields(dates.keyToDate(JS::toString(sessions[i]["dayKey"])));
        if (i) text += ", ";
        text += day ? PlanFormat::weekdaysShort[day->weekday] : std::string_view("Invalid Date");
        text += ' ';
        text += SessionPushes::fmtTime(JS::toNumber(sessions[i]["start"]));
    }
    if (sessions.size() > 3) text += " and " + std::to_string(sessions.size() - 3) + " more";
    return text;
}

}  // namespace morvane::PlanLive
