/*
 * Draws 16 random bytes, stamps the version and variant bits over them and writes them as
 * hexadecimal text.
 */
#include "Platform/UUID.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace talvor {

std::string newUUID() {
    std::array<std::uint8_t, 16> bytes{};
    // Anything but 1 means failure: throwing keeps the zeroed array from becoming an identifier.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("the secure random generator failed");
    // Only the high four bits change: 0xE7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace talvor
