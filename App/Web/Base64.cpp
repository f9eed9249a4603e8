/*
 * Turns Base64 text into bytes four characters at a time through a table built at compile time,
 * and gives up with no value at the first character or leftover bit that the strict form forbids.
 */
#include "App/Web/Base64.h"

#include <array>
#include <cstdint>

namespace talvor {

namespace {

constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

}  // namespace

std::optional<std::string> decodeBase64Strictly(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The size is a non-zero multiple of four here, so the character before the last exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            std::int8_t value = 0;
            if (i < digits) {
                // "=" has no value in the table, so one outside the counted padding is refused:
                // "A===" fails at its second character.
                value = kValues[static_cast<unsigned char>(text[at + i])];
                if (value < 0) return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Bits that no byte uses must be zero, so that each text stands for one content.
        if (digits == 3 && (group & 0xFF) != 0) return std::nullopt;
        // "TQ==" makes the group 0x4D0000 and decodes to "M"; "TR==" makes 0x4D1000 and is
        // refused, though its first byte is the same.
        if (digits == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        out += static_cast<char>(group >> 16);
        if (digits > 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (digits > 3) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

}  // namespace talvor
