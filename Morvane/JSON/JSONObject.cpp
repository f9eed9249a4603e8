/*
 * Stores an object's members in two parallel arrays, keys with their hashes in a Shape and values
 * in a Payload, so that one position names a member in both. Copies of an object can share a
 * payload, and payloads can share a shape; writable() and ownShape() detach them before a change.
 * The public methods bring a key to well-formed UTF-8, hash it once and pass both down to the
 * payload. Removal leaves a hole at the same position in both arrays, and compact() later closes
 * the holes and restores property order. A position therefore holds only until ownShape() or
 * compact() runs.
 */
#include "Morvane/JSON/JSONObject.h"

#include <algorithm>
#include <bit>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/internal/SoleOwner.h"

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
    // std::allocate_shared converts the allocator to the type of its own block through this, so
    // the size and the address to fill in must both carry over.
    template <class U>
    TrailingRoom(const TrailingRoom<U>& other) noexcept : extra(other.extra), room(other.room) {}

    // The size of the payload rounded up, so that the room after it is aligned: with an alignment
    // of 16, a head of 40 bytes takes 48.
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
    // Frees the trailing room along with the head, so buffers placed there must not be freed on
    // their own.
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }

    template <class U>
    friend bool operator==(const TrailingRoom& a, const TrailingRoom<U>& b) noexcept {
        return a.extra == b.extra;
    }
};

}  // namespace

// One allocation holds the shape and its first `capacity` keys; `room` is filled in during
// allocate_shared, before lend() reads it.
std::shared_ptr<JSONObject::Shape> JSONObject::Shape::make(std::size_t capacity) {
    void* room = nullptr;
    auto shape = std::allocate_shared<Shape>(TrailingRoom<Shape>(capacity * sizeof(Key), &room));
    shape->keys.lend(static_cast<Key*>(room), capacity);
    return shape;
}

// Expects an empty shape. Holes are copied too, so each key keeps its position, which lets the
// slots be taken over unchanged and the values of the other payload still match.
void JSONObject::Shape::copyFrom(const Shape& other) {
    for (const Key& key : other.keys) keys.emplace_back(key);
    live = other.live;
    slots = other.slots;
    inPropertyOrder = other.inPropertyOrder;
    sawOrdinaryKey = other.sawOrdinaryKey;
    lastIndex = other.lastIndex;
    sawIndex = other.sawIndex;
}

std::size_t JSONObject::Shape::find(std::string_view key, std::size_t hash) const {
    // Without a table the keys are compared one after the other, the hash first because it is
    // cheaper than the text.
    if (slots.empty()) {
        for (std::size_t position = 0; position < keys.size(); ++position) {
            if (keys[position].hash == hash && text::equal(keys[position].text, key)) return position;
        }
        return npos;
    }
    // The table size is a power of two, so the mask wraps the probe: with 32 slots, a hash ending
    // at 31 goes on to slot 0. A slot holds position + 1, and 0 means empty. The search ends
    // because the table is at most half full.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots[i] == 0) return npos;
        const Key& present = keys[slots[i] - 1];
        if (present.hash == hash && text::equal(present.text, key)) return slots[i] - 1;
    }
}

void JSONObject::Shape::reserve(std::size_t count) {
    keys.reserve(count);
    if (count > kLinearLimit && slots.size() < count * 2) rebuildSlots(count);
}

// Must see the keys in the order they are stored. "1", "3", "2" clears inPropertyOrder at "2", and
// so does "b", "1" at "1". The flag is only ever cleared here; compact() sets it again.
void JSONObject::Shape::noteOrderOf(std::string_view key) {
    if (const std::optional<std::uint32_t> index = arrayIndex(key)) {
        // An index after an ordinary key or a greater index is out of place.
        if (sawOrdinaryKey || (sawIndex && *index < lastIndex)) inPropertyOrder = false;
        if (!sawIndex || *index > lastIndex) lastIndex = *index;
        sawIndex = true;
    } else {
        sawOrdinaryKey = true;
    }
}

