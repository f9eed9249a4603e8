#include "Platform/Linux/GioAppCatalog.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>

namespace talvor {

namespace {

// Longer than any file name may be: no entry has such an id.
constexpr std::size_t kLongestId = 255;

GObjectHandle<GDesktopAppInfo> entryOf(const std::string& bundleId) {
    if (bundleId.empty() || bundleId.size() > kLongestId || bundleId.find('/') != std::string::npos ||
        bundleId.find('\0') != std::string::npos)
        return {};
    return GObjectHandle<GDesktopAppInfo>(g_desktop_app_info_new((bundleId + ".desktop").c_str()));
}

}  // namespace

GioAppCatalog::GioAppCatalog(GtkIconTheme* theme) : theme_(GObjectHandle<GtkIconTheme>::retain(theme)) {}

bool GioAppCatalog::isInstalled(const std::string& bundleId) const {
    return static_cast<bool>(entryOf(bundleId));
}

std::optional<std::string> GioAppCatalog::iconPNG(const std::string& bundleId, int size) const {
    if (size <= 0) return std::nullopt;
    const GObjectHandle<GDesktopAppInfo> entry = entryOf(bundleId);
    if (!entry) return std::nullopt;
    GtkIconTheme* theme = theme_ ? theme_.get() : gdk_screen_get_default() ? gtk_icon_theme_get_default() : nullptr;
    if (!theme) return std::nullopt;
    // An entry without an icon of its own shows the generic one, as a file manager would.
    GIcon* own = g_app_info_get_icon(G_APP_INFO(entry.get()));
    const GObjectHandle<GIcon> generic(own ? nullptr : g_themed_icon_new("application-x-executable"));
    const GObjectHandle<GtkIconInfo> found(
        gtk_icon_theme_lookup_by_gicon(theme, own ? own : generic.get(), size, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (!found) return std::nullopt;
    const GObjectHandle<GdkPixbuf> drawn(gtk_icon_info_load_icon(found.get(), nullptr));
    if (!drawn) return std::nullopt;

    // Onto a clear square of its own, so that a wide or tall icon keeps its shape and every
    // icon comes out size × size with alpha.
    const GObjectHandle<GdkPixbuf> square(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
    if (!square) return std::nullopt;
    gdk_pixbuf_fill(square.get(), 0);
    const int width = std::min(gdk_pixbuf_get_width(drawn.get()), size);
    const int height = std::min(gdk_pixbuf_get_height(drawn.get()), size);
    const int left = (size - width) / 2, top = (size - height) / 2;
    gdk_pixbuf_composite(drawn.get(), square.get(), left, top, width, height, left, top, 1, 1, GDK_INTERP_BILINEAR,
                         255);

    gchar* bytes = nullptr;
    gsize count = 0;
    if (!gdk_pixbuf_save_to_buffer(square.get(), &bytes, &count, "png", nullptr, nullptr)) return std::nullopt;
    std::string png(bytes, count);
    g_free(bytes);
    return png;
}

}  // namespace talvor
