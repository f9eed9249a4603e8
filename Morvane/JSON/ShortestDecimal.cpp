#include "Morvane/JSON/ShortestDecimal.h"

#include <bit>
#include <limits>

#include "Morvane/JSON/internal/ShortestDecimalPowers.h"

// Jeon's Dragonbox conversion: x's rounding interval is scaled by a power of ten from a
// table so that it is 100 to 1000 units wide. Its right end, found with one 64 x 128-bit
// product, gives the shortest candidate (a multiple of 1000) by one division and a
// comparison; when that fails, the nearest multiple of 100 follows from the same
// remainder, and a second product settles the rare near-ties exactly.
namespace morvane {
namespace {

using shortest_decimal::ScaledPower;

constexpr int kSignificandBits = 52;  // stored, without the hidden bit
constexpr int kMinExponent = -1074;   // exponent of the smallest subnormal
constexpr std::uint64_t kHiddenBit = 1ull << kSignificandBits;
constexpr int kKappa = 2;  // candidates are multiples of 10^(kKappa + 1), else of 10^kKappa
constexpr std::uint32_t kBigDivisor = 1000;
constexpr std::uint32_t kSmallDivisor = 100;

// floor(q * log10(2)), floor(log10(3/4 * 2^q)) and floor(e * log2(10)), exact over the
// exponents that doubles reach.
int floorLog10Pow2(int q) {
    return int((std::int64_t(q) * 661971961083) >> 41);
}
int floorLog10ThreeQuartersPow2(int q) {
    return int((std::int64_t(q) * 661971961083 - 274743187321) >> 41);
}
int floorLog2Pow10(int e) {
    return int((std::int64_t(e) * 913124641741) >> 38);
}

const ScaledPower& power(int k) {
    return shortest_decimal::kScaledPowers[std::size_t(k - shortest_decimal::kMinPower)];
}

std::uint64_t multiplyHigh(std::uint64_t a, std::uint64_t b) {
    return std::uint64_t((unsigned __int128)a * b >> 64);
}

// u * phi * 2^(beta - 128) for the scaled power phi: its integer part, and whether it is
// an integer (the fraction's top 64 bits are zero; phi's rounding adds less than that).
struct Scaled {
    std::uint64_t integer;
    bool isInteger;
};

Scaled scaledRightEnd(std::uint64_t u, const ScaledPower& phi) {
    const unsigned __int128 upper = (unsigned __int128)u * phi.high + multiplyHigh(u, phi.low);
    return {std::uint64_t(upper >> 64), std::uint64_t(upper) == 0};
}

// For u * phi * 2^(beta - 128) where only the parity of the integer part is wanted: the
// low 128 bits of the product suffice.
struct Parity {
    bool odd;
    bool isInteger;
};

Parity scaledParity(std::uint64_t u, const ScaledPower& phi, int beta) {
    const std::uint64_t high = u * phi.high + multiplyHigh(u, phi.low);
    const std::uint64_t low = u * phi.low;
    return {((high >> (64 - beta)) & 1) != 0, ((high << beta) | (low >> (64 - beta))) == 0};
}

// The inverse of an odd d modulo 2^64, by Newton's iteration (each step doubles the bits).
constexpr std::uint64_t inverse(std::uint64_t d) {
    std::uint64_t x = d;
    for (int i = 0; i < 5; ++i) x *= 2 - d * x;
    return x;
}

// Divides f by 10^n when it is a multiple: f * 5^-n mod 2^64 rotated right by n bits is
// f / 10^n for the multiples and exceeds (2^64 - 1) / 10^n for all else.
template <int n>
bool divideIfMultiple(std::uint64_t& f) {
    constexpr std::uint64_t kPowerOfFive = [] {
        std::uint64_t p = 1;
        for (int i = 0; i < n; ++i) p *= 5;
        return p;
    }();
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint64_t>::max() / (kPowerOfFive << n);
    const std::uint64_t quotient = std::rotr(f * inverse(kPowerOfFive), n);
    if (quotient > kLimit) return false;
    f = quotient;
    return true;
}

// f has at most 16 digits, so at most 15 trailing zeros.
ShortestDecimal withoutTrailingZeros(std::uint64_t f, int e) {
    if (!divideIfMultiple<1>(f)) return {f, e};
    e += 1;
    if (divideIfMultiple<8>(f)) e += 8;
    if (divideIfMultiple<4>(f)) e += 4;
    if (divideIfMultiple<2>(f)) e += 2;
    if (divideIfMultiple<1>(f)) e += 1;
    return {f, e};
}

// x = 2^52 * 2^e, whose interval below is half as wide as above. The interval is scaled to
// 1 to 10 units; the ends need only phi's upper half.
ShortestDecimal atPowerOfTwo(int e) {
    const int minusK = floorLog10ThreeQuartersPow2(e);
    const int beta = e + floorLog2Pow10(-minusK);
    const std::uint64_t phi = power(-minusK).high;
    const int shift = 64 - kSignificandBits - 1 - beta;
    std::uint64_t left = (phi - (phi >> (kSignificandBits + 2))) >> shift;
    const std::uint64_t right = (phi + (phi >> (kSignificandBits + 1))) >> shift;
    // The interval is closed (2^52 is even), but its left end is an integer only at these.
    if (e < 2 || e > 3) ++left;
    const std::uint64_t tens = right / 10;
    if (tens * 10 >= left) return withoutTrailingZeros(tens, minusK + 1);
    // x rounded half up; an exact half happens only at e = -77, and goes to even.
    std::uint64_t nearest = ((phi >> (shift - 1)) + 1) / 2;
    if (e == -77 && nearest % 2 != 0) {
        --nearest;
    } else if (nearest < left) {
        ++nearest;
    }
    return {nearest, minusK};
}

// x = f * 2^e, f not a power of two unless x is the smallest normal or below.
ShortestDecimal nearestShortest(std::uint64_t f, int e) {
    const bool closed = f % 2 == 0;  // ties read back to the even significand: the ends belong to x
    const int minusK = floorLog10Pow2(e) - kKappa;
    const ScaledPower& phi = power(-minusK);
    const int beta = e + floorLog2Pow10(-minusK);
    // The interval, scaled, is delta wide and ends at z; x lies in its middle.
    const auto delta = std::uint32_t(phi.high >> (63 - beta));
    const Scaled z = scaledRightEnd((2 * f + 1) << beta, phi);

    std::uint64_t significand = z.integer / kBigDivisor;
    auto r = std::uint32_t(z.integer - kBigDivisor * significand);
    if (r < delta) {
        // The multiple of 1000 below z is inside, unless it is z itself and the ends are out.
        if (r != 0 || !z.isInteger || closed) return withoutTrailingZeros(significand, minusK + kKappa + 1);
        --significand;
        r = kBigDivisor;
    } else if (r == delta) {
        // On the left end to within the fractions: the left end's integer part is odd
        // just when it lies below the (even) multiple of 1000.
        const Parity left = scaledParity(2 * f - 1, phi, beta);
        if (left.odd || (left.isInteger && closed)) return withoutTrailingZeros(significand, minusK + kKappa + 1);
    }

    // No multiple of 1000 fits: the multiple of 100 nearest x. dist approximates x's
    // distance above significand * 1000, plus 50, to within one unit.
    significand *= 10;
    std::uint32_t dist = r - delta / 2 + kSmallDivisor / 2;
    const bool approximateParity = ((dist ^ (kSmallDivisor / 2)) & 1) != 0;
    const bool onMultiple = dist % kSmallDivisor == 0;
    dist /= kSmallDivisor;
    significand += dist;
    if (onMultiple) {
        // x + 50 may lie just below the multiple of 100 that dist rounds to, or on it.
        const Parity y = scaledParity(2 * f, phi, beta);
        if (y.odd != approximateParity) {
            --significand;
        } else if (y.isInteger && significand % 2 != 0) {
            --significand;  // exactly halfway: the even one
        }
    }
    return {significand, minusK + kKappa};
}

}  // namespace

ShortestDecimal shortestDecimal(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biasedExponent = int(bits >> kSignificandBits) & 0x7FF;
    const std::uint64_t fraction = bits & (kHiddenBit - 1);
    if (biasedExponent == 0) return nearestShortest(fraction, kMinExponent);
    const int e = biasedExponent - 1075;
    const std::uint64_t f = kHiddenBit | fraction;
    // Whole numbers below 2^53 are exact.
    if (e <= 0 && -e <= kSignificandBits && (f & ((1ull << -e) - 1)) == 0) {
        return withoutTrailingZeros(f >> -e, 0);
    }
    if (fraction == 0 && biasedExponent > 1) return atPowerOfTwo(e);
    return nearestShortest(f, e);
}

}  // namespace morvane
