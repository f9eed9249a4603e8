#pragma once

#include "Platform/ImageDecoder.h"

namespace talvor {

// PNG and JPEG pictures through gdk-pixbuf. The size the decoder reads is judged before any
// pixel is decoded: one past kMaxPixels is refused, as a few hundred bytes may declare
// gigabytes of them. Other kinds of image are refused: artwork comes in these two, and
// no other reader is given bytes from anywhere.
class PixbufImageDecoder final : public ImageDecoder {
public:
    static constexpr std::int64_t kMaxPixels = 4096LL * 4096;

    [[nodiscard]] std::optional<Picture> squareThumbnail(std::string_view encoded, int side) const override;
};

}  // namespace talvor
