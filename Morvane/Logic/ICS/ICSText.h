#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/PlannerData.h"

// The text rules of calendar feeds, on UTF-16 code units with JavaScript semantics. A slice is
// a view into one code-unit array that the caller keeps alive: splitting and trimming copy nothing,
// and only the values that are kept are decoded (a lone surrogate becomes U+FFFD).
namespace morvane::ICS {

using Units = std::u16string;
using Slice = std::u16string_view;
// Upper-cased parameter name to value, case kept.
using Params = std::map<std::string, std::string, std::less<>>;

// JavaScript's white space and line terminators at both ends removed; inner ones stay.
[[nodiscard]] Slice trim(Slice units);
// String.prototype.trim of a text: " \u00A0a b\uFEFF" -> "a b"; U+0085 stays.
[[nodiscard]] std::string jsTrim(std::string_view text);

// text.split(separator) for one code unit: empty pieces kept, "a,,b," -> a, "", b, ""; "" -> one "".
[[nodiscard]] std::vector<Slice> split(Slice units, char16_t separator);

// Whether the needle occurs with A to Z matched without case (no other folding). An empty
// needle is in every slice.
[[nodiscard]] bool containsASCIICaseInsensitive(Slice units, std::string_view needle);

// CR LF and lone CR become LF; then every LF followed by a SPACE or TAB is removed with that
// one character. The rest of a fold's white space stays.
[[nodiscard]] Units unfoldUnits(Slice units);
// The same over any bytes: nothing is decoded.
[[nodiscard]] std::string unfold(std::string_view text);

// One content line: NAME;PARAM=value;...:value.
struct LineUnits {
    std::string name;  // upper-cased, may be empty
    Params params;
    Slice value;  // everything after the colon that ends the parameters, untouched
};
struct Line {
    std::string name;
    Params params;
    std::string value;
};
// None for an empty line and a line without a colon. A double-quoted parameter value keeps the
// colons and semicolons inside it (TZID="a;b:c"); when its closing quote is missing, the first
// colon ends the parameters.
[[nodiscard]] std::optional<LineUnits> parseLineUnits(Slice line);
[[nodiscard]] std::optional<Line> parseLine(std::string_view line);

// A TEXT value: "\n" and "\N" become a SPACE (titles are one line), "\," and "\;" their
// character, "\\" one backslash, in three passes in that order; then trimmed. No value is "";
// the text may be any bytes.
[[nodiscard]] std::string unescapeUnits(Slice units);
[[nodiscard]] std::string unescape(std::optional<std::string_view> text);

// A DURATION of days, hours and minutes: "PT1H30M" 5400000, "P1DT2H" 93600000, "P" 0;
// weeks and seconds count nothing ("P2W" 0, "PT1H30S" 3600000); none without a leading "P"
// ("-PT1H", "").
[[nodiscard]] std::optional<double> durationMillis(Slice units);

struct DateValue {
    double date = 0;  // may be NaN, as JavaScript's Date composes it
    bool allDay = false;
    friend bool operator==(const DateValue&, const DateValue&) = default;
};
// "YYYYMMDD" (all-day, local midnight), "YYYYMMDDTHHMMSS" (local time), "...Z" (UTC); VALUE=DATE
// makes any of them all-day. Fields carry as in JavaScript (month 00 is December of the year
// before; years 0 to 99 are 1900 to 1999). TZID is not read: such a time is local time.
[[nodiscard]] std::optional<DateValue> parseDateUnits(Slice units, const Params* params, const JSDate& dates);
// The value trimmed first; no value gives none.
[[nodiscard]] std::optional<DateValue> parseDateValue(std::optional<std::string_view> text, const Params* params,
                                                      const JSDate& dates);

// The same rules over the bytes of a feed, which may be any bytes. Only ASCII delimiters and whole
// UTF-8 white space characters are looked at, and whatever is kept is decoded (an ill-formed
// sequence becomes U+FFFD), so each answer is that of the code-unit form on the decoded text.
using Bytes = std::string_view;
[[nodiscard]] Bytes trim(Bytes bytes);
[[nodiscard]] std::vector<Bytes> split(Bytes bytes, char separator);
[[nodiscard]] bool containsASCIICaseInsensitive(Bytes bytes, std::string_view needle);
[[nodiscard]] std::optional<double> durationMillis(Bytes bytes);
// VALUE=DATE among the parameters is `allDay`.
[[nodiscard]] std::optional<DateValue> parseDateBytes(Bytes bytes, bool allDay, const JSDate& dates);

// A content line whose parameters are read only when a value needs them.
struct LineBytes {
    std::string name;  // upper-cased, may be empty
    Bytes params;      // after the name's semicolon, as written
    Bytes value;
};
[[nodiscard]] std::optional<LineBytes> parseLineBytes(Bytes line);
// Whether the last VALUE parameter is exactly DATE.
[[nodiscard]] bool valueIsDate(Bytes params);
// Bytes as text: as they stand when well-formed, ill-formed sequences replaced otherwise.
[[nodiscard]] std::string decoded(Bytes bytes);

// The first element of "classes" whose "id" === id (no id stands for undefined); none when that
// element is not an object or nothing matches.
[[nodiscard]] std::optional<JSONObject> findClass(JS::Operand id, const PlannerData& data);

}  // namespace morvane::ICS
