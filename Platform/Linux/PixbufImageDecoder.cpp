#include "Platform/Linux/PixbufImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

namespace {

// Of the two kinds read here, the one the image's first bytes name.
const char* kindOf(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.starts_with("\xff\xd8")) return "jpeg";
    return nullptr;
}

struct Sizing {
    int side;
    bool refused = false;
};

// The size the decoder itself has read, before any pixel: a walk of the bytes of our own could
// read other lengths than it does. Decoded no larger than covering the square needs (a JPEG
// decodes at that size); past the bound, a size of nothing, which stops each loader there.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    Sizing& sizing = *static_cast<Sizing*>(data);
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > PixbufImageDecoder::kMaxPixels) {
        sizing.refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const double side = sizing.side;
    const double scale = std::min(1.0, std::max(side / width, side / height));
    gdk_pixbuf_loader_set_size(loader, std::max(sizing.side, int(std::ceil(width * scale))),
                               std::max(sizing.side, int(std::ceil(height * scale))));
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
    const char* kind = kindOf(encoded);
    if (!kind || side <= 0) return std::nullopt;
    GObjectHandle<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(kind, nullptr));
    if (!loader) return std::nullopt;
    Sizing sizing{side};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(sizePrepared), &sizing);
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(encoded.data()), encoded.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (sizing.refused) return std::nullopt;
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
