#pragma once

// The storage of a JSONObject, visible to the JSON value layer so that iteration, lookups,
// the parser and the writers run without a call per member. Not for use elsewhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

namespace morvane {

struct JSONObject::Entry {
    std::string key;
    JSONValue value;
    std::size_t hash;  // text::hash(key)
};

// The members in property order, with a hash index over them once there are more than a
// handful (small objects are searched linearly; comparing the stored hashes first makes
// that as quick as hashing into a table).
struct JSONObject::Payload {
    static constexpr std::size_t kLinearLimit = 8;

    std::vector<Entry> entries;        // in property order: array indices first, ascending
    std::int64_t indexCount = 0;       // leading entries whose keys are array indices
    std::vector<std::uint32_t> slots;  // open addressing: entry position + 1, 0 when free

    [[nodiscard]] const Entry* find(std::string_view key, std::size_t hash) const;
    Entry* find(std::string_view key, std::size_t hash) {
        return const_cast<Entry*>(static_cast<const Payload*>(this)->find(key, hash));
    }
    // Replaces the value of a present key (it keeps its place), or adds the key in property order.
    void store(std::string&& key, JSONValue&& value, std::size_t hash);
    void erase(const Entry* entry);

private:
    void insertKey(Entry&& entry);
    void rebuildSlots();
};

inline std::size_t JSONObject::count() const noexcept {
    return payload_ ? payload_->entries.size() : 0;
}

inline JSONObject::Iterator JSONObject::begin() const {
    Iterator it;
    it.payload_ = payload_;
    it.size_ = count();
    return it;
}

inline JSONObject::Member JSONObject::Iterator::operator*() const {
    const Entry& entry = payload_->entries[index_];
    return {entry.key, entry.value};
}

}  // namespace morvane
