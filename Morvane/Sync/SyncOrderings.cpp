/*
 * Orders list entries by keys read with JavaScript's truthiness and conversion rules, then hands
 * each comparator to a stable sort that returns a new array.
 */
#include "Morvane/Sync/SyncOrderings.h"

#include <string>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"

namespace morvane::SyncOrderings {
namespace {

// A member read as `x && x.m ? String(x.m) : ""`.
std::string textKey(const JSONValue& item, std::string_view member) {
    // Falsy covers more than a missing member: a numeric 0 gives "", not "0".
    const auto value = item[member];
    return JS::truthy(value) ? JS::toString(value) : std::string();
}

double startNumber(const JSONValue& item) {
    // A start stored as the text "90" is truthy and counts as 90.
    const auto start = item["start"];
    return JS::truthy(start) ? JS::toNumber(start) : 0;
}

}  // namespace

double activityCompare(const JSONValue& a, const JSONValue& b) {
    return JS::localeCompare(textKey(a, "t"), textKey(b, "t"));
}

double carriedSessionCompare(const JSONValue& a, const JSONValue& b) {
    const int byDay = JS::localeCompare(textKey(a, "dayKey"), textKey(b, "dayKey"));
    // Start decides only within one day: 540 against 600 gives -60, so 540 goes first.
    if (byDay != 0) return byDay;
    return startNumber(a) - startNumber(b);
}

JSONValue::Array activitySorted(const JSONValue::Array& entries) {
    return jsStableSorted(entries, activityCompare);
}

JSONValue::Array carriedSessionsSorted(const JSONValue::Array& sessions) {
    return jsStableSorted(sessions, carriedSessionCompare);
}

}  // namespace morvane::SyncOrderings
