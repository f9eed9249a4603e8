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
// answered by desktop-file id without ".desktop". The program's own entry is not offered: it
// cannot block itself. Main loop only.
class GtkAppPicker final : public AppChooser {
public:
    // `parent`: the window the dialog is modal to; none: on its own. `ownId`: the program's
    // desktop-file id.
    GtkAppPicker(std::function<GtkWindow*()> parent, std::string ownId)
        : parent_(std::move(parent)), ownId_(std::move(ownId)) {}

    // Each row's check button is named after its application's id, so that it can be found.
    [[nodiscard]] std::optional<std::vector<AppCatalog::App>> choose(const std::string& confirmText) override;

    static constexpr int kIconPixels = 24;

private:
    std::function<GtkWindow*()> parent_;
    std::string ownId_;
};

}  // namespace talvor