// Does not look for duplicates: the caller must know that the key is absent, as store() does after
// its find().
void JSONObject::Shape::append(std::string&& key, std::size_t hash) {
    // Reads the key before the next line moves it away.
    noteOrderOf(key);
    keys.emplace_back(Key{hash, std::move(key)});
    ++live;
    // Once a table exists it must take every new key, however few there are, because find() then
    // looks nowhere else.
    if (slots.empty() && keys.size() <= kLinearLimit) return;
    // Keep the table at most half full, holes counted.
    if (keys.size() * 2 > slots.size()) {
        // The new key is already in `keys`, so the rebuild gives it its slot.
        rebuildSlots(keys.size());
        return;
    }
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    // The size after appending is the new key's position + 1, the form find() expects.
    slots[i] = std::uint32_t(keys.size());
}

void JSONObject::Shape::erase(std::size_t position) {
    // The hole keeps its slot, so that lookups probe past it; its hash no longer matches any key.
    keys[position].hash = 0;
    std::string().swap(keys[position].text);
    --live;
}

// Array indices come first by number, then the other keys as they were inserted: "b", "10", "a",
// "2" gives the positions 3, 1, 0, 2. Holes are left out.
std::vector<std::uint32_t> JSONObject::Shape::propertyOrder() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> indices;  // (index, position)
    std::vector<std::uint32_t> order;
    order.reserve(live);
    for (std::size_t position = 0; position < keys.size(); ++position) {
        const Key& key = keys[position];
        if (key.removed()) continue;
        if (const std::optional<std::uint32_t> index = arrayIndex(key.text)) {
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

void JSONObject::Shape::rebuildSlots(std::size_t count) {
    // At least twice as many slots as keys, so probing always meets an empty one: 20 keys ask for
    // 40 and get 64.
    slots.assign(std::bit_ceil(std::max(count, keys.size()) * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t position = 0; position < keys.size(); ++position) {
        // Holes get no slot in the new table, but they stay in `keys`, so no position changes.
        if (keys[position].removed()) continue;
        std::size_t i = keys[position].hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = std::uint32_t(position + 1);
    }
}

std::shared_ptr<JSONObject::Payload> JSONObject::Payload::make(std::size_t capacity) {
    // The shape, its keys, then the values: a lookup reads the first two from where the
    // payload begins.
    const auto roundUp = [](std::size_t n, std::size_t align) { return (n + align - 1) / align * align; };
    const std::size_t keysAt = roundUp(sizeof(Shape), alignof(Key));
    const std::size_t valuesAt = roundUp(keysAt + capacity * sizeof(Key), alignof(JSONValue));
    void* room = nullptr;
    auto payload = std::allocate_shared<Payload>(TrailingRoom<Payload>(valuesAt + capacity * sizeof(JSONValue), &room));
    char* const base = static_cast<char*>(room);
    // The shape lives inside the payload's block and sharedShape stays empty, which is how the
    // other methods recognise a payload with its own shape.
    payload->shape = std::construct_at(reinterpret_cast<Shape*>(base));
    payload->shape->keys.lend(reinterpret_cast<Key*>(base + keysAt), capacity);
    payload->values.lend(reinterpret_cast<JSONValue*>(base + valuesAt), capacity);
    return payload;
}

std::shared_ptr<JSONObject::Payload> JSONObject::Payload::make(std::size_t capacity, std::shared_ptr<Shape> shape) {
    void* room = nullptr;
    auto payload = std::allocate_shared<Payload>(TrailingRoom<Payload>(capacity * sizeof(JSONValue), &room));
    payload->values.lend(static_cast<JSONValue*>(room), capacity);
    // Taken before the move below, which empties `shape`.
    payload->shape = shape.get();
    payload->sharedShape = std::move(shape);
    return payload;
}

std::shared_ptr<JSONObject::Payload> JSONObject::Payload::copyOf(const Payload& other) {
    std::shared_ptr<Payload> copy;
    if (other.sharedShape) {
        copy = make(other.values.size(), other.sharedShape);
    } else {
        // A payload's own shape is never shared: the copy gets one of its own.
        copy = make(other.values.size());
        copy->shape->copyFrom(*other.shape);
    }
    // The null values under holes are copied as well, to keep the positions in step with the keys.
    for (const JSONValue& value : other.values) copy->values.emplace_back(value);
    return copy;
}

void JSONObject::Payload::store(std::string&& key, JSONValue&& value, std::size_t hash) {
    // Replacing a value leaves the keys alone, so a shared shape stays shared and the member keeps
    // its place.
    if (JSONValue* present = find(key, hash)) {
        *present = std::move(value);
        return;
    }
    // Has to come before the append: it may replace the shape and reorder the values.
    Shape& own = ownShape();
    if (!sharedShape && own.keys.size() == own.keys.capacity()) growTogether();
    own.append(std::move(key), hash);
    values.emplace_back(std::move(value));
}

void JSONObject::Payload::growTogether() {
    // Doubles the room, with 4 as the least, so that a payload made with capacity 0 can grow too.
    const std::size_t capacity = std::max<std::size_t>(4, shape->keys.capacity() * 2);
    const std::size_t keyBytes =
        (capacity * sizeof(Key) + alignof(JSONValue) - 1) / alignof(JSONValue) * alignof(JSONValue);
    char* const block = static_cast<char*>(::operator new(keyBytes + capacity * sizeof(JSONValue)));
    shape->keys.moveInto(reinterpret_cast<Key*>(block), capacity);
    values.moveInto(reinterpret_cast<JSONValue*>(block + keyBytes), capacity);
    ::operator delete(grown_);
    // The previous grown block is released only after both arrays have moved out of it.
    grown_ = block;
}

std::optional<JSONValue> JSONObject::Payload::remove(std::string_view key, std::size_t hash) {
    std::size_t position = shape->find(key, hash);
    if (position == Shape::npos) return std::nullopt;
    if (sharedShape && !soleOwner(sharedShape))
        position = ownShape().find(key, hash);  // the copy may store it elsewhere
    // Read again here, because ownShape() may have put another shape in place.
    Shape& own = *shape;
    std::optional<JSONValue> old(std::move(values[position]));  // leaves null under the hole
    own.erase(position);
    const std::size_t holes = own.keys.size() - own.live;
    // Waiting until holes outnumber live members spreads the cost of compacting over many
    // removals; kLinearLimit keeps small objects from compacting over a few holes.
    if (holes > std::max(own.live, Shape::kLinearLimit)) compact();
    return old;
}

JSONObject::Shape& JSONObject::Payload::ownShape() {
    if (!sharedShape || soleOwner(sharedShape)) return *shape;
    // Stays valid to the end, since sharedShape holds this shape until it is replaced.
    const Shape& shared = *shape;
    std::shared_ptr<Shape> own = Shape::make(shared.live);
    // Positions are the same in the copy, so the values can stay where they are.
    if (shared.inPropertyOrder && shared.live == shared.keys.size()) {
        own->copyFrom(shared);
        shape = own.get();
        sharedShape = std::move(own);
        return *shape;
    }
    // Into property order without holes, the values moved to match.
    std::vector<JSONValue> ordered;
    ordered.reserve(shared.live);
    for (const std::uint32_t position : shared.propertyOrder()) {
        // Copied, not moved: other payloads still read the shared keys.
        own->keys.emplace_back(shared.keys[position]);
        own->noteOrderOf(own->keys.back().text);
        ordered.push_back(std::move(values[position]));
    }
    // The keys were added without append(), so the live count and the table are set by hand.
    own->live = own->keys.size();
    if (own->live > Shape::kLinearLimit) own->rebuildSlots(own->live);
    values.clear();
    for (JSONValue& value : ordered) values.emplace_back(std::move(value));
    shape = own.get();
    sharedShape = std::move(own);
    return *shape;
}

void JSONObject::Payload::compact() {
    Shape& own = ownShape();
    if (own.inPropertyOrder && own.live == own.keys.size()) return;
    std::vector<Key> orderedKeys;
    std::vector<JSONValue> orderedValues;
    orderedKeys.reserve(own.live);
    orderedValues.reserve(own.live);
    for (const std::uint32_t position : own.propertyOrder()) {
        orderedKeys.push_back(std::move(own.keys[position]));
        orderedValues.push_back(std::move(values[position]));
    }
    // Back into the same buffers, which hold at least the live members.
    own.keys.clear();
    values.clear();
    own.inPropertyOrder = true;
    // Order is noted afresh from the remaining keys, so removed ones no longer count.
    own.sawOrdinaryKey = own.sawIndex = false;
    own.lastIndex = 0;
    for (std::size_t i = 0; i < orderedKeys.size(); ++i) {
        own.noteOrderOf(orderedKeys[i].text);
        own.keys.emplace_back(std::move(orderedKeys[i]));
        values.emplace_back(std::move(orderedValues[i]));
    }
    if (own.keys.size() > Shape::kLinearLimit) {
        own.rebuildSlots(own.keys.size());
    } else {
        // Old slots would point to positions from before the reordering; an empty table sends
        // find() back to the linear search.
        own.slots.clear();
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
    // Lives only for the call, so a lookup must not return a view of its key.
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

// A repeated key keeps its first place and takes the last value: a 1, b 2, a 3 gives a 3, b 2.
// Ordering is done once at the end instead of at each member.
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

// Every change to members goes through a payload that this object alone holds. Pointers to values
// from before the call may refer to the payload left behind.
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
    const JSONValue* value = withStoredSpelling(
        key, [&](std::string_view k, std::size_t h) { return static_cast<const Payload&>(*payload_).find(k, h); });
    return OptionalRef<const JSONValue>(value);
}

// Returns a value instead of a reference, because the temporary object may take its members with
// it.
std::optional<JSONValue> JSONObject::operator[](std::string_view key) && {
    return static_cast<const JSONObject&>(*this)[key];
}

// No value removes the member, while a JSON null is stored like any other value.
void JSONObject::set(std::string_view key, std::optional<JSONValue> value) {
    if (!value) {
        removeValue(key);
        return;
    }
    // The key is copied before the payload changes, so it may be a view of one of this object's
    // own keys.
    std::string text = wellFormed(key);
    const std::size_t hash = text::keyedHash(text);
    writable().store(std::move(text), std::move(*value), hash);
}

std::optional<JSONValue> JSONObject::removeValue(std::string_view key) {
    if (!payload_) return std::nullopt;
    return withStoredSpelling(key, [&](std::string_view k, std::size_t h) -> std::optional<JSONValue> {
        // A shared payload is copied only when the key is there to remove.
        if (!soleOwner(payload_) && !payload_->find(k, h)) return std::nullopt;
        return writable().remove(k, h);
    });
}

// The pointer leads into the payload, so use it before the object is changed or copied. A missing
// key gives null and copies nothing.
JSONValue* JSONObject::mutableValue(std::string_view key) {
    if (!payload_) return nullptr;
    return withStoredSpelling(key, [&](std::string_view k, std::size_t h) -> JSONValue* {
        if (soleOwner(payload_)) return payload_->find(k, h);
        if (!payload_->find(k, h)) return nullptr;
        // Looked up again, because the pointer found above belongs to the shared payload.
        return writable().find(k, h);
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

// Accepts only the plain decimal spelling: "0" and "42" are indices; "", "007", "-1" and
// "4294967295" are not. Ten digits at most keep the sum far within 64 bits.
std::optional<std::uint32_t> JSONObject::arrayIndex(std::string_view key) {
    if (key.empty() || key.size() > 10) return std::nullopt;
    if (key[0] == '0') return key.size() == 1 ? std::optional<std::uint32_t>(0) : std::nullopt;
    std::uint64_t value = 0;
    for (const char c : key) {
        if (!ascii::isDigit(c)) return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    // 2^32 - 1 is no index: an array's length must stay representable.
    if (value > 4294967294u) return std::nullopt;
    return std::uint32_t(value);
}

// Holes do not count: an object whose members were all removed owns none.
bool JSONObject::ownsMembers() const noexcept {
    return payload_ && soleOwner(payload_) && payload_->live() > 0;
}

}  // namespace morvane
