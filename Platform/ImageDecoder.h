#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talvor {

// A small picture ready to draw: `width` × `height` pixels, row by row, each 0xAARRGGBB with its
// colour premultiplied by its alpha (cairo's ARGB32).
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const Picture&, const Picture&) = default;
};

// Turns an image file's bytes into a square picture. Any thread; blocking.
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;
    // The image scaled to cover `side` × `side` pixels and cut to them about its middle; none
    // for bytes that are no image it reads, or an image too large to read safely.
    [[nodiscard]] virtual std::optional<Picture> squareThumbnail(std::string_view encoded, int side) const = 0;
};

}  // namespace talvor
