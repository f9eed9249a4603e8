#pragma once

// The storage of a JSONObject, visible to the JSON value layer so that iteration, lookups,
// the parser and the writers run without a call per member. Not for use elsewhere.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

namespace morvane {

struct JSONObject::Entry {
    std::size_t hash;  // text::keyedHash(key), never 0; 0 marks a removed member. First: probes read it alone
    std::string key;
    JSONValue value;

    [[nodiscard]] bool removed() const noexcept { return hash == 0; }
};

// The members in order of insertion, with a hash index over them once there are more than
// a handful (small objects are searched linearly; comparing the stored hashes first makes
// that as quick as hashing into a table).
//
// Every change costs O(1) amortised, whatever the keys: a removed member stays as a hole
// until holes outnumber members, and array-index keys, which iterate first in numeric order,
// are not moved into place on insertion. While the insertion order is already the property
// order (the common case: indices ascending, before any other key) iteration walks the
// entries; otherwise it walks a property order sorted when it begins. Copies and
// compaction store the entries in property order again.
//
// A payload is made with room for its expected members in its own allocation, so that an
// object of known size (a parsed or copied one) costs one allocation; members beyond that
// room move to a buffer of their own.
struct JSONObject::Payload {
    static constexpr std::size_t kLinearLimit = 8;

    // A growable sequence of entries whose first buffer may be room lent by the payload.
    class Entries {
    public:
        Entries() noexcept = default;
        Entries(const Entries&) = delete;
        Entries& operator=(const Entries&) = delete;
        ~Entries() {
            clear();
            if (ownsBuffer_) ::operator delete(data_);
        }

        // Takes room for `capacity` entries that outlives this sequence; only while empty.
        void lend(Entry* room, std::size_t capacity) noexcept {
            data_ = room;
            capacity_ = capacity;
            ownsBuffer_ = false;
        }
        [[nodiscard]] std::size_t size() const noexcept { return size_; }
        [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
        Entry& operator[](std::size_t i) noexcept { return data_[i]; }
        const Entry& operator[](std::size_t i) const noexcept { return data_[i]; }
        Entry* begin() noexcept { return data_; }
        Entry* end() noexcept { return data_ + size_; }
        const Entry* begin() const noexcept { return data_; }
        const Entry* end() const noexcept { return data_ + size_; }
        Entry& back() noexcept { return data_[size_ - 1]; }
        void reserve(std::size_t capacity);
        void push_back(Entry&& entry) {
            if (size_ == capacity_) reserve(std::max<std::size_t>(4, capacity_ * 2));
            std::construct_at(data_ + size_, std::move(entry));
            ++size_;
        }
        void clear() noexcept {
            std::destroy(data_, data_ + size_);
            size_ = 0;
        }

    private:
        Entry* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
        bool ownsBuffer_ = false;
    };

    Entries entries;                   // in order of insertion, with holes
    std::size_t live = 0;              // entries not removed
    std::vector<std::uint32_t> slots;  // open addressing: entry position + 1, 0 when free
    bool inPropertyOrder = true;       // the entries' order (holes aside) is the property order
    bool sawOrdinaryKey = false;       // some entry's key is not an array index
    std::uint32_t lastIndex = 0;       // the greatest array-index key so far, when some entry has one
    bool sawIndex = false;

    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    // An empty payload with room for `capacity` members in its own allocation.
    [[nodiscard]] static std::shared_ptr<Payload> make(std::size_t capacity);
    // A payload holding the members of `other` only, in property order.
    [[nodiscard]] static std::shared_ptr<Payload> copyOf(const Payload& other);

    [[nodiscard]] const Entry* find(std::string_view key, std::size_t hash) const;
    Entry* find(std::string_view key, std::size_t hash) {
        return const_cast<Entry*>(static_cast<const Payload*>(this)->find(key, hash));
    }
    // Room for `count` members in all, the hash index sized for them at once.
    void reserve(std::size_t count);
    // Replaces the value of a present key (it keeps its place), or adds the key in property order.
    void store(std::string&& key, JSONValue&& value, std::size_t hash);
    void erase(Entry* entry);
    // Stores the members in property order, without holes; O(n log n) at worst.
    void compact();
    // Positions of the members in property order.
    [[nodiscard]] std::vector<std::uint32_t> propertyOrder() const;

private:
    void append(Entry&& entry);
    void noteOrderOf(std::string_view key);
    // Rebuilds the hash index at twice `count` slots or more.
    void rebuildSlots(std::size_t count);
};

inline std::size_t JSONObject::count() const noexcept {
    return payload_ ? payload_->live : 0;
}

inline JSONObject::Iterator JSONObject::begin() const {
    Iterator it;
    if (!payload_) return it;
    it.payload_ = payload_;
    if (payload_->inPropertyOrder) {
        it.size_ = payload_->entries.size();
        it.skipRemoved();
    } else {
        auto order = std::make_shared<const std::vector<std::uint32_t>>(payload_->propertyOrder());
        it.size_ = order->size();
        it.order_ = std::move(order);
    }
    return it;
}

inline void JSONObject::Iterator::skipRemoved() noexcept {
    while (index_ < size_ && payload_->entries[index_].removed()) ++index_;
}

inline JSONObject::Member JSONObject::Iterator::operator*() const {
    const Entry& entry = payload_->entries[order_ ? (*order_)[index_] : index_];
    return {entry.key, entry.value};
}

}  // namespace morvane
