/*
 * Holds a JSON value as one variant payload and gives the operations that build, copy, take apart,
 * edit, compare and free it. Arrays sit behind a shared pointer, so an edit first makes the
 * payload this value's own, and a taking accessor moves elements out only when nobody else holds
 * them. Freeing and comparing both use an explicit work list, because recursion over deeply nested
 * values could exhaust the stack. Accessors answer a value of the wrong kind with an empty result
 * or a null pointer.
 */
#include "Morvane/JSON/JSONValue.h"

#include <utility>

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/internal/SoleOwner.h"

namespace morvane {

JSONValue::JSONValue(std::string value) {
    // Well-formed text is moved in as it stands; only ill-formed text pays for a second string.
    if (!text::isWellFormedUTF8(value)) value = text::decodeUTF8(value);
    data_ = std::move(value);
}

JSONValue::JSONValue(char32_t scalar) {
    std::string text;
    text::appendUTF8(text, scalar);
    data_ = std::move(text);
}

JSONValue& JSONValue::operator=(const JSONValue& other) {
    // The copy is complete before anything here is dropped, so `other` may be a descendant of this
    // value, and a copy that throws leaves this value unchanged.
    if (this != &other) *this = JSONValue(other);
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this == &other) return *this;
    // Take the payload out first: `other` may live inside what this value now drops.
    auto taken = std::move(other.data_);
    // A moved-from variant keeps its alternative, so without this `other` could still claim to be
    // an array while holding a null pointer that later code dereferences.
    other.data_ = Null{};
    data_ = std::move(taken);
    return *this;
}

bool JSONValue::ownsChildren() const noexcept {
    if (const auto* array = std::get_if<ArrayPtr>(&data_)) {
        // Dropping a shared array only lowers its count, and an empty one has no elements to free,
        // so neither can lead deeper.
        return soleOwner(*array) && !(*array)->empty();
    }
    if (const auto* object = std::get_if<JSONObject>(&data_)) return object->ownsMembers();
    return false;
}

// Moves out the children that would free children of their own; the others (scalars,
// empty or shared containers) are freed in place without going deeper.
void JSONValue::moveNestedChildrenInto(std::vector<JSONValue>& out) {
    // Call this only on a value for which ownsChildren() holds: it empties slots in the payload
    // itself, which another holder would notice.
    if (auto* array = std::get_if<ArrayPtr>(&data_)) {
        for (JSONValue& element : **array) {
            if (element.ownsChildren()) out.push_back(std::move(element));
        }
    } else if (auto* object = std::get_if<JSONObject>(&data_)) {
        for (JSONValue& value : object->payload_->values) {
            if (value.ownsChildren()) out.push_back(std::move(value));
        }
    }
}

void JSONValue::releaseContainer() noexcept {
    // Nested values free one another recursively down to a bounded depth, which is quick;
    // below it, level by level from a work list, as values may nest a million levels.
    static constexpr int kRecursiveDepth = 48;
    // Counts the releases now in progress on this thread. In a chain of 100 nested arrays the
    // first 48 see depths 0 to 47 and recurse; the next sees 48 and takes the work list.
    thread_local int depth = 0;
    if (depth < kRecursiveDepth) {
        ++depth;
        data_ = Null{};
        --depth;
        return;
    }
    // Here `data_` is left as it is, for ordinary destruction to free without going deeper.
    if (!ownsChildren()) return;
    std::vector<JSONValue> pending;
    moveNestedChildrenInto(pending);
    while (!pending.empty()) {
        // Moved out before the pop, since the pushes below may reallocate the list.
        JSONValue value = std::move(pending.back());
        pending.pop_back();
        // Its nested children join the list, so its own destruction stays shallow.
        value.moveNestedChildrenInto(pending);
    }
}

JSONValue JSONValue::from(std::optional<std::string> text) {
    return text ? JSONValue(std::move(*text)) : JSONValue();
}

JSONValue JSONValue::from(std::optional<double> number) {
    return number ? JSONValue(*number) : JSONValue();
}

JSONValue JSONValue::from(std::optional<std::int64_t> integer) {
    // A double holds integers exactly up to 2^53; beyond that they may round, as 9007199254740993
    // becomes 9007199254740992.
    return integer ? JSONValue(static_cast<double>(*integer)) : JSONValue();
}

