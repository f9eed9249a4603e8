#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/OptionalRef.h"

namespace morvane {

// Every value of the planner: one of bool, number (any double, NaN and ±0 included),
// string (well-formed UTF-8), array, object and null, in that order. JavaScript's
// undefined is an absent std::optional, never a JSONValue.
//
// A value type: copying is O(1) for arrays and objects, which share their payload until
// one copy writes; the write clones one level. Reading never copies:
//   if (auto list = doc.arrayValue()) for (const JSONValue& item : *list) ...
// Editing in place goes through the mutable accessors, which unshare one level each:
//   doc.mutableElement(i)->mutableObject()->set("done", true);
// Values nested to any depth are compared, written and destroyed without recursion.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    enum class Kind : std::uint8_t { boolean, number, string, array, object, null };

    JSONValue() noexcept : data_(Null{}) {}
    JSONValue(std::nullptr_t) noexcept : data_(Null{}) {}
    JSONValue(bool value) noexcept : data_(value) {}
    JSONValue(double value) noexcept : data_(value) {}
    // clang-format off
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char> && !std::same_as<Integer, char8_t> &&
                 !std::same_as<Integer, char16_t> && !std::same_as<Integer, char32_t> &&
                 !std::same_as<Integer, wchar_t>)
    JSONValue(Integer value) noexcept : data_(static_cast<double>(value)) {}
    // clang-format on
    // Text is kept as well-formed UTF-8: ill-formed bytes become U+FFFD.
    JSONValue(std::string value);
    JSONValue(std::string_view value) : JSONValue(std::string(value)) {}
    JSONValue(const char* value) : JSONValue(std::string(value)) {}
    JSONValue(char32_t scalar);
    JSONValue(Array elements) : data_(std::make_shared<Array>(std::move(elements))) {}
    JSONValue(JSONObject object) noexcept : data_(std::move(object)) {}

    JSONValue(const JSONValue&) = default;
    // Safe when `other` lives inside this value (v = (*v.arrayValue())[0]).
    JSONValue& operator=(const JSONValue& other);
    // A moved-from value is null.
    JSONValue(JSONValue&& other) noexcept : data_(std::move(other.data_)) { other.data_ = Null{}; }
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue() {
        if (isContainer()) releaseContainer();
    }

    // Absent gives null.
    static JSONValue from(std::optional<std::string> text);
    static JSONValue from(std::optional<double> number);
    static JSONValue from(std::optional<std::int64_t> integer);

    [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    [[nodiscard]] bool isObject() const noexcept { return kind() == Kind::object; }
    [[nodiscard]] bool isArray() const noexcept { return kind() == Kind::array; }
    [[nodiscard]] bool isNull() const noexcept { return kind() == Kind::null; }

    // The payload when the value has that case, else no value; no conversions.
    // On a temporary these return owning optionals, so nothing dangles.
    [[nodiscard]] std::optional<bool> boolValue() const noexcept {
        const bool* value = std::get_if<bool>(&data_);
        return value ? std::optional(*value) : std::nullopt;
    }
    // Finite numbers only: NaN and the infinities give no value; -0 stays -0.
    [[nodiscard]] std::optional<double> numberValue() const noexcept {
        const double* value = std::get_if<double>(&data_);
        return value && std::isfinite(*value) ? std::optional(*value) : std::nullopt;
    }
    [[nodiscard]] OptionalRef<const std::string> stringValue() const& {
        return OptionalRef<const std::string>(std::get_if<std::string>(&data_));
    }
    [[nodiscard]] std::optional<std::string> stringValue() &&;
    [[nodiscard]] OptionalRef<const Array> arrayValue() const& {
        const ArrayPtr* array = std::get_if<ArrayPtr>(&data_);
        return OptionalRef<const Array>(array ? array->get() : nullptr);
    }
    [[nodiscard]] std::optional<Array> arrayValue() &&;
    [[nodiscard]] OptionalRef<const JSONObject> objectValue() const& {
        return OptionalRef<const JSONObject>(std::get_if<JSONObject>(&data_));
    }
    [[nodiscard]] std::optional<JSONObject> objectValue() &&;

    // The member of an object under the key; no value when missing or not an object.
    [[nodiscard]] OptionalRef<const JSONValue> operator[](std::string_view key) const&;
    [[nodiscard]] std::optional<JSONValue> operator[](std::string_view key) &&;

    // In-place edits: null unless the value has the case (and the member or element exists).
    // Each unshares the payload one level first; the pointer is valid until this value is
    // next changed other than through it.
    [[nodiscard]] Array* mutableArray();
    [[nodiscard]] JSONObject* mutableObject() noexcept;
    [[nodiscard]] JSONValue* mutableMember(std::string_view key);
    [[nodiscard]] JSONValue* mutableElement(std::size_t index);

    // Deep equality: numbers as doubles (NaN unequal to itself, 0 == -0), text by
    // canonical equivalence, objects ignoring key order.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

    // The compact JSON text, as JSONWriter::write produces it.
    [[nodiscard]] std::string description() const;

private:
    friend class JSONObject;
    friend class JSONParser::Parser;
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    using ArrayPtr = std::shared_ptr<Array>;
    struct Unchecked {};
    JSONValue(std::string&& wellFormed, Unchecked) noexcept : data_(std::move(wellFormed)) {}

    bool isContainer() const noexcept { return kind() == Kind::array || kind() == Kind::object; }
    bool ownsChildren() const noexcept;
    // Frees a container level by level from a work list: recursion would run out of stack.
    void releaseContainer() noexcept;
    void moveNestedChildrenInto(std::vector<JSONValue>& out);

    std::variant<bool, double, std::string, ArrayPtr, JSONObject, Null> data_;
};

}  // namespace morvane

#include "Morvane/JSON/internal/JSONObjectPayload.h"
