#pragma once

#include <gio/gio.h>

#include <functional>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

// The desktop portal's colour scheme ("color-scheme" of org.freedesktop.appearance, 1 when
// dark is preferred), which GNOME and KDE set for their dark style and GTK 3 does not follow by
// itself: read once, then followed through the portal's SettingChanged signal, on which
// `changed` runs. Without a running portal it is never dark. Main loop only.
class PortalColorScheme {
public:
    explicit PortalColorScheme(std::function<void()> changed);
    ~PortalColorScheme();
    PortalColorScheme(const PortalColorScheme&) = delete;
    PortalColorScheme& operator=(const PortalColorScheme&) = delete;

    [[nodiscard]] bool prefersDark() const { return dark_; }

private:
    static void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);

    std::function<void()> changed_;
    GObjectHandle<GDBusConnection> bus_;
    guint subscription_ = 0;
    bool dark_ = false;
};

}  // namespace talvor
