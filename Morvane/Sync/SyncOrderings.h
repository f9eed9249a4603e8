#pragma once

#include "Morvane/JSON/JSONValue.h"

// The two orders in which the sync merge lays out lists it has combined. Both are
// comparators for jsStableSorted (negative puts the first argument first), ascending,
// with ties keeping their input order.
namespace morvane::SyncOrderings {

// Activity entries by "t" as text, in the en-US collation: a missing or falsy "t" is ""
// and sorts first; a number is compared as its JavaScript text. Answers -1, 0 or 1.
[[nodiscard]] double activityCompare(const JSONValue& a, const JSONValue& b);

// Plan sessions by "dayKey" as text (en-US), then by "start" as a number: a missing or
// falsy start is 0, a start that is no number is NaN and ties with every other.
[[nodiscard]] double carriedSessionCompare(const JSONValue& a, const JSONValue& b);

[[nodiscard]] JSONValue::Array activitySorted(const JSONValue::Array& entries);
[[nodiscard]] JSONValue::Array carriedSessionsSorted(const JSONValue::Array& sessions);

}  // namespace morvane::SyncOrderings
