#pragma once

#include <optional>
#include <string_view>

#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONValue.h"

namespace morvane::JSONParser {

// The value that the whole text denotes, under the strict JSON grammar: no comments,
// trailing commas, single quotes or byte-order mark; white space is space, tab, LF and CR
// only; values nest at most 10,000 levels. A repeated key keeps its first position and
// its last value; ill-formed UTF-8 and unpaired surrogate escapes become U+FFFD.
// Throws JSONParseError at the first fault; never returns a partial value.
[[nodiscard]] JSONValue parse(std::string_view text);

// parse, or no value where parse throws: for stored and received texts that count as absent
// when they cannot be read.
[[nodiscard]] inline std::optional<JSONValue> parseOrNothing(std::string_view text) {
    try {
        return parse(text);
    } catch (const JSONParseError&) {
        return std::nullopt;
    }
}

}  // namespace morvane::JSONParser
