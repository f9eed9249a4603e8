#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Logic/Workload/Workload.h"
#include "Morvane/Model/PlannerData.h"

// The weekly review card: the week under review [from, to) and the coming seven days.
namespace morvane::WeeklyReview {

struct Mover {
    std::optional<JSONValue> name;   // the class's "name" as stored
    std::optional<JSONValue> color;  // its "color" as stored
    JSONValue was;                   // its percentage in the week's snapshot, as stored
    double is = 0;
    double delta = 0;  // is - was to one decimal, as toFixed rounds
    friend bool operator==(const Mover&, const Mover&) = default;
};

struct ClassTime {
    std::string classId;
    double mins = 0;
    friend bool operator==(const ClassTime&, const ClassTime&) = default;
};

struct Stats {
    double from = 0;
    double to = 0;
    JSONValue::Array completed;
    JSONValue::Array onTime;
    std::optional<double> pct;  // on-time share of completed, rounded; none without completions
    std::int64_t moved = 0;
    double studied = 0;
    JSONValue::Array prepared;
    double nextMins = 0;
    Workload::Level level = Workload::Level::light;
    double capacity = 0;
    JSONValue::Array slipped;
    JSONValue::Array missedSessions;
    double missedMins = 0;
    std::optional<JSONValue> gpaFrom;
    std::optional<double> gpaTo;
    std::vector<Mover> movers;  // at most 4, largest change first
    std::vector<ClassTime> byClass;
    double untagged = 0;
    bool hasSnap = false;
    std::vector<double> nextDays;
    friend bool operator==(const Stats&, const Stats&) = default;
};

// The week under review and the coming week; availableMinutes is asked once for each of
// the next seven days, in order, for the study time available that day.
[[nodiscard]] Stats stats(const PlannerData& data, const PlannerContext& context,
                          const std::function<double(double)>& availableMinutes);

// gpaTo - gpaFrom to two decimals, as toFixed rounds; none without both.
[[nodiscard]] std::optional<double> gpaDelta(const Stats& stats);

// The entries of "focus" "days": an object's members in property order, an array's
// elements under their indices.
[[nodiscard]] std::vector<std::pair<std::string, JSONValue>> focusDays(const PlannerData& data);

}  // namespace morvane::WeeklyReview
