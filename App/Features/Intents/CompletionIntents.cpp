/*
 * Marks an assignment or a personal goal done in the planner page and answers with one sentence.
 * Each definition hands the intents system a callback, which unpacks the chosen entity from the
 * values, builds the intent and awaits its perform. The assignment path judges from the snapshot
 * whether the item is still open and then sends a script without awaiting an answer. The goal path
 * leaves the judgement to the page and turns its JSON reply into words. Separately, the shortcut
 * updater compares successive goal lists and notifies the host only when they differ. The
 * callbacks hold the services by reference, so the services must outlive the definitions.
 */
#include "App/Features/Intents/CompletionIntents.h"

#include <algorithm>

#include "App/Features/Intents/IntentError.h"
#include "App/Web/JSString.h"
#include "Morvane/JSON/JSONParser.h"

namespace talvor {

morvane::Task<std::string> MarkAssignmentDoneIntent::perform(IntentServices& services) const {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    const decoding::Text id(assignment.id);
    // The open list is asked first, so an id found in both lists still counts as open and is sent
    // to the page.
    const bool open = std::any_of(snapshot.items.begin(), snapshot.items.end(),
                                  [&](const PlannerSnapshot::Item& item) { return item.id == id; });
    if (!open) {
        if (std::find(snapshot.doneIds.begin(), snapshot.doneIds.end(), id) != snapshot.doneIds.end())
            throw IntentError::alreadyDone(assignment.title);
        throw IntentError::couldNotRead("Planner couldn\u2019t find \u201C" + assignment.title + "\u201D.");
    }
    // No answer comes back from this call, so the sentence below rests on the script having been
    // handed over. plainPageCall throws when the page is not ready, which keeps "Marked" from
    // being reported in that case.
    plainPageCall(services.web, "setCompleted(" + jsString(assignment.id) + ", true)");
    co_return "Marked \u201C" + assignment.title + "\u201D done.";
}

GoalDoneResult GoalDoneResult::decode(const morvane::JSONObject& object) {
    GoalDoneResult record;
    // Only the result word is read as required. The other fields may stay unset, and sentence()
    // fills in for them.
    decoding::required(object, "result", record.result);
    decoding::optional(object, "title", record.title);
    decoding::optional(object, "done", record.done);
    decoding::optional(object, "target", record.target);
    decoding::optional(object, "weeks", record.weeks);
    return record;
}

std::optional<GoalDoneResult> GoalDoneResult::decode(std::string_view json) {
    return decoding::fromJSON<GoalDoneResult>(json);
}

std::string GoalDoneResult::sentence() const {
    const std::string name = title ? std::string(*title) : std::string("That goal");
    // A count the page left out reads as 0, and a missing title as "That goal".
    const std::string d = std::to_string(done.value_or(0));
    const std::string t = std::to_string(target.value_or(0));
    const std::string_view kind = result;
    // Reaching or passing the target prints the target twice, so done 4 with target 3 reads "3 of
    // 3", not "4 of 3". The run of weeks is mentioned from 2 up; 1 or a missing value ends with a
    // plain full stop. A done answer still below target, such as 1 of 3, falls to the next line.
    if (kind == "done" && done.value_or(0) >= target.value_or(0)) {
        const std::string ending = weeks && *weeks >= 2 ? ", " + std::to_string(*weeks) + " weeks in a row." : ".";
        return name + ": " + t + " of " + t + " this week. Done for the week" + ending;
    }
    if (kind == "done") return "Marked " + name + " done: " + d + " of " + t + " this week.";
    if (kind == "met") return name + " is already done for this week, " + d + " of " + t + ".";
    if (kind == "skipped") return name + " is set to Not this week, so nothing is planned for it.";
    if (kind == "paused") return name + " is paused. Turn it back on in Planner first.";
    if (kind == "none") return "Nothing is planned for " + name + " this week. Open Planner and plan your week first.";
    // Any result word not handled above ends here, so a new word from the page needs its own line
    // before this one.
    return "Planner couldn\u2019t find that goal.";
}

morvane::Task<std::string> MarkGoalDoneIntent::perform(IntentServices& services) const {
    // The snapshot itself is dropped. The call is awaited for its check, which throws before the
    // page is asked if the planner is offline, signed out or locked.
    co_await intentSnapshot(services.web);
    std::string body = "return JSON.stringify(window.__plannerGoalDone(gid))";
    // The key must match the name `gid` used in the script body. Passing the id as an argument
    // keeps it out of the script text.
    morvane::JSONObject arguments{{"gid", goal.id}};
    const std::optional<std::string> answer =
        co_await pageCallText(services.web, std::move(body), std::move(arguments));
    const std::optional<GoalDoneResult> result = answer ? GoalDoneResult::decode(*answer) : std::nullopt;
    // Both a missing or non-text answer and text that does not decode end here. An error thrown by
    // the page has already left pageCallText as PageCallError.
    if (!result) throw IntentError::couldNotRead("Planner couldn\u2019t mark that goal done.");
    co_return result->sentence();
}

void GoalShortcuts::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    std::vector<PlannerSnapshot::Goal> goals;
    // Signed out, locked and no snapshot all count as an empty goal list. Signing out after goals
    // were listed is therefore a change, and the host is told to read again.
    if (snapshot && snapshot->signedIn && !snapshot->locked) goals = snapshot->goals;
    // `last_` starts unset rather than empty, so the first update gets past this test even with no
    // goals.
    if (last_ && *last_ == goals) return;
    last_ = std::move(goals);
    host_.updateAppShortcutParameters();
}

