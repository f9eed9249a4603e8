#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Shared/SnapshotDecoding.h"

namespace talvor {

// Ticks off one open assignment.
struct MarkAssignmentDoneIntent {
    AssignmentEntity assignment;

    // "Marked “T” done."; alreadyDone when only the done list has it; couldNotRead when
    // neither list has it; notReady.
    morvane::Task<std::string> perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);
};

// The page's answer to marking a goal done this week.
struct GoalDoneResult {
    decoding::Text result;
    std::optional<decoding::Text> title;
    std::optional<std::int64_t> done, target, weeks;  // whole numbers only

    static GoalDoneResult decode(const morvane::JSONObject& object);
    [[nodiscard]] static std::optional<GoalDoneResult> decode(std::string_view json);
    friend bool operator==(const GoalDoneResult&, const GoalDoneResult&) = default;

    // "Read: 3 of 3 this week. Done for the week, 4 weeks in a row." and the other answers.
    [[nodiscard]] std::string sentence() const;
};

// Records this week's progress on one personal goal.
struct MarkGoalDoneIntent {
    GoalEntity goal;

    // The result's sentence; notReady; couldNotRead; a page error unchanged.
    morvane::Task<std::string> perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);
};

// Keeps the goal phrases of the app shortcuts current: asks the intents system to read the
// goals again whenever the signed-in planner's goal list changed, and at the first snapshot.
class GoalShortcuts final : public SnapshotConsumer {
public:
    explicit GoalShortcuts(IntentsHost& host) : host_(host) {}
    void update(const SnapshotFacts& facts) override;

private:
    IntentsHost& host_;
    std::optional<std::vector<PlannerSnapshot::Goal>> last_;
};

}  // namespace talvor
