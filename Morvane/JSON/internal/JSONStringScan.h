#pragma once

// The bytes a JSON string literal cannot hold as they are: the controls, '"' and '\'. The
// parser ends a run of plain content at them and the writer escapes them, so both read
// this one table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvane {

inline constexpr std::array<bool, 256> kJSONStringStop = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// Whether any of 8 bytes is in kJSONStringStop.
[[nodiscard]] inline bool anyJSONStringStop(std::uint64_t bytes) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const std::uint64_t below = (bytes - kOnes * 0x20) & ~bytes & kHigh;  // bytes < 0x20
    return below | hasZero(bytes ^ (kOnes * '"')) | hasZero(bytes ^ (kOnes * '\\'));
}

// The first byte at or after p that is in kJSONStringStop, or end; eight bytes at a time.
// `ascii` says whether the bytes passed are all ASCII.
[[nodiscard]] inline const char* skipJSONStringPlain(const char* p, const char* end, bool& ascii) noexcept {
    std::uint64_t seen = 0;
    while (end - p >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if (anyJSONStringStop(bytes)) break;
        seen |= bytes;
        p += 8;
    }
    while (p < end && !kJSONStringStop[static_cast<unsigned char>(*p)]) seen |= static_cast<unsigned char>(*p++);
    ascii = (seen & 0x8080808080808080ull) == 0;
    return p;
}

[[nodiscard]] inline const char* skipJSONStringPlain(const char* p, const char* end) noexcept {
    bool ascii;
    return skipJSONStringPlain(p, end, ascii);
}

// Whether any of the n bytes at p is in kJSONStringStop: whole words only, the last one
// overlapping its predecessor, so short texts (most keys) take no byte loop.
[[nodiscard]] inline bool hasJSONStringStop(const char* p, std::size_t n) noexcept {
    if (n >= 8) {
        std::uint64_t bytes;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&bytes, p + i, 8);
            if (anyJSONStringStop(bytes)) return true;
        }
        std::memcpy(&bytes, p + n - 8, 8);
        return anyJSONStringStop(bytes);
    }
    if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return anyJSONStringStop(std::uint64_t(tail) << 32 | head);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (kJSONStringStop[static_cast<unsigned char>(p[i])]) return true;
    }
    return false;
}

}  // namespace morvane
