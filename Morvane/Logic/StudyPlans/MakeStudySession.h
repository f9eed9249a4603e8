#pragma once

#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"

namespace morvane::StudyPlans {

// The one place a study-session record is made; the caller stores it. Keys in this order:
// "id" (fresh), "classId" (the parent's, only when it has one), "title" (as given), "type"
// ("assignment" under a project, else "homework"), "dueDate" (date + "T23:59:00"),
// "priority" (the parent's when truthy, else "none"), "description" "", "completed" false,
// "recurrence" "none", "recurrenceEndDate" null, "customDOW" [], "parentId" null,
// "studyFor" (the parent's "id", only when it has one), "reminderDays" [], "attachments" [],
// "estMinutes", "createdAt" (ISO text of now).
[[nodiscard]] JSONObject makeStudySession(JS::Operand parent, std::string_view date, const JSONValue& title,
                                          double minutes, const PlannerContext& context);

}  // namespace morvane::StudyPlans
