#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Morvane/JSON/JS.h"

// Minutes in words: short durations, and the preview under "already done" for an estimate.
namespace morvane::StudyPlans {

// Whole minutes as "45m", "2h", "1h 30m", "25h"; rounded half up first, NaN and anything
// up to 0 as "0m": 59.4 -> "59m", 59.5 -> "1h".
[[nodiscard]] std::string fmtDur(double minutes);
// Math.round(value || 0) of a stored value, then as above; a value that is no number reads
// "NaNh": "90" -> "1h 30m", true -> "1m", null -> "0m", "abc" -> "NaNh".
[[nodiscard]] std::string fmtDur(JS::Operand minutes);

// What typed done minutes leave of an estimate. Doubles compare with ==, so NaN never matches.
struct PriorPreview {
    struct Estimated {  // nothing usable was typed
        double estimate = 0;
        friend bool operator==(const Estimated&, const Estimated&) = default;
    };
    struct Left {
        double left = 0;
        double of = 0;
        friend bool operator==(const Left&, const Left&) = default;
    };
    struct Covered {
        friend bool operator==(Covered, Covered) = default;
    };

    std::variant<Estimated, Left, Covered> value = Covered{};

    [[nodiscard]] static PriorPreview estimated(double estimate) { return {Estimated{estimate}}; }
    [[nodiscard]] static PriorPreview left(double left, double of) { return {Left{left, of}}; }
    [[nodiscard]] static PriorPreview covered() { return {Covered{}}; }

    friend bool operator==(const PriorPreview&, const PriorPreview&) = default;

    // The preview line: the part shown in bold (none for no bold part), then the plain text.
    struct Runs {
        std::optional<std::string> bold;
        std::string text;
        friend bool operator==(const Runs&, const Runs&) = default;
    };
    [[nodiscard]] Runs runs() const;
};

// Estimate 120: "" and "-30" -> Estimated 120, "45 min" -> Left 75 of 120, "200" -> Covered.
[[nodiscard]] PriorPreview priorPreview(double est, std::string_view value);

}  // namespace morvane::StudyPlans
