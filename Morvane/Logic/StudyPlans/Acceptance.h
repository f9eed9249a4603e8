#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// Taking a proposed study plan: the suggested sessions become study-session records, and
// the caller learns what to do about the live plan next.
namespace morvane::StudyPlans {

// What the caller may do about the plan: fit the new sessions into the live plan, offer to
// start a plan, or leave the sessions as plain assignments.
enum class Schedule { fitNew, startPlan, none };

struct Accepted {
    std::vector<std::string> madeIds;  // the new records' ids, in the order made
    std::vector<std::string> own;      // the parent's own upcoming plan sessions, in plan order
    Schedule schedule = Schedule::none;
    friend bool operator==(const Accepted&, const Accepted&) = default;
};

struct AcceptOutcome {
    struct NoParent {
        friend bool operator==(NoParent, NoParent) = default;
    };
    struct Nothing {  // nothing to suggest
        friend bool operator==(Nothing, Nothing) = default;
    };

    std::variant<Accepted, NoParent, Nothing> value = Nothing{};

    [[nodiscard]] static AcceptOutcome accepted(Accepted accepted) { return {std::move(accepted)}; }
    [[nodiscard]] static AcceptOutcome noParent() { return {NoParent{}}; }
    [[nodiscard]] static AcceptOutcome nothing() { return {Nothing{}}; }

    friend bool operator==(const AcceptOutcome&, const AcceptOutcome&) = default;
};

// Writes the parent's suggested sessions as study-session records (see acceptSuggestedRecords)
// and tells the caller what to do next: `own` lists the parent's upcoming plan sessions, and
// `schedule` is fitNew with "autoSchedule" on and an active plan, startPlan with it on and no
// active plan, none with it off. noParent and nothing write nothing.
AcceptOutcome acceptSuggested(std::string_view parentId, PlannerData& data, const PlannerContext& context);

// The part of acceptSuggested that needs no live plan: the suggested sessions of the parent
// appended to "assignments" in date order and one "planned" activity entry ("assignmentId",
// left out when the parent has none, then "count"). `own` stays empty and `schedule` none:
// acceptSuggested fills them from the live plan. noParent and nothing write nothing.
AcceptOutcome acceptSuggestedRecords(std::string_view parentId, PlannerData& data, const PlannerContext& context);

// Removes the records whose "id" is one of the texts (the number 5 is not "5"); "assignments"
// is always written back. The "planned" activity entry stays.
void undoAccepted(const std::vector<std::string>& madeIds, PlannerData& data);

}  // namespace morvane::StudyPlans
