#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

namespace morvane {

class JSDate;

// A read view of one assignment record. Each getter converts one loose property with
// JavaScript semantics and a fixed default, so a record with a missing or oddly typed
// property reads the same everywhere; the view never changes the record. "Text of" below is
// JavaScript's String(v).
class Assignment {
public:
    // A view of an object; no value for any other kind.
    [[nodiscard]] static std::optional<Assignment> from(const JSONValue& value);
    explicit Assignment(JSONObject raw) : raw_(std::move(raw)) {}

    [[nodiscard]] const JSONObject& raw() const noexcept { return raw_; }

    // Text of "id"; "undefined" when missing.
    [[nodiscard]] std::string id() const;
    // "title" when a text, text of it when of another kind (null -> "null"), "" when missing.
    [[nodiscard]] std::string title() const;
    // Text of "type" when truthy, else "assignment".
    [[nodiscard]] std::string type() const;
    // Text of "priority" when truthy, else "none".
    [[nodiscard]] std::string priority() const;
    // "completed" is truthy ("yes" counts).
    [[nodiscard]] bool completed() const;
    // "dueDate" as stored, of any kind.
    [[nodiscard]] std::optional<JSONValue> dueDate() const;
    // Text of "classId"; no value when missing or null ("" stays "", false gives "false").
    [[nodiscard]] std::optional<std::string> classId() const;
    // "description" when a text, else "".
    [[nodiscard]] std::string description() const;
    // "completedAt" when a text ("" included).
    [[nodiscard]] std::optional<std::string> completedAt() const;
    // Text of "studyFor" when truthy.
    [[nodiscard]] std::optional<std::string> studyFor() const;
    // Text of "parentId" when truthy: the id of the series root of an occurrence.
    [[nodiscard]] std::optional<std::string> parentId() const;
    // Text of "recurrence" when truthy, else "none".
    [[nodiscard]] std::string recurrence() const;
    // "recurrence" is truthy and not the text "none" (the number 1 counts).
    [[nodiscard]] bool isSeriesRoot() const;
    // A series root or an occurrence.
    [[nodiscard]] bool isRecurring() const;
    // parentId, else id for a series root, else no value.
    [[nodiscard]] std::optional<std::string> seriesId() const;
    // The three rules above read from a stored record without making a view; a value that is
    // not an object is in no series.
    [[nodiscard]] static bool isSeriesRoot(const JSONValue& record);
    [[nodiscard]] static bool isRecurring(const JSONValue& record);
    [[nodiscard]] static std::optional<std::string> seriesId(const JSONValue& record);
    // "recurrenceEndDate" when a text.
    [[nodiscard]] std::optional<std::string> recurrenceEndDate() const;
    // The finite numbers of the "customDOW" array, truncated: [1, "2", 3.7, null] -> {1, 3}.
    [[nodiscard]] std::vector<std::int64_t> customDOW() const;
    // A finite number above 0, truncated: 45.9 -> 45; 0, -5, "30" and NaN give no value.
    [[nodiscard]] std::optional<std::int64_t> estMinutes() const;
    [[nodiscard]] std::optional<std::int64_t> doneMinutes() const;
    [[nodiscard]] std::optional<std::int64_t> actualMinutes() const;
    // "inClass" is truthy.
    [[nodiscard]] bool inClass() const;
    // "pinned" is truthy.
    [[nodiscard]] bool pinned() const;
    // The elements of "attachments" when an array, else none.
    [[nodiscard]] JSONValue::Array attachments() const;
    // As customDOW, over "reminderDays".
    [[nodiscard]] std::vector<std::int64_t> reminderDays() const;
    // "sourcePlatform" when a text.
    [[nodiscard]] std::optional<std::string> sourcePlatform() const;
    // "sourceUrl" when a non-empty text.
    [[nodiscard]] std::optional<std::string> sourceUrl() const;
    // "points" when a finite number.
    [[nodiscard]] std::optional<double> points() const;

    // new Date(dueDate).getTime() in the zone of `dates`; NaN without a valid due date.
    [[nodiscard]] double dueTime(const JSDate& dates) const;
    // Whether the due date carries a time of day: a valid due time whose local time is not
    // 23:59 (seconds not looked at), the time that stands for "some time that day".
    [[nodiscard]] bool hasSpecificTime(const JSDate& dates) const;

    // Equal records, not just equal ids; property order does not matter.
    friend bool operator==(const Assignment& a, const Assignment& b) { return a.raw_ == b.raw_; }

private:
    JSONObject raw_;
};

}  // namespace morvane

// Hashes the id alone: equal records have equal ids.
template <>
struct std::hash<morvane::Assignment> {
    std::size_t operator()(const morvane::Assignment& assignment) const;
};
