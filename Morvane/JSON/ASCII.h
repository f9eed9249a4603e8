#pragma once

#include <string>
#include <string_view>

// ASCII character tests and the upper-case percent escape. Each test takes a byte, a UTF-16
// unit or -1 for the end of input, and never matches a byte of a multi-byte character.
namespace morvane::ascii {

constexpr bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool isAlpha(int c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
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

constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

// One byte as "%" and two upper-case hexadecimal digits: '/' -> "%2F", 0xC3 -> "%C3".
inline void appendPercentEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view kUpperHex = "0123456789ABCDEF";
    out += '%';
    out += kUpperHex[byte >> 4];
    out += kUpperHex[byte & 0xF];
}

}  // namespace morvane::ascii
