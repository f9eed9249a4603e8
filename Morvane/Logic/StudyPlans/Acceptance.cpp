#include "Morvane/Logic/StudyPlans/Acceptance.h"

#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Logic/StudyPlans/MakeStudySession.h"
#include "Morvane/Logic/StudyPlans/StudySessions.h"
#include "Morvane/Logic/StudyPlans/Suggestions.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::StudyPlans {

AcceptOutcome acceptSuggestedRecords(std::string_view parentId, PlannerData& data, const PlannerContext& context) {
    const auto parent = assignment(parentId, data);
    if (!parent) return AcceptOutcome::noParent();
    const std::vector<Suggestion> suggestions = suggestStudySessions(*parent, data, context);
    if (suggestions.empty()) return AcceptOutcome::nothing();
    JSONValue::Array records = record::elements(data["assignments"]);
    Accepted accepted;
    for (const Suggestion& suggestion : suggestions) {
        JSONObject session =
            makeStudySession(*parent, suggestion.date, JSONValue(suggestion.title), suggestion.minutes, context);
        accepted.madeIds.push_back(JS::toString(session["id"]));
        records.emplace_back(std::move(session));
    }
    data.set("assignments", JSONValue(std::move(records)));
    JSONObject extras;
    if (const auto id = (*parent)["id"]) extras.set("assignmentId", *id);
    extras.set("count", std::ssize(accepted.madeIds));
    PlannerLogic::logActivity("planned", extras, data, context);
    return AcceptOutcome::accepted(std::move(accepted));
}

AcceptOutcome acceptSuggested(std::string_view parentId, PlannerData& data, const PlannerContext& context) {
    AcceptOutcome outcome = acceptSuggestedRecords(parentId, data, context);
    auto* accepted = std::get_if<Accepted>(&outcome.value);
    if (!accepted) return outcome;
    const JSONValue parent = *assignment(parentId, data);
    for (const JSONValue& session : PlanLive::upcoming(data, context)) {
        if (JS::strictEquals(session["assignmentId"], parent["id"]))
            accepted->own.push_back(JS::toString(session["id"]));
    }
    const bool autoSchedule = PlannerSettings::feat(data, "autoSchedule");
    if (autoSchedule && PlanLive::isActive(data, context)) {
        accepted->schedule = Schedule::fitNew;
    } else if (autoSchedule) {
        accepted->schedule = Schedule::startPlan;
    }
    return outcome;
}

void undoAccepted(const std::vector<std::string>& madeIds, PlannerData& data) {
    const std::unordered_set<std::string, text::Hash, text::Equal> ids(madeIds.begin(), madeIds.end());
    JSONValue::Array kept;
    for (const JSONValue& record : record::elements(data["assignments"])) {
        const auto id = record.isObject() ? record::text(record["id"]) : std::nullopt;
        if (!(id && ids.contains(*id))) kept.push_back(record);
    }
    data.set("assignments", JSONValue(std::move(kept)));
}

}  // namespace morvane::StudyPlans
