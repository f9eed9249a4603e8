#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"

// Strict reading of the records that the page and the widget feed hand over as JSON: a field
// is required or has a default for missing and null, and a present value must have its type.
namespace talvor::decoding {

// Text compared as the records compare it: canonically equivalent texts are equal.
struct Text : std::string {
    using std::string::string;
    Text(std::string value) : std::string(std::move(value)) {}
    friend bool operator==(const Text& a, const Text& b) { return morvane::text::equal(a, b); }
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Each record type R provides `static R decode(const morvane::JSONObject&)`.
template <typename T>
struct Reader;

template <>
struct Reader<bool> {
    static bool read(const morvane::JSONValue& value) {
        if (auto flag = value.boolValue()) return *flag;
        throw Failure("not a Boolean");
    }
};
template <>
struct Reader<Text> {
    static Text read(const morvane::JSONValue& value) {
        if (auto text = value.stringValue()) return Text(*text);
        throw Failure("not a text");
    }
};
template <>
struct Reader<double> {
    static double read(const morvane::JSONValue& value) {
        if (auto number = value.numberValue()) return *number;
        throw Failure("not a number");
    }
};
// Whole numbers in [-2^63, 2^63); 1e2 is 100.
template <>
struct Reader<std::int64_t> {
    static std::int64_t read(const morvane::JSONValue& value) {
        const auto number = value.numberValue();
        const auto whole = number ? morvane::record::exactWholeNumber(*number) : std::nullopt;
        if (!whole) throw Failure("not a whole number in range");
        return *whole;
    }
};
template <typename T>
struct Reader<std::vector<T>> {
    static std::vector<T> read(const morvane::JSONValue& value) {
        auto array = value.arrayValue();
        if (!array) throw Failure("not a list");
        std::vector<T> out;
        out.reserve(array->size());
        for (const morvane::JSONValue& element : *array) out.push_back(Reader<T>::read(element));
        return out;
    }
};
template <typename T>
struct Reader<std::map<std::string, T>> {
    static std::map<std::string, T> read(const morvane::JSONValue& value) {
        auto object = value.objectValue();
        if (!object) throw Failure("not a map");
        std::map<std::string, T> out;
        for (const auto& [key, member] : *object) out.emplace(std::string(key), Reader<T>::read(member));
        return out;
    }
};
template <typename T>
requires requires(const morvane::JSONObject& object) {
    T::decode(object);
}
struct Reader<T> {
    static T read(const morvane::JSONValue& value) {
        auto object = value.objectValue();
        if (!object) throw Failure("not an object");
        return T::decode(*object);
    }
};

// A present, non-null value of the type.
template <typename T>
void required(const morvane::JSONObject& object, std::string_view key, T& out) {
    auto value = object[key];
    if (!value || value->isNull()) throw Failure("missing " + std::string(key));
    out = Reader<T>::read(*value);
}

// Missing or null keeps `out` (the default); anything else must have the type.
template <typename T>
void optional(const morvane::JSONObject& object, std::string_view key, T& out) {
    auto value = object[key];
    if (!value || value->isNull()) return;
    out = Reader<T>::read(*value);
}
template <typename T>
void optional(const morvane::JSONObject& object, std::string_view key, std::optional<T>& out) {
    auto value = object[key];
    if (!value || value->isNull()) return;
    out = Reader<T>::read(*value);
}

// A record of JSON text; none for text that is not JSON, not an object or not such a record.
template <typename T>
[[nodiscard]] std::optional<T> fromJSON(std::string_view json) {
    const auto value = morvane::JSONParser::parseOrNothing(json);
    if (!value || !value->isObject()) return std::nullopt;
    try {
        return T::decode(*value->objectValue());
    } catch (const Failure&) {
        return std::nullopt;
    }
}

}  // namespace talvor::decoding
