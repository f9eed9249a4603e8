#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"

// Small text and record helpers shared by the quick-add recognisers.
namespace morvane::QuickAdd {

// Every maximal run of characters other than "a"-"z" and "0"-"9" made one space:
// "ap u.s. history" -> "ap u s history". Case is kept, so callers lower-case first.
[[nodiscard]] std::string normalised(std::string_view text);

// record.key as JavaScript reads it: absent for a missing key or a record that is no object.
[[nodiscard]] inline std::optional<JSONValue> member(const JSONValue& record, std::string_view key) {
    return record[key];
}

// The code units [from, to) of a text, clamped to its length.
[[nodiscard]] std::string unitSlice(std::string_view text, std::size_t from, std::size_t to = std::string::npos);
// The text before a match and the text after it.
[[nodiscard]] std::pair<std::string, std::string> aroundMatch(std::string_view text, const JSMatch& m);

// Group g as text, "" when it took no part in the match.
[[nodiscard]] std::string groupText(const JSMatch& m, std::size_t g);
// Number(group g); an absent group reads "" and so gives 0.
[[nodiscard]] double groupNumber(const JSMatch& m, std::size_t g);

}  // namespace morvane::QuickAdd
