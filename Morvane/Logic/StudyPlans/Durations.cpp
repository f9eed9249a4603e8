#include "Morvane/Logic/StudyPlans/Durations.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/DurationText.h"
#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"

namespace morvane::StudyPlans {

std::string fmtDur(double minutes) {
    return durationText(JS::round(std::isnan(minutes) ? 0 : minutes), NaNRemainder::hoursOnly);
}

// A NaN gets through only from a stored value: "NaNh".
std::string fmtDur(JS::Operand minutes) {
    return durationText(JS::round(JS::truthy(minutes) ? JS::toNumber(minutes) : 0), NaNRemainder::hoursOnly);
}

PriorPreview::Runs PriorPreview::runs() const {
    if (const auto* estimated = std::get_if<Estimated>(&value)) {
        return {std::nullopt,
                "Estimated " + fmtDur(estimated->estimate) + " of work. Anything you've already done comes off that."};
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
