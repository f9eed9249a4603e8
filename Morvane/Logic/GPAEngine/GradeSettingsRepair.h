#pragma once

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"

namespace morvane::GPAEngine {

// Brings a document's grade settings and archived records up to the profile model, as the
// sync engine does on every document it loads or applies:
// - a student with grades or archived records but no grade settings ("gpa") moves onto a
//   custom copy of the legacy scale ("carriedOver": true);
// - a custom profile, or an inferred archived snapshot, still carrying the legacy scale's
//   old rounding up is repaired from the current legacy profile ("repairedRounding": true);
// - an archived record without a profile snapshot gets the legacy profile as an inferred one.
// Settings that are not an object or array become {}. Returns whether `settings` or
// `archived` changed; running it again on its own output changes nothing.
bool normalizeData(JSONValue& settings, JS::Operand grades, JSONValue& archived);

}  // namespace morvane::GPAEngine
