// Renders an SVG image as a square PNG at the build (App/CMakeLists.txt), through gdk-pixbuf's SVG
// loader as GTK's icon theme does, so that the program draws its logo from PNGs and never loads
// the SVG library itself (6 MB of its memory).
//
//   talvor-icon-raster SOURCE.svg SIZE OUTPUT.png
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: talvor-icon-raster SOURCE.svg SIZE OUTPUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0) {
        std::fprintf(stderr, "talvor-icon-raster: not a size: %s\n", argv[2]);
        return 2;
    }
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file_at_scale(argv[1], size, size, TRUE, &error);
    if (image && (gdk_pixbuf_get_width(image) != size || gdk_pixbuf_get_height(image) != size)) {
        std::fprintf(stderr, "talvor-icon-raster: %s is not square: drawn %d by %d\n", argv[1],
                     gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
        g_object_unref(image);
        return 1;
    }
    const bool saved = image && gdk_pixbuf_save(image, argv[3], "png", &error, nullptr);
    if (!saved) {
        // Without gdk-pixbuf's SVG loader (librsvg2-common) the SVG cannot be read at all.
        std::fprintf(stderr, "talvor-icon-raster: %s: %s\n", image ? argv[3] : argv[1],
                     error ? error->message : "failed");
        if (error) g_error_free(error);
    }
    if (image) g_object_unref(image);
    return saved ? 0 : 1;
}
