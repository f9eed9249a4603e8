/*
 * Turns text into a declared setting or a settings pane by exact, case-sensitive scans of small
 * fixed tables.
 */
#include "App/Services/MacSettings.h"

#include <array>
#include <utility>

namespace talvor {

namespace MacSettings {

std::optional<Key> key(std::string_view name) {
    // Each entry points to one of three key types, so the visit reads `name` from whichever it
    // holds. A setting missing from `kKeys` is not found here.
    for (const Key& each : kKeys)
        if (std::visit([&](const auto* declared) { return declared->name == name; }, each)) return each;
    return std::nullopt;
}

}  // namespace MacSettings

std::optional<MacSettingsPane> macSettingsPane(std::string_view rawValue) {
    constexpr std::array<std::pair<std::string_view, MacSettingsPane>, 6> kPanes{{
        {"general", MacSettingsPane::general},
        {"notifications", MacSettingsPane::notifications},
        {"keyboard", MacSettingsPane::keyboard},
        {"focus", MacSettingsPane::focus},
        {"shield", MacSettingsPane::shield},
        {"calendar", MacSettingsPane::calendar},
    }};
    for (const auto& [name, pane] : kPanes)
        if (name == rawValue) return pane;
    return std::nullopt;
}

}  // namespace talvor
