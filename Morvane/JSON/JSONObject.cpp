#include "Morvane/JSON/JSONObject.h"

#include <bit>

#include "Morvane/JSON/SoleOwner.h"
#include "Morvane/JSON/Text.h"

namespace morvane {

const JSONObject::Entry* JSONObject::Payload::find(std::string_view key, std::size_t hash) const {
    if (slots.empty()) {
        for (const Entry& entry : entries) {
            if (entry.hash == hash && text::equal(entry.key, key)) return &entry;
        }
        return nullptr;
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots[i] == 0) return nullptr;
        const Entry& entry = entries[slots[i] - 1];
        if (entry.hash == hash && text::equal(entry.key, key)) return &entry;
    }
}

void JSONObject::Payload::store(std::string&& key, JSONValue&& value, std::size_t hash) {
    if (Entry* present = find(key, hash)) {
        present->value = std::move(value);
        return;
    }
    insertKey(Entry{std::move(key), std::move(value), hash});
}

void JSONObject::Payload::insertKey(Entry&& entry) {
    const std::optional<std::uint32_t> index = arrayIndex(entry.key);
    if (!index) {
        entries.push_back(std::move(entry));
        if (entries.size() <= kLinearLimit) return;
        // Keep the table at most half full.
        if (entries.size() * 2 > slots.size()) {
            rebuildSlots();
            return;
        }
        const std::size_t mask = slots.size() - 1;
        std::size_t i = entries.back().hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = std::uint32_t(entries.size());
        return;
    }
    // Lower bound of the index among the leading array-index keys.
    std::int64_t lo = 0, hi = indexCount;
    while (lo < hi) {
        const std::int64_t mid = (lo + hi) / 2;
        if (*arrayIndex(entries[std::size_t(mid)].key) >= *index) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    entries.insert(entries.begin() + lo, std::move(entry));
    ++indexCount;
    if (entries.size() > kLinearLimit) rebuildSlots();  // later positions moved
}

void JSONObject::Payload::erase(const Entry* entry) {
    const auto position = std::size_t(entry - entries.data());
    entries.erase(entries.begin() + std::ptrdiff_t(position));
    if (std::int64_t(position) < indexCount) --indexCount;
    if (entries.size() > kLinearLimit) {
        rebuildSlots();
    } else {
        slots.clear();
    }
}

void JSONObject::Payload::rebuildSlots() {
    slots.assign(std::bit_ceil(entries.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        std::size_t i = entries[position].hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = std::uint32_t(position + 1);
    }
}

namespace {

std::string wellFormed(std::string_view key) {
    return text::isWellFormedUTF8(key) ? std::string(key) : text::decodeUTF8(key);
}

}  // namespace

JSONObject::JSONObject(std::initializer_list<std::pair<std::string_view, JSONValue>> pairs) {
    storePairs(pairs);
}

JSONObject::JSONObject(const std::vector<std::pair<std::string, JSONValue>>& pairs) {
    storePairs(pairs);
}

template <class Pairs>
void JSONObject::storePairs(const Pairs& pairs) {
    Payload& p = writable();
    p.entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        std::string text = wellFormed(key);
        const std::size_t hash = text::hash(text);
        p.store(std::move(text), JSONValue(value), hash);
    }
}

JSONObject::Payload& JSONObject::writable() {
    if (!payload_) {
        payload_ = std::make_shared<Payload>();
    } else if (!soleOwner(payload_)) {
        payload_ = std::make_shared<Payload>(*payload_);  // one level: members are copied, not cloned
    }
    return *payload_;
}

OptionalRef<const JSONValue> JSONObject::operator[](std::string_view key) const& {
    if (!payload_) return std::nullopt;
    const Entry* entry = payload_->find(key, text::hash(key));
    return OptionalRef<const JSONValue>(entry ? &entry->value : nullptr);
}

std::optional<JSONValue> JSONObject::operator[](std::string_view key) && {
    return static_cast<const JSONObject&>(*this)[key];
}

void JSONObject::set(std::string_view key, std::optional<JSONValue> value) {
    if (!value) {
        removeValue(key);
        return;
    }
    std::string text = wellFormed(key);
    const std::size_t hash = text::hash(text);
    writable().store(std::move(text), std::move(*value), hash);
}

std::optional<JSONValue> JSONObject::removeValue(std::string_view key) {
    if (!contains(key)) return std::nullopt;
    Payload& p = writable();
    Entry* entry = p.find(key, text::hash(key));
    std::optional<JSONValue> old(std::move(entry->value));
    p.erase(entry);
    return old;
}

JSONValue* JSONObject::mutableValue(std::string_view key) {
    if (!contains(key)) return nullptr;
    return &writable().find(key, text::hash(key))->value;
}

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> keys;
    if (!payload_) return keys;
    keys.reserve(payload_->entries.size());
    for (const Entry& entry : payload_->entries) keys.push_back(entry.key);
    return keys;
}

bool JSONObject::contains(std::string_view key) const {
    return payload_ && payload_->find(key, text::hash(key)) != nullptr;
}

bool operator==(const JSONObject& a, const JSONObject& b) {
    return JSONValue(a) == JSONValue(b);
}

std::optional<std::uint32_t> JSONObject::arrayIndex(std::string_view key) {
    if (key.empty() || key.size() > 10) return std::nullopt;
    if (key[0] == '0') return key.size() == 1 ? std::optional<std::uint32_t>(0) : std::nullopt;
    std::uint64_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    // 2^32 - 1 is no index: an array's length must stay representable.
    if (value > 4294967294u) return std::nullopt;
    return std::uint32_t(value);
}

bool JSONObject::ownsMembers() const noexcept {
    return payload_ && soleOwner(payload_) && !payload_->entries.empty();
}

}  // namespace morvane
