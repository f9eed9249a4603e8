#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

// The desktop portal's colour scheme ("color-scheme" of org.freedesktop.appearance: 1 when
// dark is preferred, 2 light, 0 no preference), which GNOME and KDE set for their style and GTK 3
// does not follow by itself: read once, then followed through the portal's SettingChanged
// signal, on which `changed` runs. Main loop only.
class PortalColorScheme {
public:
    explicit PortalColorScheme(std::function<void()> changed);
    ~PortalColorScheme();
    PortalColorScheme(const PortalColorScheme&) = delete;
    PortalColorScheme& operator=(const PortalColorScheme&) = delete;

    // Dark or light; none without a running portal or without a preference.
    [[nodiscard]] std::optional<bool> dark() const { return dark_; }

private:
    static void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);

    std::function<void()> changed_;
    GObjectHandle<GDBusConnection> bus_;
    guint subscription_ = 0;
    std::optional<bool> dark_;
};

}  // namespace talvor
