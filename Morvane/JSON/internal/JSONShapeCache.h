#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/internal/JSONObjectPayload.h"

namespace morvane::JSONParser {

// Whether n bytes at a and b agree; keys are mostly short, and a call to memcmp costs more
// than comparing them in a word or two.
inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
    const auto word = [](const char* p, auto zero) {
        decltype(zero) value;
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) {
        return word(a, std::uint64_t()) == word(b, std::uint64_t()) &&
               word(a + n - 8, std::uint64_t()) == word(b + n - 8, std::uint64_t());
    }
    if (n >= 4) {
        return word(a, std::uint32_t()) == word(b, std::uint32_t()) &&
               word(a + n - 4, std::uint32_t()) == word(b + n - 4, std::uint32_t());
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// A key read: its bytes in the text, or, when it had escapes or ill-formed bytes, its text.
struct PendingKey {
    std::size_t hash = 0;
    std::string_view raw;
    std::string decoded;
    bool isDecoded = false;

    std::string_view text() const { return isDecoded ? std::string_view(decoded) : raw; }
};

// What the parser remembers of the objects it reads, so that objects with the same keys share
// one shape, and keys seen before are matched instead of being decoded and hashed again.
// Shapes live for one parse (the objects made own them after it); the key cache lives for the
// thread. Shapes are numbered from 1 in the order a parse makes them; 0 stands for none.
class ShapeCache {
public:
    ShapeCache() : keys_(std::make_unique<CachedKey[]>(kKeyCacheSize)), table_(kFirstShapes, 0) {}

    [[nodiscard]] const std::shared_ptr<JSONObject::Shape>& shape(std::uint32_t id) const {
        return shapes_[id - 1].shape;
    }
    // Whether every key of the shape was read as plain bytes, so the same bytes are the same key.
    [[nodiscard]] bool plain(std::uint32_t id) const { return shapes_[id - 1].plain; }

    // The shape of the object last read as the value of key `index` of an object of shape
    // `parent`; 0 for none.
    [[nodiscard]] std::uint32_t child(std::uint32_t parent, std::size_t index) const {
        return children_[shapes_[parent - 1].children + index];
    }
    void setChild(std::uint32_t parent, std::size_t index, std::uint32_t child) {
        children_[shapes_[parent - 1].children + index] = child;
    }

    // The shape of an object with these keys, in this order: one made for an object before it,
    // or a new one. None when the keys repeat one another (such an object is built member by
    // member), or when they are not in property order: then the shape made is left in
    // `unordered`, for this object alone.
    std::uint32_t find(const PendingKey* keys, std::size_t count, std::shared_ptr<JSONObject::Shape>& unordered);

    // A key's length and its first and last eight bytes (zeros past the end): the whole of
    // keys up to 16 bytes, compared in a few instructions.
    struct KeyWords {
        std::size_t size = 0;
        std::uint64_t head = 0, tail = 0;

        friend bool operator==(const KeyWords&, const KeyWords&) = default;
        std::size_t slot() const {
            const std::uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ size) * 0xBF58476D1CE4E5B9ull;
            return std::size_t(mixed >> 56) % kKeyCacheSize;
        }
    };

    // The words of a plain key; `raw` lies inside a text ending at `end`, before its closing quote.
    static KeyWords keyWords(std::string_view raw, const char* end) {
        KeyWords words;
        words.size = raw.size();
        if (raw.size() >= 8) {
            std::memcpy(&words.head, raw.data(), 8);
            if (raw.size() > 8) std::memcpy(&words.tail, raw.data() + raw.size() - 8, 8);
        } else if (std::endian::native == std::endian::little && end - raw.data() >= 8) {
            // Eight bytes are there to read: keep the key's own.
            std::memcpy(&words.head, raw.data(), 8);
            words.head &= raw.empty() ? 0 : ~std::uint64_t(0) >> (64 - 8 * raw.size());
        } else {
            std::memcpy(&words.head, raw.data(), raw.size());
        }
        return words;
    }

    // The hash of the plain key `raw` when it was remembered with these words; 0 otherwise.
    [[nodiscard]] std::size_t knownKey(std::string_view raw, const KeyWords& words) const {
        const CachedKey& cached = keys_[words.slot()];
        if (cached.hash != 0 && cached.words == words &&
            (raw.size() <= 16 || std::memcmp(cached.key.data() + 8, raw.data() + 8, raw.size() - 16) == 0)) {
            return cached.hash;
        }
        return 0;
    }
    void rememberKey(std::string text, std::size_t hash, const KeyWords& words) {
        keys_[words.slot()] = {std::move(text), hash, words};
    }

    // After a parse: forgets its shapes, clearing only the table slots they took (most parses
    // are small), and gives back what a huge document made grow.
    void endParse();

private:
    struct CachedKey {
        std::string key;
        std::size_t hash = 0;  // 0 while the slot is free
        KeyWords words;
    };
    struct ShapeInfo {
        std::uint64_t keysHash;
        std::shared_ptr<JSONObject::Shape> shape;
        std::uint32_t children;  // where its keys' child shapes begin in `children_`
        std::uint32_t slot;      // its place in `table_`
        bool plain;              // every key was read as plain bytes
    };
    static constexpr std::size_t kKeyCacheSize = 256;
    static constexpr std::size_t kFirstShapes = 64;  // a power of two
    static constexpr std::size_t kKeptCapacity = 1 << 14;

    void growTable();

    std::unique_ptr<CachedKey[]> keys_;
    std::vector<ShapeInfo> shapes_;        // the shapes of this parse's objects
    std::vector<std::uint32_t> table_;     // `shapes_` by their keys: a position + 1, 0 when free
    std::vector<std::uint32_t> children_;  // for each shape's keys, the shape of the last object under it
};

}  // namespace morvane::JSONParser
