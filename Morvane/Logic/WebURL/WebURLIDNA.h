#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// International domain names for the http(s) address parser: a reduced UTS #46 mapping built from
// normalisation and lower-casing, and Punycode (RFC 3492) with every overflow failing.
namespace morvane::WebURL {

// "Bücher.DE" -> "xn--bcher-kva.de". An "xn--" label must decode to some non-ASCII code point
// and is kept as written. No length, hyphen, bidirectional or joiner checks.
[[nodiscard]] std::optional<std::string> domainToASCII(std::string_view domain);

// Drops the default-ignorable characters of the mapping, turns the ideographic and fullwidth full
// stops into ".", then NFKC, full default lower-casing and NFC. Fails on a non-ASCII result
// character that is U+FFFD, a control, format, surrogate, private-use or unassigned character, or a
// space, line or paragraph separator. "ＡＢＣ" -> "abc", "a\u00ADb" -> "ab", "a\u200Db" -> absent.
[[nodiscard]] std::optional<std::string> uts46Map(std::string_view domain);

// Code points to Punycode without the "xn--" prefix: U"bücher" -> "bcher-kva".
[[nodiscard]] std::optional<std::string> punycodeEncode(std::u32string_view codePoints);

// The inverse: "bcher-kva" -> U"bücher". Fails on an invalid digit, non-ASCII before the last "-",
// truncated input, a code point above U+10FFFF or any arithmetic overflow.
[[nodiscard]] std::optional<std::u32string> punycodeDecode(std::string_view text);

// The bias adaptation after each decoded or encoded code point.
[[nodiscard]] std::int64_t adapt(std::int64_t delta, std::int64_t numPoints, bool firstTime);

}  // namespace morvane::WebURL
