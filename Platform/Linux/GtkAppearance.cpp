/*
 * Hands the portal's colour scheme and the forced look to desktopTheme and has it apply them.
 * Portal and theme-name changes both go through `followDesktop`, which applies the new look before
 * it calls the owner, so the callback already finds it in place. Forcing a look does not call
 * back.
 */
#include "Platform/Linux/GtkAppearance.h"

#include <gtk/gtk.h>

#include "Platform/Linux/DesktopTheme.h"

namespace talvor {

GtkAppearance::GtkAppearance() : portal_([this] { followDesktop(); }) {
    apply();
    if (GtkSettings* settings = gtk_settings_get_default())
        themeSignal_ = SignalConnection::connect<void(GObject*, GParamSpec*)>(
            settings, "notify::gtk-theme-name", [this](GObject*, GParamSpec*) { followDesktop(); });
}

GtkAppearance::~GtkAppearance() {
    // Its portal goes with it.
    desktopTheme::setPortalDark(std::nullopt);
    desktopTheme::setForced(std::nullopt);
}

void GtkAppearance::setForced(std::optional<bool> dark) {
    forcedDark_ = dark;
    apply();
}

bool GtkAppearance::desktopDark() const {
    return desktopTheme::desktopDark();
}

void GtkAppearance::apply() {
    desktopTheme::setPortalDark(portal_.dark());
    desktopTheme::setForced(forcedDark_);
    desktopTheme::apply();
}

void GtkAppearance::followDesktop() {
    apply();
    if (desktopChanged_) desktopChanged_();
}

}  // namespace talvor
