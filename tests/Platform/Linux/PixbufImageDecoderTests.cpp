#include "Platform/Linux/PixbufImageDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/fixtures/TestData.h"

// The artwork's reader: what a picture of a cover becomes, and what is refused unread.
namespace talvor {
namespace {

// An image of the kind `type` ("png", "jpeg"), `width` × `height`, its left half `left` and its
// right half `right` (0xRRGGBBAA).
std::string encoded(const char* type, int width, int height, std::uint32_t left, std::uint32_t right) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, left);
    GdkPixbuf* half = gdk_pixbuf_new_subpixbuf(pixbuf, width / 2, 0, width - width / 2, height);
    gdk_pixbuf_fill(half, right);
    g_object_unref(half);
    gchar* bytes = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, type, nullptr, nullptr));
    std::string text(bytes, size);
    g_free(bytes);
    g_object_unref(pixbuf);
    return text;
}

TEST(PixbufImageDecoder, ACoverIsScaledToCoverTheSquareAndCutAboutItsMiddle) {
    const PixbufImageDecoder decoder;
    // 120 × 60, red then blue: scaled to 60 × 30, its middle 30 columns half red, half blue.
    const std::optional<Picture> wide = decoder.squareThumbnail(encoded("png", 120, 60, 0xff0000ff, 0x0000ffff), 30);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 30);
    EXPECT_EQ(wide->height, 30);
    ASSERT_EQ(wide->pixels.size(), 900u);
    EXPECT_EQ(wide->pixels[15 * 30 + 2], 0xffff0000u);
    EXPECT_EQ(wide->pixels[15 * 30 + 27], 0xff0000ffu);
    // Half transparent green: its colour premultiplied.
    const std::optional<Picture> faint = decoder.squareThumbnail(encoded("png", 10, 10, 0x00ff0080, 0x00ff0080), 30);
    ASSERT_TRUE(faint);
    EXPECT_EQ(faint->pixels[0], 0x80008000u);
    // A photograph, within what its compression changes.
    const std::optional<Picture> photo = decoder.squareThumbnail(encoded("jpeg", 640, 640, 0x2080c0ff, 0x2080c0ff), 30);
    ASSERT_TRUE(photo);
    const std::uint32_t middle = photo->pixels[15 * 30 + 15];
    EXPECT_EQ(middle >> 24, 0xffu);
    EXPECT_NEAR(double(middle >> 16 & 0xff), 0x20, 6);
    EXPECT_NEAR(double(middle >> 8 & 0xff), 0x80, 6);
    EXPECT_NEAR(double(middle & 0xff), 0xc0, 6);
}

TEST(PixbufImageDecoder, WhatIsNoCoverOrTooLargeIsRefusedUnread) {
    const PixbufImageDecoder decoder;
    std::string png = encoded("png", 40, 40, 0xff0000ff, 0xff0000ff);
    // The same file declaring 100000 × 100000 pixels: ten billion, refused before any is read.
    std::string huge = png;
    for (int at : {16, 20}) huge.replace(std::size_t(at), 4, std::string("\x00\x01\x86\xa0", 4));
    std::string jpeg = encoded("jpeg", 64, 64, 0xff0000ff, 0xff0000ff);
    std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00";
    const std::pair<const char*, std::string> cases[] = {
        {"nothing", ""},
        {"words", "just some words"},
        {"a declared size past the limit", huge},
        // 65500 × 65500 behind a marker with no length, which a walk of the segments misreads.
        {"a size past the limit that the markers hide",
         testsupport::readFile(testsupport::fixture("artwork/tem-marker.jpg"))},
        {"a photograph cut short", jpeg.substr(0, 40)},
        {"another kind of image", gif},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decoder.squareThumbnail(bytes, 30), std::nullopt);
    }
    EXPECT_TRUE(decoder.squareThumbnail(png, 30));
}

}  // namespace
}  // namespace talvor
