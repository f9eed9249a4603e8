#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Model/PlannerData.h"

// A student's own plan for one assignment (its parent): dated study sessions for a test, quiz
// or essay, dated steps for a project. A session is an ordinary assignment record whose
// "studyFor" is the parent's "id" text, so it shows and completes wherever assignments do.
namespace morvane::StudyPlans {

using Labels = std::unordered_map<std::string, std::vector<std::string>, text::Hash, text::Equal>;

// The titles suggested sessions take, by the parent's type: "test", "quiz", "project", "essay".
[[nodiscard]] const Labels& studyLabels();
// The types a study plan is offered for.
inline constexpr const auto& chainTypes = Estimates::cramTypes;
// Session lengths offered, in minutes.
inline constexpr std::array<double, 7> minuteChoices = {15, 20, 30, 45, 60, 90, 120};
// The length of a session nobody sized.
inline constexpr double defaultMinutes = 30;
// Preset amounts for entering done minutes.
inline constexpr std::array<double, 3> quickDone = {15, 30, 60};
// A number the interface times its offer with; nothing here reads it.
inline constexpr double offerDelay = 0.26;

// The parent is an object whose "type" is exactly the text "project" ("Project" is not).
[[nodiscard]] bool isProjectLike(JS::Operand parent);
// "Project Timeline" or "Study Plan".
[[nodiscard]] std::string planNoun(JS::Operand parent);
// "step" / "study session" for exactly 1, plural for every other count, 0 and -1 included.
[[nodiscard]] std::string stepNoun(JS::Operand parent, std::int64_t count);
// "git-branch" or "graduation-cap".
[[nodiscard]] std::string icon(JS::Operand parent);

// The first object of "assignments" whose "id" is this text (the number 5 is not "5").
[[nodiscard]] std::optional<JSONValue> assignment(std::string_view id, const PlannerData& data);

// The records whose "studyFor" is the text parentId, sorted as V8 sorts by due time a minus
// due time b: a session without a readable "dueDate" compares as NaN and never moves ahead.
[[nodiscard]] JSONValue::Array sessionsOf(std::string_view parentId, const PlannerData& data, const JSDate& dates);
[[nodiscard]] std::int64_t sessionCount(std::string_view parentId, const PlannerData& data, const JSDate& dates);

// The live plan's sessions of the parent and of its study sessions (their "assignmentId" in a
// JavaScript Set of those ids), sorted as V8 sorts by the locale order of String("dayKey"),
// then "start" minus "start".
[[nodiscard]] JSONValue::Array planSessionsOfTree(std::string_view parentId, const PlannerData& data,
                                                  const JSDate& dates);

}  // namespace morvane::StudyPlans