namespace {

// A required record, asked for with `request` when missing.
IntentParameter entityParameter(std::string name, std::string type, std::string title, std::string request) {
    IntentParameter parameter;
    parameter.name = std::move(name);
    parameter.kind = IntentParameter::Kind::entity;
    parameter.entityType = std::move(type);
    parameter.title = std::move(title);
    parameter.valueRequest = std::move(request);
    parameter.required = true;
    return parameter;
}

// A free coroutine takes the values by value, so they live in its own frame across the wait and do
// not depend on the callback that started it.
morvane::Task<IntentAnswer> runMarkAssignmentDone(IntentServices& services, IntentValues values) {
    const auto& entity = std::get<IntentEntityValue>(values.at("assignment"));
    // Class and due date stay unset because perform reads only the id and the title. The intent is
    // a local here so that it outlives the awaited perform, which uses its fields after
    // suspending.
    const MarkAssignmentDoneIntent intent{AssignmentEntity{entity.id, entity.title, std::nullopt, std::nullopt}};
    std::string dialog = co_await intent.perform(services);
    co_return IntentAnswer{std::move(dialog), {}};
}

morvane::Task<IntentAnswer> runMarkGoalDone(IntentServices& services, IntentValues values) {
    const auto& entity = std::get<IntentEntityValue>(values.at("goal"));
    const MarkGoalDoneIntent intent{GoalEntity{entity.id, entity.title}};
    std::string dialog = co_await intent.perform(services);
    co_return IntentAnswer{std::move(dialog), {}};
}

}  // namespace

IntentDefinition MarkAssignmentDoneIntent::definition(IntentServices& services) {
    IntentDefinition intent;
    intent.name = "MarkAssignmentDoneIntent";
    intent.title = "Mark Assignment Done";
    // The name given here is the key runMarkAssignmentDone looks up and the placeholder in the
    // summary; all three must change together.
    intent.parameters = {entityParameter("assignment", AssignmentEntity::kTypeName, "Assignment", "Which assignment?")};
    intent.summary = "Mark ${assignment} done";
    intent.perform = [&services](IntentValues values) { return runMarkAssignmentDone(services, std::move(values)); };
    return intent;
}

IntentDefinition MarkGoalDoneIntent::definition(IntentServices& services) {
    IntentDefinition intent;
    intent.name = "MarkGoalDoneIntent";
    intent.title = "Mark Goal Done";
    intent.parameters = {entityParameter("goal", GoalEntity::kTypeName, "Goal", "Which goal?")};
    intent.summary = "Mark ${goal} done";
    intent.perform = [&services](IntentValues values) { return runMarkGoalDone(services, std::move(values)); };
    return intent;
}

}  // namespace talvor
