#include "Morvane/Logic/PlannerQueries.h"

#include <vector>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/Assignment.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerLogic {
namespace {

double dueTimeOf(const JSONValue& record, const JSDate& dates) {
    return dates.timeOf(record["dueDate"]);
}

}  // namespace

double dueTimeOrder(const JSONValue& a, const JSONValue& b, const JSDate& dates) {
    return dueTimeOf(a, dates) - dueTimeOf(b, dates);
}

JSONValue::Array sortedByDueTime(const JSONValue::Array& records, const JSDate& dates) {
    return jsStableSorted(records,
                          [&dates](const JSONValue& a, const JSONValue& b) { return dueTimeOrder(a, b, dates); });
}

JSONValue::Array visible(const JSONValue::Array& assignments, const JSDate& dates) {
    JSONValue::Array result;
    // Series keys in JavaScript property order, each naming its slot in `series`.
    JSONObject slots;
    std::vector<JSONValue::Array> series;
    for (const JSONValue& record : assignments) {
        const auto key = Assignment::seriesId(record);
        if (!key) {
            result.push_back(record);
            continue;
        }
        if (auto slot = slots[*key]) {
            series[static_cast<std::size_t>(*slot->numberValue())].push_back(record);
        } else {
            slots.set(*key, series.size());
            series.push_back({record});
        }
    }
    for (const auto& [key, slot] : slots) {
        const JSONValue::Array members = sortedByDueTime(series[static_cast<std::size_t>(*slot.numberValue())], dates);
        const JSONValue* pick = &members.back();
        for (const JSONValue& member : members) {
            if (!JS::truthy(member["completed"])) {
                pick = &member;
                break;
            }
        }
        result.push_back(*pick);
    }
    return result;
}

bool isOverdue(const JSONValue& assignment, const PlannerContext& context) {
    if (JS::truthy(assignment["completed"])) return false;
    const JSDate& dates = context.dates;
    return dates.startOfDay(context.now()) > dates.startOfDay(dueTimeOf(assignment, dates));
}

bool isDueToday(const JSONValue& assignment, const PlannerContext& context) {
    return context.dates.isSameDay(dueTimeOf(assignment, context.dates), context.now());
}

bool isDueTomorrow(const JSONValue& assignment, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    return dates.isSameDay(dueTimeOf(assignment, dates), dates.addDays(context.now(), 1));
}

bool classExists(JS::Operand id, const PlannerData& data) {
    return record::holdsId(record::elements(data["classes"]), id);
}

bool assignmentExists(JS::Operand id, const PlannerData& data) {
    return record::holdsId(record::elements(data["assignments"]), id);
}

std::optional<std::size_t> indexOfId(std::string_view id, const JSONValue::Array& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto recordId = records[i]["id"];
        if (!recordId) continue;
        if (auto text = recordId->stringValue(); text && text::equal(*text, id)) return i;
    }
    return std::nullopt;
}

JSONValue::Array livePlanSessions(const PlannerData& data) {
    if (record::elements(record::Loose(data["plan"])["sessions"].value()).empty()) return {};
    const record::IdIndex assignmentIds(record::elements(data["assignments"]));
    return livePlanSessions(
        data, [&assignmentIds](JS::Operand id) { return assignmentIds.contains(id); },
        [](const JSONValue&) { return true; });
}

JSONValue::Array livePlanSessions(const PlannerData& data, const std::function<bool(JS::Operand id)>& isAssignmentId,
                                  const std::function<bool(const JSONValue&)>& wanted) {
    JSONValue::Array live;
    for (const JSONValue& session : record::elements(record::Loose(data["plan"])["sessions"].value())) {
        if (wanted(session) && isAssignmentId(session["assignmentId"])) live.push_back(session);
    }
    return live;
}

JSONValue::Array studySessionsOf(std::string_view assignmentId, const PlannerData& data, const JSDate& dates) {
    JSONValue::Array matching;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        const auto studyFor = record["studyFor"];
        if (!studyFor) continue;
        if (auto text = studyFor->stringValue(); text && text::equal(*text, assignmentId)) matching.push_back(record);
    }
    return sortedByDueTime(matching, dates);
}

TimerTime timerTime(std::string_view assignmentId, const PlannerData& data) {
    TimerTime time;
    bool any = false;
    bool allTimed = true;
    for (const JSONValue& session : livePlanSessions(data)) {
        const auto ownerText = record::Loose(session)["assignmentId"].text();
        if (!ownerText || !text::equal(*ownerText, assignmentId)) continue;
        any = true;
        const auto logged = record::Loose(session)["loggedMins"].number();
        if (JS::truthy(session["done"]) && logged && *logged > 0) {
            time.total += *logged;
        } else {
            allTimed = false;
        }
    }
    time.all = any && allTimed;
    return time;
}

}  // namespace morvane::PlannerLogic
