#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/AppCatalog.h"

namespace talvor {

// The installed applications that the desktop shows in its menus (GIO's desktop entries), each
// with its icon and a check box, in a modal GTK dialog sorted by name; the checked ones are
// answered by desktop-file id without ".desktop". Main loop only.
class GtkAppPicker final : public AppChooser {
public:
    // `parent`: the window the dialog is modal to; none: on its own.
    explicit GtkAppPicker(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    // Each row's check button is named after its application's id, so that it can be found.
    [[nodiscard]] std::optional<std::vector<AppCatalog::App>> choose(const std::string& confirmText) override;

    static constexpr int kIconPixels = 24;

private:
    std::function<GtkWindow*()> parent_;
};

}  // namespace talvor
