#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::StudyPlans {

// What became of an assignment's old "milestones" list.
struct MigrateResult {
    struct Converted {
        std::int64_t count = 0;  // sessions made, one per milestone
        friend bool operator==(const Converted&, const Converted&) = default;
    };
    struct None {  // no such assignment, or no milestones
        friend bool operator==(None, None) = default;
    };
    struct Dropped {  // it already had a study plan: the milestones went, no sessions came
        friend bool operator==(Dropped, Dropped) = default;
    };
    struct Threw {  // a null milestone: nothing was changed
        friend bool operator==(Threw, Threw) = default;
    };

    std::variant<Converted, None, Dropped, Threw> value = None{};

    [[nodiscard]] static MigrateResult converted(std::int64_t count) { return {Converted{count}}; }
    [[nodiscard]] static MigrateResult none() { return {None{}}; }
    [[nodiscard]] static MigrateResult dropped() { return {Dropped{}}; }
    [[nodiscard]] static MigrateResult threw() { return {Threw{}}; }

    friend bool operator==(const MigrateResult&, const MigrateResult&) = default;
};

// Turns each milestone into a 30-minute study session due at 23:59 of its day (the part of
// "date" before "T"; today when that is empty), titled by its truthy "title" or "Step",
// completed when it was; the sessions follow the existing records and "milestones" goes.
MigrateResult migrateMilestones(std::string_view id, PlannerData& data, const PlannerContext& context);

}  // namespace morvane::StudyPlans
