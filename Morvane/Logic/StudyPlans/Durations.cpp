#include "Morvane/Logic/StudyPlans/Durations.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"

namespace morvane::StudyPlans {
namespace {

// A NaN gets here only from a stored value and fails both small-number tests: "NaNh".
std::string fmtDurCore(double m) {
    if (m <= 0) return "0m";
    if (m < 60) return jsNumberString(m) + "m";
    const double h = std::floor(m / 60);
    const double r = std::fmod(m, 60);
    if (r == 0 || std::isnan(r)) return jsNumberString(h) + "h";
    return jsNumberString(h) + "h " + jsNumberString(r) + "m";
}

}  // namespace

std::string fmtDur(double minutes) { return fmtDurCore(JS::round(std::isnan(minutes) ? 0 : minutes)); }

std::string fmtDur(JS::Operand minutes) {
    return fmtDurCore(JS::round(JS::truthy(minutes) ? JS::toNumber(minutes) : 0));
}

PriorPreview::Runs PriorPreview::runs() const {
    if (const auto* estimated = std::get_if<Estimated>(&value)) {
        return {std::nullopt, "Estimated " + fmtDur(estimated->estimate) +
                                  " of work. Anything you've already done comes off that."};
    }
    if (const auto* left = std::get_if<Left>(&value)) {
        return {fmtDur(left->left), " left to plan, down from " + fmtDur(left->of) + "."};
    }
    return {std::nullopt, "That covers the whole estimate, so Plan My Week skips it."};
}

PriorPreview priorPreview(double est, std::string_view value) {
    const double parsed = jsParseInt(value);
    const double prior = jsMax({0, std::isnan(parsed) ? 0 : parsed});
    const double left = jsMax({0, est - prior});
    if (prior == 0) return PriorPreview::estimated(est);
    if (left == 0) return PriorPreview::covered();
    return PriorPreview::left(left, est);
}

}  // namespace morvane::StudyPlans
