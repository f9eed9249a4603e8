#pragma once

#include <functional>
#include <vector>

#include <gio/gio.h>

#include "Platform/DoNotDisturb.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// GNOME's Do Not Disturb: on while "show-banners" of org.gnome.desktop.notifications is false.
// Desktops without that schema never turn it on. An observer learns at once that it is on
// already; after that only changes are told, not repeats of a state. Main loop only.
class GnomeDoNotDisturb final : public DoNotDisturb {
public:
    // `backend`: where the settings are kept; none: the desktop's own.
    explicit GnomeDoNotDisturb(GSettingsBackend* backend = nullptr);

    void observe(std::function<void(bool on)> observer) override;
    // Whether it is on now; false without the schema.
    [[nodiscard]] bool on() const;

private:
    GObjectHandle<GSettings> settings_;
    bool on_ = false;
    std::vector<std::function<void(bool)>> observers_;
    SignalConnection changed_;
};

}  // namespace talvor
