#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

namespace talvor {

// The user's preferences: one value per key, kept between runs, read and written by every
// feature of the program. Reads are typed and strict: a value of another kind reads as none
// (the text "30" is no integer, true is no number), so each caller applies its own default.
// An integer and a double are one kind, the number: 30.0 reads as the integer 30, 30.5 as
// none. Main loop only.
class Defaults {
public:
    using Data = std::vector<std::uint8_t>;
    using Value = std::variant<bool, std::int64_t, double, std::string, Data, morvane::JSONValue::Array>;

    virtual ~Defaults() = default;

    // None when the key is absent.
    [[nodiscard]] virtual std::optional<Value> value(std::string_view key) const = 0;
    virtual void set(std::string_view key, Value value) = 0;
    virtual void remove(std::string_view key) = 0;

    [[nodiscard]] std::optional<bool> boolValue(std::string_view key) const;
    [[nodiscard]] std::optional<std::int64_t> integer(std::string_view key) const;
    [[nodiscard]] std::optional<double> number(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const;
    [[nodiscard]] std::optional<Data> data(std::string_view key) const;
    [[nodiscard]] std::optional<morvane::JSONValue::Array> array(std::string_view key) const;
};

}  // namespace talvor
