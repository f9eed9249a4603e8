#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Mutations/SeriesRecords.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// Edits of existing assignments: one record, or every member of a series at once.
namespace morvane::PlannerMutations {

// Changes to one assignment; an absent field leaves its property alone.
struct AssignmentEdit {
    std::optional<std::string> title;  // stored trimmed
    std::optional<std::string> classId;
    std::optional<std::string> type;
    std::optional<std::string> priority;
    // Present without a number, or with one not above 0, clears the property to null.
    std::optional<std::optional<std::int64_t>> estMinutes;
    std::optional<std::optional<std::int64_t>> doneMinutes;
    std::optional<std::string> dueStamp;  // "dueDate", as given
    std::optional<bool> inClass;
    std::optional<std::string> description;  // stored trimmed
    // Written only when it differs from the stored list (a missing one counts as empty).
    std::optional<JSONValue::Array> attachments;
};

// Changes to every member of a series.
struct SeriesEdit {
    std::string title;  // stored trimmed
    std::string classId;
    std::string type;
    std::string priority;
    std::string description;  // stored trimmed
    bool inClass = false;
    std::optional<Day> newEnd;  // the series' new last day; none keeps the end
};

// Applies the edit to the assignment with this "id"; nothing happens when there is none.
// `detachFromSeries` first turns a member of a series into a single assignment ("parentId"
// null, "recurrence" "none", "customDOW" []); the rest of the series is left as it is.
void saveAssignment(std::string_view id, const AssignmentEdit& edit, bool detachFromSeries, PlannerData& data);

// Gives every member of the series `seriesId` (its root and the occurrences naming it in
// "parentId") the six fields of the edit, and the reminders of the members the new title.
// With a new end day: members due after it go with their reminders (the root too), the root
// records the end as "YYYY-MM-DDT23:59:00", and a daily, weekly, biweekly or monthly series
// grows by occurrences after its latest member, at that member's time of day, with
// reminders when the class exists; a custom series is only shortened. Returns how many
// distinct ids the series holds afterwards.
std::int64_t saveSeries(std::string_view seriesId, const SeriesEdit& edit, PlannerData& data,
                        const PlannerContext& context);

}  // namespace morvane::PlannerMutations
