/*
 * Converts between numbers and text after JavaScript's number functions, and adds remainder,
 * slicing and zero padding. toString settles the special values first, then produces the fraction
 * digits before the integer digits, because rounding the fraction can carry into the integer part.
 * parseInt reads from the left, scalar by scalar: white space, sign, base prefix, digits.
 */
#include "Morvane/Logic/Timer/JSNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Morvane/JSON/Character.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane::JS {
namespace {

// Indexed by digit value, so toString takes a radix from 2 to 36.
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

int digitValue(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// parseInt's white space: the trim set without U+FEFF, which parseInt here leaves in place.
bool parseIntWhitespace(char32_t scalar) {
    return scalar != 0xFEFF && jsWhitespace(scalar);
}

}  // namespace

std::string toString(double value, int radix) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Also catches -0, which prints without a sign.
    if (value == 0) return "0";
    // The engine prints base 10 as String(value) does, not digit by digit.
    if (radix == 10) return jsNumberString(value);
    const double v = std::fabs(value);
    double integer = std::floor(v);
    double fraction = v - integer;
    // Half the gap to the next double: digits stop once they pin the value down.
    double delta = std::max(0.5 * (std::nextafter(v, INFINITY) - v), std::numeric_limits<double>::denorm_min());

    std::string fractionDigits;
    if (fraction >= delta) {
        do {
            fraction *= radix;
            delta *= radix;
            const int digit = static_cast<int>(fraction);
            fractionDigits += kDigits[digit];
            fraction -= digit;
            // Digits end early when the remainder rounds up and the next digit up lies within
            // delta of the value. An exact half rounds up only after an odd digit.
            if ((fraction > 0.5 || (fraction == 0.5 && (digit & 1))) && fraction + delta > 1) {
                // Round up, carrying through digits that reach the radix; a carry past the
                // first fraction digit lands in the integer part.
                while (true) {
                    if (fractionDigits.empty()) {
                        integer += 1;
                        break;
                    }
                    const int last = digitValue(fractionDigits.back());
                    fractionDigits.pop_back();
                    // In base 3, rounding up ".12" drops the 2, which would become 3, and turns
                    // the 1 into 2, giving ".2".
                    if (last + 1 < radix) {
                        fractionDigits += kDigits[last + 1];
                        break;
                    }
                }
                break;
            }
        } while (fraction >= delta);
    }

    std::string integerDigits;
    // Runs at least once, so a value below 1 still gets its "0". Digits come lowest first and are
    // reversed below: -255.5 in base 16 ends as "-ff.8".
    do {
        const double remainder = std::fmod(integer, radix);
        integerDigits += kDigits[static_cast<int>(remainder)];
        integer = (integer - remainder) / radix;
    } while (integer > 0);

    std::string text = value < 0 ? "-" : "";
    text.append(integerDigits.rbegin(), integerDigits.rend());
    if (!fractionDigits.empty()) text += '.' + fractionDigits;
    return text;
}

double parseInt(std::optional<std::string_view> text) {
    if (!text) return kNaN;
    const std::string_view t = *text;
    std::size_t position = 0;
    char32_t scalar = 0;
    do {
        if (position >= t.size()) return kNaN;
        scalar = text::nextScalar(t, position);
    } while (parseIntWhitespace(scalar));
    // `scalar` is the first one past the white space; `position` is just after it.
    const auto next = [&]() -> std::optional<char32_t> {
        if (position >= t.size()) return std::nullopt;
        return text::nextScalar(t, position);
    };
    double sign = 1;
    std::optional<char32_t> current = scalar;
    if (*current == U'-' || *current == U'+') {
        sign = *current == U'-' ? -1 : 1;
        current = next();
    }
    int radix = 10;
    // Only a "0" followed by x or X sets base 16. Otherwise the position goes back, since the
    // scalar after the zero was already read: "012" gives 12, while "0x" alone gives NaN.
    if (current == U'0') {
        const std::size_t afterZero = position;
        const std::optional<char32_t> marker = next();
        if (marker == U'x' || marker == U'X') {
            radix = 16;
            current = next();
        } else {
            position = afterZero;
        }
    }
    double value = 0;
    bool any = false;
    for (; current; current = next()) {
        const int digit = radixDigit(*current);
        // The first scalar that is no digit of this base ends the number, so "12px" gives 12.
        if (digit < 0 || digit >= radix) break;
        value = value * radix + digit;
        any = true;
    }
    // Multiplying by the sign keeps "-0" as -0.
    return any ? sign * value : kNaN;
}

// The result takes the sign of a: -5 and 3 give -2. A zero b gives NaN.
double rem(double a, double b) {
    return std::fmod(a, b);
}

std::string slice(std::string_view text, std::int64_t start, std::int64_t end) {
    const std::vector<std::string_view> characters = Character::characters(text);
    const auto count = static_cast<std::int64_t>(characters.size());
    // A negative start counts as 0, not from the end, and an end before the start gives an empty
    // text. Positions count the pieces Character::characters returns, not bytes.
    const std::int64_t s = std::min(std::max<std::int64_t>(start, 0), count);
    const std::int64_t e = std::min(std::max(end, s), count);
    std::string out;
    for (std::int64_t i = s; i < e; ++i) out += characters[static_cast<std::size_t>(i)];
    return out;
}

std::string padStart(double value, std::int64_t width) {
    std::string text = jsNumberString(value);
    // Number text is ASCII: one byte per character.
    const auto length = static_cast<std::int64_t>(text.size());
    // Zeros go in front of any sign: -5 to width 3 is "0-5". Longer text is left whole.
    if (length < width) text.insert(0, static_cast<std::size_t>(width - length), '0');
    return text;
}

}  // namespace morvane::JS
