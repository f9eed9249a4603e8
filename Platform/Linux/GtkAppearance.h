#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "Platform/Linux/PortalColorScheme.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The look of all the program's windows: the portal's colour scheme and the page's forced look
// handed to the program's one rule (desktopTheme), which GTK's dark-variant setting then
// follows, since GTK 3 has no other; from the start, and followed as the desktop changes its
// theme. Main loop only.
class GtkAppearance {
public:
    GtkAppearance();
    ~GtkAppearance();
    GtkAppearance(const GtkAppearance&) = delete;
    GtkAppearance& operator=(const GtkAppearance&) = delete;

    // Dark or light over the desktop's look; none to follow the desktop.
    void setForced(std::optional<bool> dark);
    // Called after the desktop's look changed.
    void setDesktopChanged(std::function<void()> changed) { desktopChanged_ = std::move(changed); }
    [[nodiscard]] bool desktopDark() const;

private:
    void apply();
    void followDesktop();

    std::optional<bool> forcedDark_;
    std::function<void()> desktopChanged_;
    PortalColorScheme portal_;
    SignalConnection themeSignal_;
};

}  // namespace talvor
