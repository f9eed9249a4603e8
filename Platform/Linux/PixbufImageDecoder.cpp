#include "Platform/Linux/PixbufImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

namespace {

struct Declared {
    const char* type;
    std::int64_t width = 0, height = 0;
};

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

// A PNG's size, from its first chunk, which the format puts first.
std::optional<Declared> pngSize(std::string_view bytes) {
    if (bytes.size() < 24 || !bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    return Declared{"png", bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
}

// A JPEG's size, from its first frame header, walking the segments before it.
std::optional<Declared> jpegSize(std::string_view bytes) {
    if (!bytes.starts_with("\xff\xd8")) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xff) {  // padding
            ++at;
            continue;
        }
        const std::uint32_t length = bigEndian(bytes, at + 2, 2);
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > bytes.size()) return std::nullopt;
            return Declared{"jpeg", bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2)};
        }
        if (length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// Premultiplied 0xAARRGGBB, cut `side` × `side` about the middle of a pixbuf that covers it.
Picture middleOf(GdkPixbuf* pixbuf, int side) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    const int left = (width - side) / 2, top = (height - side) / 2;
    Picture picture{side, side, std::vector<std::uint32_t>(std::size_t(side) * std::size_t(side))};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const guchar* p = data + std::size_t(top + y) * std::size_t(stride) + std::size_t(left + x) * channels;
            const std::uint32_t a = alpha ? p[3] : 255;
            const auto premultiplied = [a](guchar c) { return (std::uint32_t(c) * a + 127) / 255; };
            picture.pixels[std::size_t(y) * std::size_t(side) + std::size_t(x)] =
                a << 24 | premultiplied(p[0]) << 16 | premultiplied(p[1]) << 8 | premultiplied(p[2]);
        }
    return picture;
}

}  // namespace

std::optional<Picture> PixbufImageDecoder::squareThumbnail(std::string_view encoded, int side) const {
    std::optional<Declared> declared = pngSize(encoded);
    if (!declared) declared = jpegSize(encoded);
    if (!declared || side <= 0 || declared->width <= 0 || declared->height <= 0 ||
        declared->width * declared->height > kMaxPixels)
        return std::nullopt;
    GObjectHandle<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(declared->type, nullptr));
    if (!loader) return std::nullopt;
    // Decoded no larger than covering the square needs (a JPEG decodes at that size).
    const double scale =
        std::min(1.0, std::max(double(side) / double(declared->width), double(side) / double(declared->height)));
    gdk_pixbuf_loader_set_size(loader.get(), std::max(side, int(std::ceil(double(declared->width) * scale))),
                               std::max(side, int(std::ceil(double(declared->height) * scale))));
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(encoded.data()), encoded.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!written || !closed || !decoded) return std::nullopt;
    const int width = gdk_pixbuf_get_width(decoded), height = gdk_pixbuf_get_height(decoded);
    if (width <= 0 || height <= 0) return std::nullopt;
    const double cover = std::max(double(side) / width, double(side) / height);
    const int coverWidth = std::max(side, int(std::lround(width * cover)));
    const int coverHeight = std::max(side, int(std::lround(height * cover)));
    GObjectHandle<GdkPixbuf> covering(gdk_pixbuf_scale_simple(decoded, coverWidth, coverHeight, GDK_INTERP_BILINEAR));
    if (!covering) return std::nullopt;
    return middleOf(covering.get(), side);
}

}  // namespace talvor
