#pragma once

#include <gtk/gtk.h>

#include "Platform/AppCatalog.h"
#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

// The applications of the desktop's entries (GIO), known by their desktop-file id without
// ".desktop" ("org.example.Editor" for "org.example.Editor.desktop"). Icons are the entries'
// own, looked up in an icon theme. Main loop only.
class GioAppCatalog final : public AppCatalog {
public:
    // `theme`: where icons are looked up; none: the default screen's theme, when there is a
    // screen.
    explicit GioAppCatalog(GtkIconTheme* theme = nullptr);

    [[nodiscard]] bool isInstalled(const std::string& bundleId) const override;
    [[nodiscard]] std::optional<std::string> iconPNG(const std::string& bundleId, int size) const override;

private:
    GObjectHandle<GtkIconTheme> theme_;
};

}  // namespace talvor
