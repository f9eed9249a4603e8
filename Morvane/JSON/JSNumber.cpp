#include "Morvane/JSON/JSNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/ShortestDecimal.h"
#include "Morvane/JSON/internal/DecimalDigits.h"

namespace morvane {
namespace {

using decimal_digits::digitCount;
using decimal_digits::eightDigits;
using decimal_digits::storeWord;
using decimal_digits::writeWholeNumber;

// Digits after the point that write a finite double exactly: x = m * 2^-q with m odd
// needs q of them (never more than 1074).
int exactFractionDigits(double x) {
    int exponent;
    const double fraction = std::frexp(x, &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    if (mantissa == 0) return 0;
    int q = 53 - exponent;
    while (q > 0 && (mantissa & 1) == 0) {
        mantissa >>= 1;
        --q;
    }
    return std::max(q, 0);
}

// Adds one unit in the last place of integer "." fraction, carrying leftwards.
void roundUp(std::string& integer, std::string& fraction) {
    for (auto it = fraction.rbegin(); it != fraction.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    integer.insert(integer.begin(), '1');
}

void writePair(std::uint32_t v, char* at) {
    std::memcpy(at, decimal_digits::kDigitPairs + 2 * v, 2);
}

// Writes f (below 10^17) as exactly 17 digits, leading zeros included: the first, then the
// other sixteen at once, in the sixteen byte lanes of a vector register (SSE2, which every
// x86-64 processor has): no loops and no branches.
void writeSeventeenDigits(std::uint64_t f, char* at) {
    const std::uint64_t rest = f % 10000000000000000;
    at[0] = char('0' + f / 10000000000000000);
#if defined(__SSE2__)
    // Two halves of eight digits, split into four groups of four (x / 10^4 is x * 0xD1B71759
    // >> 45 below 2^32), packed as 16-bit lanes in reading order.
    const __m128i halves = _mm_set_epi64x(std::int64_t(rest % 100000000), std::int64_t(rest / 100000000));
    const __m128i highFours = _mm_srli_epi64(_mm_mul_epu32(halves, _mm_set1_epi32(int(0xD1B71759))), 45);
    const __m128i lowFours = _mm_sub_epi32(halves, _mm_mul_epu32(highFours, _mm_set1_epi32(10000)));
    const __m128i fours = _mm_packs_epi32(_mm_or_si128(highFours, _mm_slli_epi64(lowFours, 32)), _mm_setzero_si128());
    // Each group of four into two pairs (x / 100 is x * 5243 >> 19 below 10^4), then each
    // pair into two digits (x / 10 is x * 103 >> 10 below 100), the first in the lower byte.
    const __m128i highPairs = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    const __m128i lowPairs = _mm_sub_epi16(fours, _mm_mullo_epi16(highPairs, _mm_set1_epi16(100)));
    const __m128i pairs = _mm_unpacklo_epi16(highPairs, lowPairs);
    const __m128i tens = _mm_srli_epi16(_mm_mullo_epi16(pairs, _mm_set1_epi16(103)), 10);
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    const __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 1), _mm_add_epi8(digits, _mm_set1_epi8('0')));
#else
    storeWord(eightDigits(std::uint32_t(rest / 100000000)), at + 1);
    storeWord(eightDigits(std::uint32_t(rest % 100000000)), at + 9);
#endif
}

// Writes a decimal exponent (below 1000) at `first`; returns the end.
char* writeExponent(int e, char* first) {
    if (e >= 100) {
        *first++ = char('0' + e / 100);
        e %= 100;
        writePair(std::uint32_t(e), first);
        return first + 2;
    }
    if (e >= 10) {
        writePair(std::uint32_t(e), first);
        return first + 2;
    }
    *first = char('0' + e);
    return first + 1;
}

}  // namespace

char* writeJSNumber(double x, char* first) {
    char* end = first;
    if (std::isnan(x)) return std::copy_n("NaN", 3, end);
    if (x == 0) {
        *end++ = '0';
        return end;
    }
    if (x < 0) {
        *end++ = '-';
        x = -x;
    }
    if (std::isinf(x)) return std::copy_n("Infinity", 8, end);
    // Whole numbers below 2^53 are their own shortest digits, with the point after them.
    if (x < 9007199254740992.0 && x == std::trunc(x)) {
        return writeWholeNumber(std::uint64_t(x), end);
    }
    const ShortestDecimal decimal = shortestDecimal(x);
    // The copies below have fixed sizes, so they compile to a few moves instead of calls;
    // they may write past the text, into the scratch room the caller provides.
    char buffer[48];
    writeSeventeenDigits(decimal.significand, buffer);
    const int k = digitCount(decimal.significand);
    const char* const digits = buffer + (17 - k);
    const int n = decimal.exponent + k;  // the decimal point sits after n digits
    if (k <= n && n <= 21) {
        std::memcpy(end, digits, 17);
        std::memset(end + k, '0', 21);
        return end + n;
    }
    if (0 < n && n <= 21) {
        std::memcpy(end, digits, 17);
        std::memcpy(end + n + 1, digits + n, 16);  // the fraction: k - n <= 16 digits
        end[n] = '.';
        return end + k + 1;
    }
    if (-6 < n && n <= 0) {
        std::memcpy(end, "0.00000", 8);
        std::memcpy(end + 2 - n, digits, 17);
        return end + 2 - n + k;
    }
    end[0] = digits[0];
    end[1] = '.';
    std::memcpy(end + 2, digits + 1, 16);
    end += k > 1 ? k + 1 : 1;
    const int e = n - 1;
    *end++ = 'e';
    *end++ = e >= 0 ? '+' : '-';
    return writeExponent(std::abs(e), end);
}

void appendJSNumberString(double x, std::string& out) {
    char text[kJSNumberRoom];
    out.append(text, std::size_t(writeJSNumber(x, text) - text));
}

std::string jsNumberString(double x) {
    std::string out;
    appendJSNumberString(x, out);
    return out;
}

std::string JSNumber::toFixed(double x, std::int64_t d) {
    if (std::isnan(x)) return "NaN";
    if (std::fabs(x) >= 1e21) return jsNumberString(x);
    // The exact decimal expansion; digits past exactFractionDigits are all zero, so
    // printing only those is the same as printing 1100 of them, and much cheaper.
    const int precision = exactFractionDigits(std::fabs(x));
    const std::string expansion = decimal::fixed(std::fabs(x), precision);
    const std::size_t point = expansion.find('.');
    std::string integer = expansion.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : expansion.substr(point + 1);
    const auto kept = std::size_t(d);
    const char next = kept < fraction.size() ? fraction[kept] : '0';
    fraction.resize(kept, '0');
    if (next >= '5') roundUp(integer, fraction);  // half up, on the exact digits
    std::string text = kept > 0 ? integer + '.' + fraction : integer;
    return x < 0 ? '-' + text : text;  // -0 is not below 0: no sign
}

}  // namespace morvane
