#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode rules of the whole library, in one place. Text is std::string holding
// well-formed UTF-8; the functions here take that for granted unless they say otherwise.
namespace morvane::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Whether every byte is below 0x80.
[[nodiscard]] bool isASCII(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
[[nodiscard]] bool isWellFormedUTF8(std::string_view bytes);

// Decodes arbitrary bytes as UTF-8, replacing each maximal ill-formed subpart by U+FFFD
// (as ICU, the WHATWG decoder and JavaScript's TextDecoder do):
//   "a\xFFb" -> "a\uFFFDb", "\xE2\x82" -> "\uFFFD", "\xED\xA0\x80" -> three U+FFFD.
[[nodiscard]] std::string decodeUTF8(std::string_view bytes);

// Appends the UTF-8 form of a scalar value; surrogates and values above U+10FFFF append U+FFFD.
void appendUTF8(std::string& out, char32_t scalar);

// The scalar that starts at byte `position` of well-formed text; advances `position` past it.
[[nodiscard]] char32_t nextScalar(std::string_view text, std::size_t& position);

// UTF-16, the unit of JavaScript string lengths, indices and ordering.
[[nodiscard]] std::size_t utf16Length(std::string_view text);
[[nodiscard]] std::u16string toUTF16(std::string_view text);
// Unpaired surrogate units become U+FFFD.
[[nodiscard]] std::string fromUTF16(std::u16string_view units);
void appendUTF16Units(std::string& out, std::u16string_view units);

// Normalization form C through ICU.
[[nodiscard]] std::string nfc(std::string_view text);

// The full default Unicode lower-case mapping, the same in every locale: "ÀB" -> "àb".
[[nodiscard]] std::string toLower(std::string_view text);
// The full default Unicode upper-case mapping: "straße" -> "STRASSE".
[[nodiscard]] std::string toUpper(std::string_view text);

// Text equality is canonical equivalence: "é" precomposed equals "e" + U+0301.
// For ASCII text on both sides it is byte equality.
[[nodiscard]] bool equal(std::string_view a, std::string_view b);
// Agrees with equal(): canonically equivalent texts hash alike.
[[nodiscard]] std::size_t hash(std::string_view text);
// As hash(), keyed by a secret drawn once per process, for tables that outside input fills:
// fixed hashes would let crafted keys all land in one place. Never 0; never stored.
[[nodiscard]] std::size_t keyedHash(std::string_view text);

// JavaScript's default string order: by UTF-16 code units, a proper prefix first.
// Differs from byte order only where U+E000...U+FFFF meets a supplementary character
// (U+1F600 sorts before U+FF01). Returns a negative value, 0 or a positive value.
[[nodiscard]] int compareUTF16(std::string_view a, std::string_view b);

// Function objects for containers keyed by text. Both accept std::string_view lookups.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return hash(text); }
};
struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equal(a, b); }
};
struct UTF16Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareUTF16(a, b) < 0; }
};

// For HTML text and attributes: "&" first, then "<", ">" and the double quote; single quotes stay.
// Markup that only reads the first three (a notification's body) keeps its double quotes.
enum class Quotes { escaped, kept };
[[nodiscard]] std::string escapeHTML(std::string_view text, Quotes quotes = Quotes::escaped);

}  // namespace morvane::text
