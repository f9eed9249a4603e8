#pragma once

#include <string>
#include <string_view>

namespace talvor {

// A JavaScript string literal, double quotes included, whose value is `text`: the way every
// text from outside a script (an identifier, a topic, a path) enters a script run in the page.
// JSON's string escapes, and "\/" for every "/" (so "</script>" cannot close an inline
// script) and "\u2028", "\u2029" for the two separators older engines end a line at; all other
// text as it is. Ill-formed UTF-8 is read with U+FFFD in place of each bad sequence.
//   jsString("a\"b/c\n") -> "\"a\\\"b\\/c\\n\""     jsString("") -> "\"\""
[[nodiscard]] std::string jsString(std::string_view text);

}  // namespace talvor
