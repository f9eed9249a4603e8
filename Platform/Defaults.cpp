/*
 * Typed reads over a stored variant: each getter fetches the value by key and answers none when it
 * is absent or of another kind. Only the numeric getters cross kinds, between integer and double.
 */
#include "Platform/Defaults.h"

#include "Morvane/Model/RecordReading.h"

namespace talvor {

namespace {

// Matches the held type exactly, without conversion, so an integer 1 read as a bool is none. The
// result is a copy, so it outlives the temporary passed in.
template <class T>
std::optional<T> alternative(const std::optional<Defaults::Value>& value) {
    if (!value) return std::nullopt;
    const T* found = std::get_if<T>(&*value);
    return found ? std::optional<T>(*found) : std::nullopt;
}

}  // namespace

std::optional<bool> Defaults::boolValue(std::string_view key) const {
    return alternative<bool>(value(key));
}

std::optional<std::int64_t> Defaults::integer(std::string_view key) const {
    const std::optional<Value> stored = value(key);
    if (!stored) return std::nullopt;
    if (const auto* whole = std::get_if<std::int64_t>(&*stored)) return *whole;
    const auto* number = std::get_if<double>(&*stored);
    if (!number) return std::nullopt;
    // A stored double is an integer only if this conversion accepts it.
    return morvane::record::exactWholeNumber(*number);
}

std::optional<double> Defaults::number(std::string_view key) const {
    const std::optional<Value> stored = value(key);
    if (!stored) return std::nullopt;
    // Widening to double rounds integers beyond 2^53 that a double can't hold exactly.
    if (const auto* whole = std::get_if<std::int64_t>(&*stored)) return static_cast<double>(*whole);
    return alternative<double>(stored);
}

std::optional<std::string> Defaults::text(std::string_view key) const {
    return alternative<std::string>(value(key));
}

std::optional<Defaults::Data> Defaults::data(std::string_view key) const {
    return alternative<Data>(value(key));
}

std::optional<morvane::JSONValue::Array> Defaults::array(std::string_view key) const {
    return alternative<morvane::JSONValue::Array>(value(key));
}

}  // namespace talvor
