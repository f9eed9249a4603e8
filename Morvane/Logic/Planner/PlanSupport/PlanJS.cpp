/*
 * Carries JavaScript's number and text rules over to C++ for the plan code. Values of any kind are
 * first turned into text or numbers as JavaScript would, then parsed, formatted or compared.
 */
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane::PlanJS {

// The trim set, U+0085 included, as the plan code's trim() reads it.
double parseInt(std::string_view text) {
    return JS::parseDecimalInt(text, JS::jsWhitespace);
}

double parseInt(JS::Operand value) {
    // Null and booleans need no check: their texts start with no digit, so parsing gives NaN.
    return value.get() ? parseInt(JS::toString(value)) : kNaN;
}

double mod(double a, double b) {
    return std::fmod(a, b);
}

double floor(double x) {
    return std::floor(x);
}

double toMin(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Without a colon the whole text is the hour, so "9" gives 9 * 60 = 540.
    const double h = JS::stringToNumber(text.substr(0, colon));
    double m = kNaN;
    if (colon != std::string_view::npos) {
        const std::string_view rest = text.substr(colon + 1);
        m = JS::stringToNumber(rest.substr(0, rest.find(':')));
    }
    // Each part falls back on its own: "7:xx" still gives 420.
    return orElse(h, [] { return 0; }) * 60 + orElse(m, [] { return 0; });
}

double toMin(JS::Operand value) {
    return toMin(JS::toString(value));
}

std::string minToHHMM(double minutes) {
    const auto pad = [](std::string piece) { return piece.size() < 2 ? "0" + piece : piece; };
    // Padding goes by text length, so 9.5 minutes gives "00:9.5".
    return pad(jsNumberString(std::floor(minutes / 60))) + ":" + pad(jsNumberString(std::fmod(minutes, 60)));
}

bool codeUnitLess(std::string_view a, std::string_view b) {
    return text::compareUTF16(a, b) < 0;
}

double dayThenStart(const JSONValue& a, const JSONValue& b) {
    const int order = JS::localeCompare(JS::toString(a["dayKey"]), JS::toString(b["dayKey"]));
    if (order != 0) return order;
    // Negative puts `a` first: 540 - 600 = -60.
    return JS::toNumber(a["start"]) - JS::toNumber(b["start"]);
}

}  // namespace morvane::PlanJS

namespace morvane::JS {

double ceil(double x) {
    return std::ceil(x);
}

}  // namespace morvane::JS
