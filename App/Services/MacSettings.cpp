#include "App/Services/MacSettings.h"

#include <array>

namespace talvor {

namespace MacSettings {

std::int64_t classReminderMinutes(const Defaults& defaults) {
    return defaults.integer("classReminderMinutes").value_or(0);
}
bool shieldOn(const Defaults& defaults) {
    return defaults.boolValue("shieldOn").value_or(true);
}
bool dockBadge(const Defaults& defaults) {
    return defaults.boolValue("dockBadge").value_or(true);
}
bool spotlight(const Defaults& defaults) {
    return defaults.boolValue("spotlight").value_or(true);
}
bool dueNotifications(const Defaults& defaults) {
    return defaults.boolValue("dueNotifications").value_or(true);
}
std::int64_t dueLeadMinutes(const Defaults& defaults) {
    return defaults.integer("dueLeadMinutes").value_or(1440);
}
std::int64_t untimedMinuteOfDay(const Defaults& defaults) {
    return defaults.integer("untimedMinuteOfDay").value_or(1020);
}
std::int64_t idleMinutes(const Defaults& defaults) {
    return defaults.integer("idleMinutes").value_or(5);
}
std::string floatingMusic(const Defaults& defaults) {
    const std::optional<std::string> stored = defaults.text("floatingMusic");
    if (stored == "row" || stored == "off") return *stored;
    return "header";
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
