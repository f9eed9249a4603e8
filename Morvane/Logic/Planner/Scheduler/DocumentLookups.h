#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane::PlanScheduler {

// What planning asks of the document for every assignment, read in one pass per call instead
// of one scan per assignment. Answers are those of Estimates::hasStudyPlan and
// Estimates::sessionDone on the same document.
class DocumentLookups {
public:
    explicit DocumentLookups(const PlannerData& data);

    [[nodiscard]] bool hasStudyPlan(const JSONValue& a) const;
    [[nodiscard]] double sessionDone(const JSONValue& a) const;

private:
    const PlannerData& data_;
    std::unordered_set<JS::Key> studied_;  // every "studyFor" an assignment holds
    std::unordered_map<JS::Key, double> doneMinutes_;
    // Assignments with a done session whose minutes are not a number: their total follows
    // JavaScript's + through text, so it is taken the long way.
    std::unordered_set<JS::Key> textTotals_;
};

}  // namespace morvane::PlanScheduler
