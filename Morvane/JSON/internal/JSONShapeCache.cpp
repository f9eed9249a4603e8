/*
 * Gives objects with the same keys in the same order one shared shape, through an open-addressed
 * table of positions in the list of shapes. A lookup probes by a hash of the key list; on a miss
 * it builds a shape and enters it in the free slot where the probe stopped. Each shape records its
 * slot, so the end of a parse can clear the table without scanning it.
 */
#include "Morvane/JSON/internal/JSONShapeCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace morvane::JSONParser {

std::uint32_t ShapeCache::find(const PendingKey* keys, std::size_t count,
                               std::shared_ptr<JSONObject::Shape>& unordered) {
    std::uint64_t mixed = count;
    // Multiplying after each xor makes the result depend on the order of the keys, not just on
    // which they are.
    for (std::size_t i = 0; i < count; ++i) mixed = (mixed ^ keys[i].hash) * 0x9E3779B97F4A7C15ull;
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = std::size_t(mixed >> 20) & mask;
    // Ends at a free slot, since the table is kept at most half full.
    for (; table_[slot]; slot = (slot + 1) & mask) {
        const ShapeInfo& known = shapes_[table_[slot] - 1];
        if (known.keysHash != mixed || known.shape->keys.size() != count) continue;
        const JSONObject::Key* shapeKeys = known.shape->keys.begin();
        std::size_t i = 0;
        while (i < count && shapeKeys[i].hash == keys[i].hash && shapeKeys[i].text.size() == keys[i].text().size() &&
               sameBytes(shapeKeys[i].text.data(), keys[i].text().data(), keys[i].text().size())) {
            ++i;
        }
        if (i == count) return table_[slot];
    }
    std::shared_ptr<JSONObject::Shape> shape = JSONObject::Shape::make(count);
    JSONObject::Shape& made = *shape;
    made.reserve(count);
    bool plain = true;
    for (std::size_t i = 0; i < count; ++i) {
        // Repeated keys surface only here: no stored shape has any, so such a list never matches
        // above.
        if (made.find(keys[i].text(), keys[i].hash) != JSONObject::Shape::npos) return 0;
        made.append(std::string(keys[i].text()), keys[i].hash);
        plain = plain && !keys[i].isDecoded;
    }
    if (!made.inPropertyOrder) {
        unordered = std::move(shape);
        return 0;
    }
    // The start in `children_` is taken before the resize below appends this shape's zeroed
    // entries.
    shapes_.push_back({mixed, std::move(shape), std::uint32_t(children_.size()), std::uint32_t(slot), plain});
    children_.resize(children_.size() + count, 0);
    table_[slot] = std::uint32_t(shapes_.size());
    // With 64 slots, the 33rd shape doubles the table to 128.
    if (shapes_.size() * 2 > table_.size()) growTable();
    return std::uint32_t(shapes_.size());
}

void ShapeCache::growTable() {
    std::vector<std::uint32_t> grown(table_.size() * 2, 0);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        // Must take the same bits of the hash as the lookup does, or shapes entered earlier would
        // not be found.
        std::size_t slot = std::size_t(shapes_[i].keysHash >> 20) & mask;
        while (grown[slot]) slot = (slot + 1) & mask;
        grown[slot] = std::uint32_t(i + 1);
        shapes_[i].slot = std::uint32_t(slot);
    }
    table_.swap(grown);
}

void ShapeCache::endParse() {
    // Needs the recorded slots, so it runs before the shapes are cleared.
    for (const ShapeInfo& info : shapes_) table_[info.slot] = 0;
    shapes_.clear();
    children_.clear();
    if (shapes_.capacity() > kKeptCapacity) std::vector<ShapeInfo>().swap(shapes_);
    if (table_.size() > kKeptCapacity) std::vector<std::uint32_t>(kFirstShapes, 0).swap(table_);
    if (children_.capacity() > kKeptCapacity) std::vector<std::uint32_t>().swap(children_);
}

}  // namespace morvane::JSONParser
