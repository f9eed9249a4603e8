#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Defaults.h"

namespace talvor {

// One preference declared with its name, type and default, as a schema declares it (the tables
// are `MacSettings` and `ShellDefaults`). Each key reads itself from the preferences at each
// call (`MacSettings::dockBadge(defaults)`): an absent key, or a value of another type (a text
// under an integer key, true under an integer key), reads as the default; a stored value of the
// right type as stored, unchecked. A key written by the program writes a value of its type
// (`set`).

// How a stored number reads under a boolean key: as no boolean, or as whether it is other than
// zero (NaN included).
enum class Numbers { none, nonZero };

struct BoolKey {
    std::string_view name;
    bool fallback;

    [[nodiscard]] bool operator()(const Defaults& defaults) const;
    [[nodiscard]] bool operator()(const Defaults& defaults, Numbers numbers) const;
    void set(Defaults& defaults, bool value) const;
};

// How a stored number with a fraction reads where a feature acts on an integer key: as no
// integer, or cut towards zero (past what an integer holds, the nearest one it holds).
enum class Fraction { none, cut };

// `least`: the least value a feature acts on; `inRange` reads any value below it as the default.
struct IntKey {
    std::string_view name;
    std::int64_t fallback;
    std::int64_t least = std::numeric_limits<std::int64_t>::min();

    [[nodiscard]] std::int64_t operator()(const Defaults& defaults) const;
    [[nodiscard]] std::int64_t inRange(const Defaults& defaults, Fraction fraction) const;
};

// With `choices`, a stored text that is none of them, compared exactly, reads as the default.
struct TextKey {
    std::string_view name;
    std::string_view fallback;
    std::span<const std::string_view> choices = {};

    [[nodiscard]] std::string operator()(const Defaults& defaults) const;
    void set(Defaults& defaults, std::string value) const;
};

// A text whose absence means something of its own: none when absent or of another type.
struct OptionalTextKey {
    std::string_view name;

    [[nodiscard]] std::optional<std::string> operator()(const Defaults& defaults) const;
    void set(Defaults& defaults, std::string value) const;
};

// A list of texts: empty when absent, of another type, or holding anything but texts.
struct TextListKey {
    std::string_view name;

    [[nodiscard]] std::vector<std::string> operator()(const Defaults& defaults) const;
    void set(Defaults& defaults, const std::vector<std::string>& value) const;
};

// Bytes: empty when absent or of another type.
struct DataKey {
    std::string_view name;

    [[nodiscard]] Defaults::Data operator()(const Defaults& defaults) const;
    void set(Defaults& defaults, Defaults::Data value) const;
};

}  // namespace talvor
