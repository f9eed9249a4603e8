#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/OptionalRef.h"

// The conversions through which the record views and the document read loose record
// properties: each takes a property as found (no value when missing) and never fails.
namespace morvane::record {

using Property = OptionalRef<const JSONValue>;

// A property read through a chain of steps, each giving no value when the step before gave
// none or found another kind: Loose(data["plan"])["sessions"].array(). What it gives points
// into the record read, which must outlive it.
class Loose {
public:
    Loose(Property value) : value_(value) {}
    Loose(const JSONValue& value) : value_(&value) {}

    [[nodiscard]] Loose operator[](std::string_view key) const { return value_ ? (*value_)[key] : Property(); }
    [[nodiscard]] Property value() const { return value_; }
    [[nodiscard]] OptionalRef<const std::string> text() const {
        return value_ ? value_->stringValue() : OptionalRef<const std::string>();
    }
    // Finite numbers only, as JSONValue::numberValue.
    [[nodiscard]] std::optional<double> number() const { return value_ ? value_->numberValue() : std::nullopt; }
    [[nodiscard]] OptionalRef<const JSONValue::Array> array() const {
        return value_ ? value_->arrayValue() : OptionalRef<const JSONValue::Array>();
    }
    [[nodiscard]] OptionalRef<const JSONObject> object() const {
        return value_ ? value_->objectValue() : OptionalRef<const JSONObject>();
    }

private:
    Property value_;
};

// A finite number truncated toward zero: 45.9 -> 45, -1.5 -> -1. No value for NaN, the
// infinities and numbers beyond the 64-bit range, which no record means seriously.
[[nodiscard]] std::optional<std::int64_t> wholeNumber(double x);
// The same whole number, NaN as 0 and a number beyond the range held at its nearer end:
// 1e300 -> 2^63 - 1, -Infinity -> -2^63.
[[nodiscard]] std::int64_t saturatedWholeNumber(double x);
// A number that is already whole and within the range; none for 2.5 as for NaN: 1e2 -> 100.
[[nodiscard]] std::optional<std::int64_t> exactWholeNumber(double x);

// The elements of an array that are finite numbers, as whole numbers, in order; empty for
// anything but an array. [1, "2", 3.7, null] -> {1, 3}.
[[nodiscard]] std::vector<std::int64_t> wholeNumbers(Property value);

// A finite number above 0 as a whole number; no value otherwise (0, -5, "30", NaN).
[[nodiscard]] std::optional<std::int64_t> positiveWholeNumber(Property value);

// The value when it is a text (the empty text included).
[[nodiscard]] std::optional<std::string> text(Property value);

// The value when it is a text other than the empty text.
[[nodiscard]] std::optional<std::string> nonEmptyText(Property value);

// The value when it is a text, its JavaScript text when of another kind (null -> "null",
// 12 -> "12"), "" when missing.
[[nodiscard]] std::string textOrConverted(Property value);

// The JavaScript text of a truthy value ("weekly", 5 -> "5", true -> "true"); no value for a
// falsy one (missing, null, false, 0, NaN, "").
[[nodiscard]] std::optional<std::string> truthyText(Property value);

// Whether the value is a text equal to `expected`; a value of any other kind never is (the
// number 7 is not "7"). How records are matched by "id", "classId", "parentId" and the like.
[[nodiscard]] bool isText(Property value, std::string_view expected);

// The elements of an array; none for anything else, so a document key that is missing or
// holds something odd reads as an empty list.
[[nodiscard]] const JSONValue::Array& elements(Property value);

// Whether some element's "id" === id: an element without one (or not an object) matches only
// no id; arrays and objects match nothing.
[[nodiscard]] bool holdsId(const JSONValue::Array& records, JS::Operand id);

// The first element whose "id" === id, by the same rule as holdsId; null when none. The
// element found may be of any kind: with no id, a non-object element matches.
[[nodiscard]] const JSONValue* firstWithId(const JSONValue::Array& records, JS::Operand id);

// The key under which === finds a value; none for NaN, arrays and objects, which equal
// nothing, not even themselves.
[[nodiscard]] std::optional<JS::Key> strictKey(JS::Operand value);

// firstWithId for many lookups: the elements of a list keyed by one member ("id" unless told)
// as a JavaScript Map would key them, the first of equal keys kept. A key that is not ===
// itself (an array, an object, NaN) is left out and never found. Points into `records`, which
// must outlive it.
class IdIndex {
public:
    IdIndex() = default;
    explicit IdIndex(const JSONValue::Array& records, std::string_view member = "id");

    // A key with no record behind it: contains() finds it, find() gives none.
    void add(JS::Operand id);
    [[nodiscard]] const JSONValue* find(JS::Operand id) const;
    [[nodiscard]] bool contains(JS::Operand id) const;

private:
    std::unordered_map<JS::Key, const JSONValue*> byId_;
};

}  // namespace morvane::record