std::optional<std::string> JSONValue::stringValue() && {
    if (auto* text = std::get_if<std::string>(&data_)) return std::move(*text);
    return std::nullopt;
}

std::optional<JSONValue::Array> JSONValue::arrayValue() && {
    auto* array = std::get_if<ArrayPtr>(&data_);
    if (!array) return std::nullopt;
    // Other holders must keep their elements, so a shared array is copied instead.
    if (soleOwner(*array)) return std::move(**array);
    return **array;
}

std::optional<JSONObject> JSONValue::objectValue() && {
    if (auto* object = std::get_if<JSONObject>(&data_)) return std::move(*object);
    return std::nullopt;
}

OptionalRef<const JSONValue> JSONValue::operator[](std::string_view key) const& {
    if (const auto* object = std::get_if<JSONObject>(&data_)) return (*object)[key];
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::operator[](std::string_view key) && {
    // Returns a value of its own, as a reference into this expiring object would dangle.
    return static_cast<const JSONValue&>(*this)[key];
}

JSONValue::Array* JSONValue::mutableArray() {
    auto* array = std::get_if<ArrayPtr>(&data_);
    if (!array) return nullptr;
    // Copy on write: the other holders keep the old array, and the pointer returned reaches only
    // this value's.
    if (!soleOwner(*array)) *array = std::make_shared<Array>(**array);
    return array->get();
}

JSONObject* JSONValue::mutableObject() noexcept {
    return std::get_if<JSONObject>(&data_);
}

JSONValue* JSONValue::mutableMember(std::string_view key) {
    JSONObject* object = mutableObject();
    return object ? object->mutableValue(key) : nullptr;
}

JSONValue* JSONValue::mutableElement(std::size_t index) {
    const auto* array = std::get_if<ArrayPtr>(&data_);
    // The index is checked before mutableArray(), so a miss never copies a shared array.
    if (!array || index >= (*array)->size()) return nullptr;
    return &(*mutableArray())[index];
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    using Kind = JSONValue::Kind;
    // Pairs still to compare; a work list, since values may nest 10,000 levels and more.
    std::vector<std::pair<const JSONValue*, const JSONValue*>> work;
    const JSONValue* x = &a;
    const JSONValue* y = &b;
    for (;;) {
        if (x->kind() != y->kind()) return false;
        switch (x->kind()) {
            case Kind::boolean:
            case Kind::number:
            case Kind::null:
                // Hence a value that holds a NaN is unequal even to itself, while 0.0 equals -0.0.
                if (x->data_ != y->data_) return false;  // doubles compare as IEEE does
                break;
            case Kind::string:
                if (!text::equal(std::get<std::string>(x->data_), std::get<std::string>(y->data_))) return false;
                break;
            case Kind::array: {
                const auto& left = *std::get<JSONValue::ArrayPtr>(x->data_);
                const auto& right = *std::get<JSONValue::ArrayPtr>(y->data_);
                if (left.size() != right.size()) return false;
                // Pushed last to first, so that element 0 is popped and compared first.
                for (std::size_t i = left.size(); i-- > 0;) work.emplace_back(&left[i], &right[i]);
                break;
            }
            case Kind::object: {
                const auto& left = std::get<JSONObject>(x->data_);
                const auto& right = std::get<JSONObject>(y->data_);
                // With equal counts, finding each left key on the right is enough, and order does
                // not matter: {"a":1,"b":2} equals {"b":2,"a":1}.
                if (left.count() != right.count()) return false;
                if (left.isEmpty()) break;
                const JSONObject::Payload& leftPayload = *left.payload_;
                const JSONObject::Payload& rightPayload = *right.payload_;
                for (std::size_t position = 0; position < leftPayload.values.size(); ++position) {
                    const JSONObject::Key& key = leftPayload.keyAt(position);
                    // A removed member still occupies its position, so the loop runs over
                    // positions and passes these by.
                    if (key.removed()) continue;
                    const JSONValue* other = rightPayload.find(key.text, key.hash);
                    if (!other) return false;
                    work.emplace_back(&leftPayload.values[position], other);
                }
                break;
            }
        }
        // Every mismatch has already returned, so an empty list means that all pairs matched.
        if (work.empty()) return true;
        std::tie(x, y) = work.back();
        work.pop_back();
    }
}

std::string JSONValue::description() const {
    std::string out;
    out.reserve(256);
    JSONWriter::write(*this, out);
    return out;
}

}  // namespace morvane
