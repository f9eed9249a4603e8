/*
 * Finds an assignment's study sessions and gives the words and icon its plan is shown with. The
 * link is the text in "studyFor": sessionsOf selects by it, sessionCount counts that result, and
 * planSessionsOfTree widens it to the scheduled sessions of the parent and its study sessions. The
 * lists returned are copies, separate from the planner data.
 */
#include "Morvane/Logic/StudyPlans/StudySessions.h"

#include <unordered_set>

#include "Morvane/JSON/V8TimSort.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::StudyPlans {
namespace {

using KeySet = std::unordered_set<JS::Key>;

// Arrays and objects have no value that another record's field could share: they are never
// put into a set of ids and never found in one.
bool isReference(JS::Operand value) { return value.get() && (value.get()->isArray() || value.get()->isObject()); }

}  // namespace

const Labels& studyLabels() {
    // suggestStudySessions falls back to the "test" list and indexes up to size minus one, so that
    // key must stay and no list may be empty.
    static const Labels labels = {
        {"test", {"Review notes", "Practice problems", "Weak spots", "Final review", "Last recap"}},
        {"quiz", {"Review notes", "Practice problems", "Final review"}},
        {"project", {"Outline & plan", "First pass", "Build it out", "Revise", "Finish & check"}},
        {"essay", {"Outline", "First draft", "Revise", "Proofread"}},
    };
    return labels;
}

bool isProjectLike(JS::Operand parent) {
    return parent.get() && record::isText((*parent.get())["type"], "project");
}

std::string planNoun(JS::Operand parent) { return isProjectLike(parent) ? "Project Timeline" : "Study Plan"; }

std::string stepNoun(JS::Operand parent, std::int64_t count) {
    std::string noun = isProjectLike(parent) ? "step" : "study session";
    return count == 1 ? noun : noun + "s";
}

std::string icon(JS::Operand parent) { return isProjectLike(parent) ? "git-branch" : "graduation-cap"; }

std::optional<JSONValue> assignment(std::string_view id, const PlannerData& data) {
    const JSONValue::Array& records = record::elements(data["assignments"]);
    const auto position = PlannerLogic::indexOfId(id, records);
    if (!position) return std::nullopt;
    // Returned as a copy, so it stays valid when the caller sets "assignments" anew.
    return records[*position];
}

JSONValue::Array sessionsOf(std::string_view parentId, const PlannerData& data, const JSDate& dates) {
    JSONValue::Array sessions;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        if (record.isObject() && record::isText(record["studyFor"], parentId)) sessions.push_back(record);
    }
    // V8's sort is stable, so sessions due at the same moment keep their order in "assignments".
    return v8Sorted(sessions, [&dates](const JSONValue& a, const JSONValue& b) {
        return dates.timeOf(a["dueDate"]) - dates.timeOf(b["dueDate"]);
    });
}

std::int64_t sessionCount(std::string_view parentId, const PlannerData& data, const JSDate& dates) {
    return std::ssize(sessionsOf(parentId, data, dates));
}

JSONValue::Array planSessionsOfTree(std::string_view parentId, const PlannerData& data, const JSDate& dates) {
    // The parent's id enters as text, the sessions' ids as they are stored, so a number id matches
    // only a number in "assignmentId".
    KeySet tree{JS::Key(JSONValue(parentId), 0)};
    for (const JSONValue& session : sessionsOf(parentId, data, dates)) {
        if (!isReference(session["id"])) tree.insert(JS::Key(session["id"], 0));
    }
    JSONValue::Array kept;
    for (const JSONValue& session : PlannerLogic::livePlanSessions(data)) {
        const auto owner = session["assignmentId"];
        // Without the first test, two different arrays would both carry reference 0 and could pass
        // for the same id.
        if (!isReference(owner) && tree.contains(JS::Key(owner, 0))) kept.push_back(session);
    }
    return v8Sorted(kept, [](const JSONValue& a, const JSONValue& b) {
        const int byDay = JS::localeCompare(JS::toString(a["dayKey"]), JS::toString(b["dayKey"]));
        if (byDay != 0) return static_cast<double>(byDay);
        // Reached only within one day: starts of 540 and 600 give -60, which puts the first one
        // ahead.
        return JS::toNumber(a["start"]) - JS::toNumber(b["start"]);
    });
}

}  // namespace morvane::StudyPlans
