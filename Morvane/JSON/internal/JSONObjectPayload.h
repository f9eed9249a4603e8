#pragma once

// The storage of a JSONObject, visible to the JSON value layer so that iteration, lookups,
// the parser and the writers run without a call per member. Not for use elsewhere.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

namespace morvane {

struct JSONObject::Key {
    std::size_t hash;  // text::keyedHash(text), never 0; 0 marks a removed member. First: probes read it alone
    std::string text;

    [[nodiscard]] bool removed() const noexcept { return hash == 0; }
};

// A growable sequence whose first buffer may be room lent by the block that holds it, so
// that a sequence of known size costs no allocation of its own.
template <class T>
class JSONObject::Room {
public:
    Room() noexcept = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    ~Room() {
        clear();
        if (ownsBuffer_) ::operator delete(data_);
    }

    // Takes room for `capacity` items that outlives this sequence; only while empty.
    void lend(T* room, std::size_t capacity) noexcept {
        data_ = room;
        capacity_ = capacity;
        ownsBuffer_ = false;
    }
    // Moves the items into room for `capacity` (at least size()) that outlives this sequence.
    void moveInto(T* room, std::size_t capacity) noexcept {
        std::uninitialized_move(data_, data_ + size_, room);
        std::destroy(data_, data_ + size_);
        if (ownsBuffer_) ::operator delete(data_);
        data_ = room;
        capacity_ = capacity;
        ownsBuffer_ = false;
    }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    T& back() noexcept { return data_[size_ - 1]; }
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        // Keys and values move without throwing.
        moveInto(static_cast<T*>(::operator new(capacity * sizeof(T))), capacity);
        ownsBuffer_ = true;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity_) reserve(std::max<std::size_t>(4, capacity_ * 2));
        T* item = std::construct_at(data_ + size_, std::forward<Args>(args)...);
        ++size_;
        return *item;
    }
    void clear() noexcept {
        std::destroy(data_, data_ + size_);
        size_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool ownsBuffer_ = false;
};

// The keys of an object in order of insertion, with holes, and a hash index over them once
// there are more than a handful (small objects are searched linearly; comparing the stored
// hashes first makes that as quick as hashing into a table). Objects of one shape (a parsed
// document's records) share one; it changes only while a single payload holds it.
//
// Every change costs O(1) amortised, whatever the keys: a removed key stays as a hole until
// holes outnumber keys, and array-index keys, which iterate first in numeric order, are not
// moved into place on insertion. While the insertion order is already the property order
// (the common case: indices ascending, before any other key) iteration walks the positions;
// otherwise it walks a property order sorted when it begins. Copies and compaction store
// the keys in property order again.
struct JSONObject::Shape {
    static constexpr std::size_t kLinearLimit = 8;
    static constexpr std::size_t npos = std::size_t(-1);

    Room<Key> keys;                    // in order of insertion, with holes
    std::size_t live = 0;              // keys not removed
    std::vector<std::uint32_t> slots;  // open addressing: key position + 1, 0 when free
    bool inPropertyOrder = true;       // the keys' order (holes aside) is the property order
    bool sawOrdinaryKey = false;       // some key is not an array index
    std::uint32_t lastIndex = 0;       // the greatest array-index key so far, when some key is one
    bool sawIndex = false;

    Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    // An empty shape with room for `capacity` keys in its own allocation.
    [[nodiscard]] static std::shared_ptr<Shape> make(std::size_t capacity);
    // Takes the keys of `other`, holes and index included; only while empty, with room for them.
    void copyFrom(const Shape& other);

    // The position of the key, or npos.
    [[nodiscard]] std::size_t find(std::string_view key, std::size_t hash) const;
    // Adds a key that is not present, at the next position.
    void append(std::string&& key, std::size_t hash);
    void erase(std::size_t position);
    // Room for `count` keys in all, the hash index sized for them at once.
    void reserve(std::size_t count);
    // Positions of the keys in property order.
    [[nodiscard]] std::vector<std::uint32_t> propertyOrder() const;
    void noteOrderOf(std::string_view key);
    // Rebuilds the hash index at twice `count` slots or more.
    void rebuildSlots(std::size_t count);
};

// An object's values, each at the position of its key in the shape (null under a hole).
//
// A payload is made with room for its expected members in its own allocation, so that an
// object of known size (a parsed or copied one) costs one allocation; members beyond that
// room move to buffers of their own. An object built or changed member by member has a
// shape of its own in that allocation too; a parsed one shares the shape of its kind.
struct JSONObject::Payload {
    Shape* shape = nullptr;              // never null once made
    std::shared_ptr<Shape> sharedShape;  // holds `shape` when it may be shared; null when `shape` is this payload's own
    Room<JSONValue> values;

    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    ~Payload() {
        values.clear();
        if (!sharedShape && shape) std::destroy_at(shape);
        ::operator delete(grown_);
    }
    // An empty payload with room for `capacity` members, and a shape of its own.
    [[nodiscard]] static std::shared_ptr<Payload> make(std::size_t capacity);
    // An empty payload with room for `capacity` values, over `shape`.
    [[nodiscard]] static std::shared_ptr<Payload> make(std::size_t capacity, std::shared_ptr<Shape> shape);
    // A payload holding the values of `other`; over the same shape when it may be shared.
    [[nodiscard]] static std::shared_ptr<Payload> copyOf(const Payload& other);

    [[nodiscard]] std::size_t live() const noexcept { return shape->live; }
    [[nodiscard]] const Key& keyAt(std::size_t position) const noexcept { return shape->keys[position]; }
    [[nodiscard]] const JSONValue* find(std::string_view key, std::size_t hash) const {
        const std::size_t position = shape->find(key, hash);
        return position == Shape::npos ? nullptr : &values[position];
    }
    JSONValue* find(std::string_view key, std::size_t hash) {
        return const_cast<JSONValue*>(static_cast<const Payload*>(this)->find(key, hash));
    }
    // Replaces the value of a present key (it keeps its place), or adds the key in property order.
    void store(std::string&& key, JSONValue&& value, std::size_t hash);
    // Removes the member and gives its value; no value when absent.
    std::optional<JSONValue> remove(std::string_view key, std::size_t hash);
    // Stores the members in property order, without holes, in a shape of this payload's own.
    void compact();

private:
    // A shape this payload alone holds, so that its keys may change.
    Shape& ownShape();
    // Room for twice the members, the keys of its own shape and the values in one block.
    void growTogether();

    void* grown_ = nullptr;  // the block of growTogether, when there is one
};

inline std::size_t JSONObject::count() const noexcept {
    return payload_ ? payload_->live() : 0;
}

inline JSONObject::Iterator JSONObject::begin() const {
    Iterator it;
    if (!payload_) return it;
    it.payload_ = payload_;
    if (payload_->shape->inPropertyOrder) {
        it.size_ = payload_->values.size();
        it.skipRemoved();
    } else {
        auto order = std::make_shared<const std::vector<std::uint32_t>>(payload_->shape->propertyOrder());
        it.size_ = order->size();
        it.order_ = std::move(order);
    }
    return it;
}

inline void JSONObject::Iterator::skipRemoved() noexcept {
    while (index_ < size_ && payload_->keyAt(index_).removed()) ++index_;
}

inline JSONObject::Member JSONObject::Iterator::operator*() const {
    const std::size_t position = order_ ? (*order_)[index_] : index_;
    return {payload_->keyAt(position).text, payload_->values[position]};
}

}  // namespace morvane
