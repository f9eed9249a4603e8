#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

// JavaScript's conversions and operators over JSONValues, so that logic ported from
// the web application gives its results on the same data, odd kinds included. No
// value stands for undefined; null is JSONValue's null.
namespace morvane::JS {

// An operand: a JSONValue or no value, viewed where it lives (a member read from a
// document, an std::optional, a plain value). Only for passing to these operations.
class Operand {
public:
    Operand(std::nullopt_t) noexcept {}
    Operand(const JSONValue& value) noexcept : value_(&value) {}
    Operand(const std::optional<JSONValue>& value) noexcept : value_(value ? &*value : nullptr) {}
    Operand(OptionalRef<const JSONValue> value) noexcept : value_(value.get()) {}

    [[nodiscard]] const JSONValue* get() const noexcept { return value_; }

private:
    const JSONValue* value_ = nullptr;
};

// !!v: false for no value, null, false, ±0, NaN and ""; true for every array and object.
[[nodiscard]] bool truthy(Operand value);

// Number(v): no value NaN, null 0, booleans 1 and 0, texts by stringToNumber,
// arrays through their text ([] 0, [5] 5, [1,2] NaN), objects NaN.
[[nodiscard]] double toNumber(Operand value);

// String(v): "undefined", "null", "true", jsNumberString of numbers, arrays joined
// with "," with null elements empty ([1,[2,3],null] -> "1,2,3,"), "[object Object]".
[[nodiscard]] std::string toString(Operand value);

// Number(text): trimmed by trim; "" 0; "Infinity", "+Infinity", "-Infinity"; 0x, 0o
// and 0b literals (fullwidth digits count, no sign); the decimal literal grammar;
// anything else NaN. "0x1F" -> 31, ".5" -> 0.5, "1e400" -> Infinity, "-0x10" -> NaN.
[[nodiscard]] double stringToNumber(std::string_view text);

// The value of a hexadecimal digit, ASCII or fullwidth: '7' -> 7, 'f' -> 15, U+FF21 -> 10;
// -1 for any other scalar.
[[nodiscard]] int radixDigit(char32_t scalar);

// Whether a scalar is in the set that trim removes: categories Zs, Zl, Zp, the controls
// U+0009 to U+000D, U+0085, U+00A0, U+FEFF, U+2028 and U+2029. Unlike JavaScript's own
// trim, U+0085 is in it.
[[nodiscard]] bool jsWhitespace(char32_t scalar);

// JavaScript's own WhiteSpace and LineTerminator set, which String.prototype.trim removes:
// U+0009 to U+000D, U+0020, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000 and U+FEFF. Fixed by the language, so U+0085 and U+180E are not in it.
[[nodiscard]] constexpr bool ecmaWhitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// text.trim() with the jsWhitespace set; inner white space stays.
[[nodiscard]] std::string trim(std::string_view text);

// parseInt(text, 10): leading white space skipped, `isSpace` saying which scalars are white
// space; one "-" or "+"; then the longest run of ASCII digits, read as one decimal number
// rounded once to the nearest double, as the engine reads it (a run past the double range
// gives Infinity). NaN without a digit: "  42px" -> 42, "-0" -> -0, "0x1F" -> 0, "1e3" -> 1,
// "3.9" -> 3, "+-3" and "" -> NaN.
[[nodiscard]] double parseDecimalInt(std::string_view text, bool (*isSpace)(char32_t));

// Math.round, except that [-0.5, 0) gives +0: 2.5 -> 3, -2.5 -> -2, -0 -> -0.
[[nodiscard]] double round(double x);

// a + b: texts join when either side is text (arrays and objects become text first),
// else numbers add: (1, "2") -> "12", (1, true) -> 2, ([1,2], 3) -> "1,23".
[[nodiscard]] JSONValue add(Operand left, Operand right);

// Math.max(a, b): NaN wins; max(-0, 0) is +0.
[[nodiscard]] double max(double a, double b);
// Math.min(a, b): NaN wins; min(0, -0) is -0.
[[nodiscard]] double min(double a, double b);
// Math.max(...values) and Math.min(...values): the first NaN wins; no values give -Infinity
// and +Infinity.
[[nodiscard]] double maxOf(std::span<const double> values);
[[nodiscard]] double minOf(std::span<const double> values);

// a === b: texts by canonical equivalence; arrays and objects equal nothing, not even
// themselves, because values have no identity; two absent values are equal.
[[nodiscard]] bool strictEquals(Operand left, Operand right);

// a > b: texts by UTF-16 code units ("a" > "B"), otherwise as numbers (NaN is never
// greater): ("10", "9") false, ("10", 9) true, (null, -1) true.
[[nodiscard]] bool greaterThan(Operand left, Operand right);

// Math.sign(a.localeCompare(b, "en-US")): -1, 0 or 1, case and accents significant,
// digits compared one by one. ("a", "B") -> -1.
[[nodiscard]] int localeCompare(std::string_view a, std::string_view b);

// A member of a JavaScript Set or a Map key, compared as SameValueZero: NaN matches
// NaN, +0 matches -0, texts match by canonical equivalence. An array or object is
// known by the reference number the caller gives it, whatever its contents.
class Key {
public:
    Key(Operand value, std::int64_t reference);

    friend bool operator==(const Key& a, const Key& b);
    [[nodiscard]] std::size_t hash() const;

private:
    struct Reference {
        std::int64_t number;
        friend bool operator==(Reference, Reference) = default;
    };
    struct Undefined {
        friend bool operator==(Undefined, Undefined) = default;
    };
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    std::variant<bool, double, std::string, Reference, Undefined, Null> key_;
};

// The members Object.assign copies from one source, in order: none from no value,
// null, booleans and numbers; one per UTF-16 unit of a text ("0" -> first unit …;
// a lone surrogate half becomes U+FFFD); one per array element; an object's members.
[[nodiscard]] std::vector<std::pair<std::string, JSONValue>> assignEntries(Operand source);

// Object.assign({}, sources…): a later source's member replaces an earlier one in
// place; new keys take their property-order position.
[[nodiscard]] JSONObject assign(std::initializer_list<Operand> sources);

}  // namespace morvane::JS

template <>
struct std::hash<morvane::JS::Key> {
    std::size_t operator()(const morvane::JS::Key& key) const { return key.hash(); }
};
