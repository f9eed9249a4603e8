#include "Morvane/JSON/JSONObject.h"

#include <algorithm>
#include <bit>

#include "Morvane/JSON/SoleOwner.h"
#include "Morvane/JSON/Text.h"

namespace morvane {

namespace {

// The room an object built member by member starts with.
constexpr std::size_t kFirstRoom = 4;

// Allocates what it is asked for and `extra` bytes after it, whose address it leaves in
// `*room`: so a shared payload and the room for its entries come in one allocation.
template <class T>
struct TrailingRoom {
    using value_type = T;

    std::size_t extra;
    void** room;  // read by the one allocation only

    TrailingRoom(std::size_t extra, void** room) noexcept : extra(extra), room(room) {}
    template <class U>
    TrailingRoom(const TrailingRoom<U>& other) noexcept : extra(other.extra), room(other.room) {}

    static std::size_t headSize(std::size_t n) {
        constexpr std::size_t align = __STDCPP_DEFAULT_NEW_ALIGNMENT__;  // enough for what follows
        return (n * sizeof(T) + align - 1) / align * align;
    }
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        char* block = static_cast<char*>(::operator new(headSize(n) + extra));
        *room = block + headSize(n);
        return reinterpret_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }

    template <class U>
    friend bool operator==(const TrailingRoom& a, const TrailingRoom<U>& b) noexcept {
        return a.extra == b.extra;
    }
};

}  // namespace

void JSONObject::Payload::Entries::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto* buffer = static_cast<Entry*>(::operator new(capacity * sizeof(Entry)));
    // Entries move without throwing.
    std::uninitialized_move(data_, data_ + size_, buffer);
    std::destroy(data_, data_ + size_);
    if (ownsBuffer_) ::operator delete(data_);
    data_ = buffer;
    capacity_ = capacity;
    ownsBuffer_ = true;
}

std::shared_ptr<JSONObject::Payload> JSONObject::Payload::make(std::size_t capacity) {
    void* room = nullptr;
    auto payload = std::allocate_shared<Payload>(TrailingRoom<Payload>(capacity * sizeof(Entry), &room));
    payload->entries.lend(static_cast<Entry*>(room), capacity);
    return payload;
}

std::shared_ptr<JSONObject::Payload> JSONObject::Payload::copyOf(const Payload& other) {
    std::shared_ptr<Payload> copy = make(other.live);
    Payload& p = *copy;
    if (other.inPropertyOrder && other.live == other.entries.size()) {
        for (const Entry& entry : other.entries) p.entries.push_back(Entry(entry));
        p.live = other.live;
        p.slots = other.slots;
        p.sawOrdinaryKey = other.sawOrdinaryKey;
        p.lastIndex = other.lastIndex;
        p.sawIndex = other.sawIndex;
        return copy;
    }
    for (const std::uint32_t position : other.propertyOrder()) {
        p.entries.push_back(Entry(other.entries[position]));
        p.noteOrderOf(p.entries.back().key);
    }
    p.live = p.entries.size();
    if (p.entries.size() > kLinearLimit) p.rebuildSlots(p.entries.size());
    return copy;
}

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
    append(Entry{hash, std::move(key), std::move(value)});
}

void JSONObject::Payload::reserve(std::size_t count) {
    entries.reserve(count);
    if (count > kLinearLimit && slots.size() < count * 2) rebuildSlots(count);
}

void JSONObject::Payload::noteOrderOf(std::string_view key) {
    if (const std::optional<std::uint32_t> index = arrayIndex(key)) {
        // An index after an ordinary key or a greater index is out of place.
        if (sawOrdinaryKey || (sawIndex && *index < lastIndex)) inPropertyOrder = false;
        if (!sawIndex || *index > lastIndex) lastIndex = *index;
        sawIndex = true;
    } else {
        sawOrdinaryKey = true;
    }
}

void JSONObject::Payload::append(Entry&& entry) {
    noteOrderOf(entry.key);
    entries.push_back(std::move(entry));
    ++live;
    if (slots.empty() && entries.size() <= kLinearLimit) return;
    // Keep the table at most half full, holes counted.
    if (entries.size() * 2 > slots.size()) {
        rebuildSlots(entries.size());
        return;
    }
    const std::size_t mask = slots.size() - 1;
    std::size_t i = entries.back().hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = std::uint32_t(entries.size());
}

void JSONObject::Payload::erase(Entry* entry) {
    // The hole keeps its slot, so that lookups probe past it; its hash no longer matches any key.
    entry->hash = 0;
    entry->value = JSONValue();
    std::string().swap(entry->key);
    --live;
    const std::size_t holes = entries.size() - live;
    if (holes > std::max(live, kLinearLimit)) compact();
}

