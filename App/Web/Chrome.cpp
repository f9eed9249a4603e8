/*
 * Collects the numbers of a CSS colour text in one pass, then checks the prefix and the count.
 */
#include "App/Web/Chrome.h"

#include <optional>
#include <vector>

#include "Morvane/JSON/DecimalText.h"

namespace talvor {

std::optional<Color> readCSSColor(std::string_view css) {
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < css.size()) {
        std::size_t end = css.find_first_not_of("0123456789.", at);
        if (end == std::string_view::npos) end = css.size();
        if (end > at) {
            std::string_view run = css.substr(at, end - at);
            if (const std::optional<double> number = morvane::decimal::read(run)) numbers.push_back(*number);
            at = end;
        } else {
            // Steps over one separator, so that the loop moves on when no run starts here.
            ++at;
        }
    }
    if (!css.starts_with("rgb") || numbers.size() < 3) return std::nullopt;
    // "rgba(255, 0, 51, 0.5)" gives 1, 0, 0.2 and opacity 0.5.
    return Color{numbers[0] / 255, numbers[1] / 255, numbers[2] / 255, numbers.size() > 3 ? numbers[3] : 1.0};
}

}  // namespace talvor
