#pragma once

#include <vector>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/Assignment.h"

namespace morvane::Urgency {

// The order in which a student should look at assignments: open before completed, then by
// local due day (in the zone of `dates`; undated last), priority ("high" first, missing or
// unknown as "none"), type ("test", "quiz", "essay", "project", "homework", "assignment",
// then "other" and unknown types), exact due time, and title as the user's locale lists
// names, case ignored and digit runs by value ("Essay 2" before "essay 10"). A stable sort:
// ties keep the input order. The input is not changed.
[[nodiscard]] std::vector<Assignment> sorted(const std::vector<Assignment>& assignments, const JSDate& dates);

}  // namespace morvane::Urgency