void JSONObject::Payload::compact() {
    if (inPropertyOrder && live == entries.size()) return;
    std::vector<Entry> ordered;
    ordered.reserve(live);
    for (const std::uint32_t position : propertyOrder()) ordered.push_back(std::move(entries[position]));
    // Back into the same buffer, which holds at least the live members.
    entries.clear();
    inPropertyOrder = true;
    sawOrdinaryKey = sawIndex = false;
    lastIndex = 0;
    for (Entry& entry : ordered) {
        noteOrderOf(entry.key);
        entries.push_back(std::move(entry));
    }
    if (entries.size() > kLinearLimit) {
        rebuildSlots(entries.size());
    } else {
        slots.clear();
    }
}

std::vector<std::uint32_t> JSONObject::Payload::propertyOrder() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> indices;  // (index, position)
    std::vector<std::uint32_t> order;
    order.reserve(live);
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const Entry& entry = entries[position];
        if (entry.removed()) continue;
        if (const std::optional<std::uint32_t> index = arrayIndex(entry.key)) {
            indices.emplace_back(*index, std::uint32_t(position));
        } else {
            order.push_back(std::uint32_t(position));
        }
    }
    std::sort(indices.begin(), indices.end());
    std::vector<std::uint32_t> result;
    result.reserve(live);
    for (const auto& [index, position] : indices) result.push_back(position);
    result.insert(result.end(), order.begin(), order.end());
    return result;
}

void JSONObject::Payload::rebuildSlots(std::size_t count) {
    slots.assign(std::bit_ceil(std::max(count, entries.size()) * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].removed()) continue;
        std::size_t i = entries[position].hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = std::uint32_t(position + 1);
    }
}

namespace {

std::string wellFormed(std::string_view key) {
    return text::isWellFormedUTF8(key) ? std::string(key) : text::decodeUTF8(key);
}

// Looks a key up as set() stores it: ill-formed bytes read as U+FFFD.
template <class Lookup>
auto withStoredSpelling(std::string_view key, Lookup lookup) {
    if (text::isWellFormedUTF8(key)) return lookup(key, text::keyedHash(key));
    const std::string clean = text::decodeUTF8(key);
    return lookup(std::string_view(clean), text::keyedHash(clean));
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
    payload_ = Payload::make(pairs.size());
    Payload& p = *payload_;
    for (const auto& [key, value] : pairs) {
        std::string text = wellFormed(key);
        const std::size_t hash = text::keyedHash(text);
        p.store(std::move(text), JSONValue(value), hash);
    }
    p.compact();
}

JSONObject::Payload& JSONObject::writable() {
    if (!payload_) {
        payload_ = Payload::make(kFirstRoom);
    } else if (!soleOwner(payload_)) {
        payload_ = Payload::copyOf(*payload_);  // one level: members are copied, not cloned
    }
    return *payload_;
}

OptionalRef<const JSONValue> JSONObject::operator[](std::string_view key) const& {
    if (!payload_) return std::nullopt;
    const Entry* entry =
        withStoredSpelling(key, [&](std::string_view k, std::size_t h) { return payload_->find(k, h); });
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
    const std::size_t hash = text::keyedHash(text);
    writable().store(std::move(text), std::move(*value), hash);
}

std::optional<JSONValue> JSONObject::removeValue(std::string_view key) {
    if (!payload_) return std::nullopt;
    return withStoredSpelling(key, [&](std::string_view k, std::size_t h) -> std::optional<JSONValue> {
        if (!payload_->find(k, h)) return std::nullopt;
        Payload& p = writable();
        Entry* entry = p.find(k, h);
        std::optional<JSONValue> old(std::move(entry->value));
        p.erase(entry);
        return old;
    });
}

JSONValue* JSONObject::mutableValue(std::string_view key) {
    if (!payload_) return nullptr;
    return withStoredSpelling(key, [&](std::string_view k, std::size_t h) -> JSONValue* {
        if (!payload_->find(k, h)) return nullptr;
        return &writable().find(k, h)->value;
    });
}

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> keys;
    keys.reserve(count());
    for (const auto& [key, value] : *this) keys.push_back(key);
    return keys;
}

bool JSONObject::contains(std::string_view key) const {
    return payload_ &&
           withStoredSpelling(key, [&](std::string_view k, std::size_t h) { return payload_->find(k, h) != nullptr; });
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
    return payload_ && soleOwner(payload_) && payload_->live > 0;
}

}  // namespace morvane
