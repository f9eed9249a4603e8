#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Morvane/JSON/OptionalRef.h"

namespace morvane {

class JSONValue;
namespace JSONParser {
class Parser;
}

// A string-keyed map in JavaScript property order: keys that are canonical array indices
// ("0" ... "4294967294") first in ascending numeric order, then the other keys in order
// of first insertion (a key removed and set again counts as new). Keys are equal when
// canonically equivalent (text::equal); a key keeps the spelling it was first set with.
//
// A value type with copy-on-write storage: copying is O(1), and the first change to a
// shared object clones it one level (the members themselves stay shared).
class JSONObject {
public:
    class Iterator;
    struct Sentinel {};
    using Member = std::pair<const std::string&, const JSONValue&>;

    JSONObject() noexcept = default;
    // Pairs apply in order: a repeated key keeps its first position and its last value.
    JSONObject(std::initializer_list<std::pair<std::string_view, JSONValue>> pairs);
    explicit JSONObject(const std::vector<std::pair<std::string, JSONValue>>& pairs);
    JSONObject(const JSONObject&) noexcept = default;
    JSONObject& operator=(const JSONObject&) noexcept = default;
    // A moved-from object is empty.
    JSONObject(JSONObject&&) noexcept = default;
    JSONObject& operator=(JSONObject&&) noexcept = default;
    ~JSONObject() = default;

    // The member under the key, or no value. The reference lives as long as this object's
    // current storage: the next change to the object may leave it pointing at the old storage.
    [[nodiscard]] OptionalRef<const JSONValue> operator[](std::string_view key) const&;
    [[nodiscard]] std::optional<JSONValue> operator[](std::string_view key) &&;

    // Inserts or replaces the member (a replaced key keeps its position); no value removes it.
    void set(std::string_view key, std::optional<JSONValue> value);
    // Removes the member and returns its old value; no value and no change when absent.
    std::optional<JSONValue> removeValue(std::string_view key);
    // The member under the key for an in-place change, or null when absent.
    // Valid until the object is next changed other than through it.
    [[nodiscard]] JSONValue* mutableValue(std::string_view key);

    [[nodiscard]] inline std::size_t count() const noexcept;
    [[nodiscard]] bool isEmpty() const noexcept { return count() == 0; }
    [[nodiscard]] std::vector<std::string> keys() const;
    [[nodiscard]] bool contains(std::string_view key) const;

    // Iterates (key, value) pairs in property order over the object as it was when begin()
    // was called: changes made to the object during the loop do not reach the loop.
    //   for (const auto& [key, value] : object) ...
    [[nodiscard]] inline Iterator begin() const;
    [[nodiscard]] Sentinel end() const noexcept { return {}; }

    // Order-insensitive, members compared as JSONValue == compares them.
    friend bool operator==(const JSONObject& a, const JSONObject& b);

    // "0" -> 0, "4294967294" -> 4294967294; "01", "-1", "1e3", "4294967295", "" -> no value.
    [[nodiscard]] static std::optional<std::uint32_t> arrayIndex(std::string_view key);

    // The storage, read directly by the value layer's own walks (internal/JSONObjectPayload.h, not for
    // use elsewhere); null when the object is empty.
    struct Key;
    struct Shape;
    struct Payload;
    template <class T>
    class Room;
    [[nodiscard]] const Payload* storage() const noexcept { return payload_.get(); }

private:
    friend class JSONValue;
    friend class JSONParser::Parser;
    friend bool operator==(const JSONValue& a, const JSONValue& b);

    Payload& writable();
    // Both pair constructors: a repeated key keeps its first position and its last value.
    template <class Pairs>
    void storePairs(const Pairs& pairs);
    // Whether this object alone owns its members, so dropping it would free them.
    bool ownsMembers() const noexcept;

    std::shared_ptr<Payload> payload_;  // null for an empty object; shared by copies until one writes
};

class JSONObject::Iterator {
public:
    using difference_type = std::ptrdiff_t;
    using value_type = Member;

    Iterator() = default;
    Member operator*() const;
    Iterator& operator++() noexcept {
        ++index_;
        if (!order_) skipRemoved();
        return *this;
    }
    void operator++(int) noexcept { ++*this; }
    friend bool operator==(const Iterator& it, Sentinel) noexcept { return it.index_ == it.size_; }

private:
    friend class JSONObject;
    inline void skipRemoved() noexcept;

    std::shared_ptr<const Payload> payload_;  // keeps the snapshot alive
    // Member positions in property order, when the members are stored in another order.
    std::shared_ptr<const std::vector<std::uint32_t>> order_;
    std::size_t index_ = 0;
    std::size_t size_ = 0;
};

}  // namespace morvane

#include "Morvane/JSON/JSONValue.h"
