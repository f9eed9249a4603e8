#include "Morvane/Logic/PlanSync.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerLogic {
namespace {

// The plan object and its sessions array, when the document holds both.
struct PlanSessions {
    JSONObject plan;
    JSONValue::Array sessions;
};

std::optional<PlanSessions> planSessionsOf(const PlannerData& data) {
    const record::Loose plan(data["plan"]);
    const auto elements = plan["sessions"].array();
    if (!elements) return std::nullopt;
    return PlanSessions{*plan.object(), *elements};
}

void storeSessions(PlanSessions&& plan, PlannerData& data) {
    plan.plan.set("sessions", JSONValue(std::move(plan.sessions)));
    data.set("plan", std::move(plan.plan));
}

// Applies `change` to a copy of each linked session (a non-empty object whose
// "assignmentId" is a text) and keeps the copy where `change` reports a change.
// Returns how many sessions changed.
std::size_t changeLinkedSessions(PlanSessions& plan,
                                 const std::function<bool(std::string_view assignmentId, JSONObject&)>& change) {
    std::size_t changed = 0;
    for (JSONValue& session : plan.sessions) {
        const auto members = session.objectValue();
        if (!members || members->isEmpty()) continue;
        const auto assignmentText = record::Loose((*members)["assignmentId"]).text();
        if (!assignmentText) continue;
        JSONObject copy = *members;
        if (change(*assignmentText, copy)) {
            session = std::move(copy);
            ++changed;
        }
    }
    return changed;
}

// Gives the session the assignment's value unless the two are already ===; an assignment
// without the property takes it off the session.
bool copyProperty(const JSONObject& assignment, JSONObject& session, std::string_view key) {
    const auto value = assignment[key];
    if (JS::strictEquals(session[key], value)) return false;
    session.set(key, std::optional<JSONValue>(value));
    return true;
}

}  // namespace

bool planSyncFromAssignments(PlannerData& data) {
    auto plan = planSessionsOf(data);
    if (!plan) return false;

    std::unordered_map<std::string, JSONObject, text::Hash, text::Equal> assignmentsById;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        const auto members = record.objectValue();
        if (auto idText = record::Loose(record)["id"].text()) assignmentsById.insert_or_assign(*idText, *members);
    }

    const std::size_t changed = changeLinkedSessions(*plan, [&](std::string_view assignmentId, JSONObject& session) {
        const auto found = assignmentsById.find(assignmentId);
        if (found == assignmentsById.end()) return false;
        const JSONObject& assignment = found->second;
        bool any = copyProperty(assignment, session, "title");
        any = copyProperty(assignment, session, "classId") || any;
        // A falsy type on the assignment never clears the session's.
        if (JS::truthy(assignment["type"])) any = copyProperty(assignment, session, "type") || any;
        return any;
    });
    if (changed == 0) return false;
    storeSessions(std::move(*plan), data);
    return true;
}

std::size_t planSyncSessionsDone(std::string_view id, bool done, PlannerData& data, const JSDate& dates) {
    auto plan = planSessionsOf(data);
    if (!plan) return 0;

    std::unordered_set<std::string, text::Hash, text::Equal> linked = {std::string(id)};
    for (const JSONValue& studySession : studySessionsOf(id, data, dates))
        linked.insert(JS::toString(studySession["id"]));

    const JSONValue byAssignment("assignment");
    const std::size_t changed = changeLinkedSessions(*plan, [&](std::string_view assignmentId, JSONObject& session) {
        if (!linked.contains(assignmentId)) return false;
        const bool isDone = JS::truthy(session["done"]);
        if (done && !isDone) {
            session.set("done", true);
            session.set("doneBy", byAssignment);
            return true;
        }
        // Only the ticks this edit made are taken back: the timer's and the student's stay.
        const auto doneBy = session["doneBy"];
        if (!done && isDone && doneBy && *doneBy == byAssignment) {
            session.set("done", false);
            session.removeValue("doneBy");
            return true;
        }
        return false;
    });
    if (changed > 0) storeSessions(std::move(*plan), data);
    return changed;
}

}  // namespace morvane::PlannerLogic
