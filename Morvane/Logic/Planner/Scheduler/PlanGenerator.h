#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/Scheduler/DocumentLookups.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"

namespace morvane::PlanScheduler {

// The working state of one generate() call: the horizon's days, the items in placement
// order, the new sessions and the unplaced entries, shared by placement and clean-up.
class PlanGenerator {
public:
    PlanGenerator(const Options& options, const PlannerData& data, const PlannerContext& context);
    [[nodiscard]] JSONObject run();

    // Why an item's remaining minutes did not fit on the given days; `afterPasses` when the
    // placement passes ran, which makes work due tomorrow "today".
    [[nodiscard]] JSONObject whyUnplaced(const Item& item, const std::vector<std::size_t>& dayIndices,
                                         bool afterPasses) const;
    [[nodiscard]] static JSONObject unplacedEntry(const JSONValue& assignment, double minutes,
                                                  const JSONObject& diagnosis);

private:
    void placeItem(Item& item);
    void fill(Item& item, const std::vector<std::size_t>& dayIndices, bool chain);
    void placeStep(Item& item);
    void newSession(const JSONValue& assignment, Day& day, double start, double minutes);

    const Options& options_;
    const PlannerData& data_;
    const PlannerContext& context_;
    DocumentLookups lookups_;
    PlannerContext frozen_;  // the clock read once, for the free-time queries
    PlanConfig config_;
    double sessionMin_, sessionMax_, breakMins_, dailyCap_;
    double horizon_ = 7, today_ = 0, lastDate_ = 0, lead_ = 1, leadEnd_ = 0;
    JSONValue::Array kept_;
    std::unordered_map<JS::Key, double> keptMinutes_;
    std::unordered_map<JS::Key, std::unordered_set<JS::Key>> keptDays_;
    std::vector<Day> days_;
    std::vector<Item> items_;
    JSONValue::Array sessions_;
    JSONValue::Array unplaced_;
};

}  // namespace morvane::PlanScheduler
