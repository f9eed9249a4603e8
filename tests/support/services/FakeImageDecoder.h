#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/ImageDecoder.h"

namespace testsupport {

// Reads "IMG" and what follows as a picture whose first pixel is the length of what follows;
// anything else is no picture. Counts the reads, from any thread.
struct FakeImageDecoder final : talvor::ImageDecoder {
    mutable std::atomic<int> calls{0};
    std::optional<talvor::Picture> squareThumbnail(std::string_view encoded, int side) const override {
        ++calls;
        if (!encoded.starts_with("IMG")) return std::nullopt;
        talvor::Picture picture{side, side, std::vector<std::uint32_t>(std::size_t(side) * std::size_t(side), 0)};
        picture.pixels[0] = std::uint32_t(encoded.size() - 3);
        return picture;
    }
};

}  // namespace testsupport
