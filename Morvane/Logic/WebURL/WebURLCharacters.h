#pragma once

// ASCII character tests of the http(s) address parser, shared by its address and host halves.
// They take a byte (or -1 for the end of input) and never match a byte of a multi-byte character.
namespace morvane::WebURL {

constexpr bool isASCIIDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr bool isASCIIAlpha(int c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

constexpr bool isASCIIHexDigit(int c) {
    return isASCIIDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The value of an ASCII hexadecimal digit, either case.
constexpr int hexValue(int c) {
    return isASCIIDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

constexpr char toASCIILower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

}  // namespace morvane::WebURL
