#include "Morvane/Logic/CalendarLogic/ScheduleFormat.h"

#include <cmath>

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/StudyPlans/Durations.h"

namespace morvane::CalendarLogic {
namespace {

// From here on every double is a whole number whose tenths do not fit in 64 bits.
constexpr double kTenthsLimit = 9223372036854775808.0 / 10;

}  // namespace

std::string hourLabel(double minutes) {
    const double h = std::fmod(std::floor(minutes / 60), 24);
    double k = std::fmod(h, 12);
    if (k == 0 || std::isnan(k)) k = 12;
    return jsNumberString(k) + (h < 12 || std::isnan(h) ? " AM" : " PM");
}

// The study plans' duration text: the same rounding and the same words.
std::string fmtDur(JS::Operand minutes) {
    return StudyPlans::fmtDur(minutes);
}

std::string fmtDur(double minutes) {
    return StudyPlans::fmtDur(minutes);
}

std::int64_t tenths(double x) {
    if (!(x >= 0.03125) || std::isinf(x)) return 0;
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);  // x = fraction × 2^exponent, fraction in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int k = exponent - 53;
    if (k >= 0) return static_cast<std::int64_t>(10 * (m << k));
    // floor((20m + 2^-k) / 2^(1-k)): x ≥ 2^-5 keeps -k at most 58, so nothing overflows.
    const unsigned __int128 numerator =
        static_cast<unsigned __int128>(20) * m + (static_cast<unsigned __int128>(1) << -k);
    return static_cast<std::int64_t>(numerator >> (1 - k));
}

double toFixed1(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= kTenthsLimit) return x;
    // Read back from the text: tenths beyond 2^53 are not exact as a double, and dividing them
    // by 10 would round twice. The text's one decimal is read with correct rounding, -0.0 as -0.
    return *decimal::read(toFixed1String(x));
}

std::string toFixed1String(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    if (std::fabs(x) >= kTenthsLimit) return JSNumber::toFixed(x, 1);
    const std::int64_t t = tenths(std::fabs(x));
    // Appended piece by piece: g++ 12 at -O3 misreads a concatenation that starts from a literal.
    std::string text = x < 0 ? "-" : "";
    text += std::to_string(t / 10);
    text += '.';
    text += std::to_string(t % 10);
    return text;
}

}  // namespace morvane::CalendarLogic
