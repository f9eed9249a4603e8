#pragma once

#include <string>
#include <string_view>

// ASCII character tests, case rules and the upper-case percent escape, the same in every locale
// (the C library's follow it: Turkish lowers no "I" to "i"). Each test takes a byte, a UTF-16
// unit or -1 for the end of input, and never matches a byte of a multi-byte character.
namespace morvane::ascii {

constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool isAlpha(int c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

constexpr bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}

// JSON's white space between tokens: space, tab, line feed and carriage return; a form feed is
// none (RFC 8259).
constexpr bool isJSONSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The URL standard's ASCII whitespace (the Infra standard's, which base64 decoding skips too):
// JSON's four and the form feed.
constexpr bool isURLSpace(int c) {
    return isJSONSpace(c) || c == '\f';
}

constexpr bool isAlphanumeric(int c) {
    return isDigit(c) || isAlpha(c);
}

constexpr bool isHexDigit(int c) {
    return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The value of a hexadecimal digit of either case: 'b' -> 11, 'B' -> 11; -1 for no digit.
constexpr int hexValue(int c) {
    if (isDigit(c)) return c - '0';
    return isHexDigit(c) ? (c | 0x20) - 'a' + 10 : -1;
}

// A byte or a UTF-16 or UTF-32 unit: 'A' -> 'a', u'Z' -> u'z', U'\u0130' stays.
template <typename Char>
constexpr Char toLower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + 0x20) : c;
}

// A byte or a UTF-16 or UTF-32 unit: 'a' -> 'A', u'z' -> u'Z', U'\u0131' stays.
template <typename Char>
constexpr Char toUpper(Char c) {
    return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - 0x20) : c;
}

// The text with its ASCII letters lowered, every other byte kept: "PNG" -> "png", "İ" stays.
inline std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLower(c);
    return out;
}

// The text with its ASCII letters raised, every other byte kept: "vevent" -> "VEVENT", "ı" stays.
inline std::string uppered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpper(c);
    return out;
}

// Whether the texts are equal once their ASCII letters are lowered: ("Dark", "dark") -> true.
constexpr bool equalsCaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i])) return false;
    return true;
}

// One byte as "%" and two upper-case hexadecimal digits: '/' -> "%2F", 0xC3 -> "%C3".
inline void appendPercentEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view kUpperHex = "0123456789ABCDEF";
    out += '%';
    out += kUpperHex[byte >> 4];
    out += kUpperHex[byte & 0xF];
}

}  // namespace morvane::ascii
