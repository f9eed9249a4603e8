#pragma once

#include "Morvane/JSON/JSONValue.h"

// The statistics every plan writer keeps, with JavaScript's semantics.
namespace morvane::PlanScheduler {

// 0 + each session's "minutes" with JavaScript's +: a missing value gives NaN, a text turns
// the total into text.
[[nodiscard]] JSONValue totalMinutes(const JSONValue::Array& sessions);
// The size of a JavaScript Set of the sessions' "dayKey" values (a missing one is undefined).
[[nodiscard]] double dayCount(const JSONValue::Array& sessions);
// Sorted stably by day key (en-US), then start.
[[nodiscard]] JSONValue::Array sortedSessions(const JSONValue::Array& sessions);

}  // namespace morvane::PlanScheduler
