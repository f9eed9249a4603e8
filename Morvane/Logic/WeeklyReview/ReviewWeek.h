#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The weekly review's calendar: where a week starts ("weekStart", 0 Sunday), which week is
// under review, when the card is offered and how it is put away; and the weekly grade
// snapshots kept in settings "gradeSnaps" (at most 12 weeks) to show how grades moved.
namespace morvane::WeeklyReview {

struct GradeSnapshot {
    std::optional<double> gpa;  // the headline average; none without usable grades
    bool weighted = false;
    std::vector<std::pair<std::string, double>> classes;  // id and percentage (maybe NaN), in property order

    // {"gpa": number or null, "weighted": bool, "classes": {id: number or null}}.
    [[nodiscard]] JSONValue json() const;
    // The percentage of the last entry with this id.
    [[nodiscard]] std::optional<double> pct(std::string_view id) const;
    // NaN percentages are equal to each other; a NaN gpa never is.
    friend bool operator==(const GradeSnapshot& a, const GradeSnapshot& b);
};

// Local midnight of the first day of the week `offset` weeks from the current one; NaN
// when now is invalid or the date cannot be formed.
[[nodiscard]] double weekStartDate(std::int64_t offset, const PlannerData& data, const PlannerContext& context);
// On the first two days of a week, the week before; otherwise the current week.
[[nodiscard]] double reviewWeekStart(const PlannerData& data, const PlannerContext& context);
// Monday all day, or Sunday from 10:00, unless turned off or already put away for this week.
[[nodiscard]] bool shouldPrompt(const PlannerData& data, const PlannerContext& context);
// Records the week under review as seen ("reviewSeen").
void dismiss(PlannerData& data, const PlannerContext& context);

[[nodiscard]] GradeSnapshot gradeSnapshotNow(const PlannerData& data);
// Stores this week's snapshot unless it has one (or "gradeSnaps" is an array); returns
// whether the document changed.
bool ensureWeeklyGradeSnapshot(PlannerData& data, const PlannerContext& context);

// One pair per id, in JavaScript property order (index-like ids first, numerically), each
// with the percentage of its last appearance.
[[nodiscard]] std::vector<std::pair<std::string, double>> orderLikeObject(
    const std::vector<std::pair<std::string, double>>& pairs);

}  // namespace morvane::WeeklyReview
