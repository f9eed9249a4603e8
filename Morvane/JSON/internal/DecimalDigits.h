#pragma once

// Decimal digits written from registers, for the number text of JSNumber and the writer's
// inline path for whole numbers.

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvane {
namespace decimal_digits {

static_assert(std::endian::native == std::endian::little, "digit words are laid out for little-endian stores");

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowersOfTen[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000};

// The number of decimal digits of f, below 10^19 (none for 0).
[[nodiscard]] inline int digitCount(std::uint64_t f) {
    const int guess = ((64 - std::countl_zero(f | 1)) * 1233) >> 12;  // about log10(2^bits)
    return guess + 1 - (f < kPowersOfTen[guess]);
}

// The eight digits of v (below 10^8) as ASCII in one word, the first digit in the lowest
// byte: the divisions by 10^4, 100 and 10 run on all lanes of the word at once, as
// multiplications by reciprocals that are exact over the lanes' ranges.
[[nodiscard, gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t v) {
    const std::uint64_t fours = v / 10000 | std::uint64_t(v % 10000) << 32;
    const std::uint64_t hundreds = (fours * 10486) >> 20 & 0x0000007F0000007Full;
    const std::uint64_t twos = (fours - hundreds * 100) << 16 | hundreds;
    const std::uint64_t tens = (twos * 103) >> 10 & 0x000F000F000F000Full;
    return ((twos - tens * 10) << 8 | tens) + 0x3030303030303030ull;
}

inline void storeWord(std::uint64_t word, char* at) {
    std::memcpy(at, &word, 8);
}

// Writes v (below 10^16) with no leading zeros; returns the end. Stores may run 8 bytes
// past the digits. Whole numbers mostly have few digits, which one word of eight holds:
// its leading zeros are shifted out rather than skipped in memory.
[[gnu::always_inline]] inline char* writeWholeNumber(std::uint64_t v, char* at) {
    const int count = digitCount(v | 1);  // one for 0; the same as v's for the rest
    if (count <= 8) {
        storeWord(eightDigits(std::uint32_t(v)) >> (8 * (8 - count)), at);
        return at + count;
    }
    const std::uint64_t high = v / 100000000;
    if (count <= 10) {
        // Nine or ten digits (identifiers, times in seconds): the first one or two from
        // the pair table, the one of nine starting a byte on, its junk overwritten below.
        std::memcpy(at, kDigitPairs + 2 * high + (count == 9), 2);
    } else {
        storeWord(eightDigits(std::uint32_t(high)) >> (8 * (16 - count)), at);
    }
    storeWord(eightDigits(std::uint32_t(v % 100000000)), at + count - 8);
    return at + count;
}

}  // namespace decimal_digits
}  // namespace morvane
