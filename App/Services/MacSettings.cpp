#include "App/Services/MacSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "Morvane/Model/RecordReading.h"

namespace talvor {

namespace MacSettings {

bool BoolKey::operator()(const Defaults& defaults) const {
    return defaults.boolValue(name).value_or(fallback);
}

std::int64_t IntKey::operator()(const Defaults& defaults) const {
    return defaults.integer(name).value_or(fallback);
}

std::int64_t IntKey::inRange(const Defaults& defaults, Fraction fraction) const {
    std::optional<std::int64_t> stored = defaults.integer(name);
    const std::optional<double> number = fraction == Fraction::cut ? defaults.number(name) : std::nullopt;
    if (!stored && number && !std::isnan(*number)) stored = morvane::record::saturatedWholeNumber(*number);
    return stored && *stored >= least ? *stored : fallback;
}

std::string TextKey::operator()(const Defaults& defaults) const {
    std::optional<std::string> stored = defaults.text(name);
    if (!stored || (!choices.empty() && std::find(choices.begin(), choices.end(), *stored) == choices.end()))
        return std::string(fallback);
    return std::move(*stored);
}

std::optional<Key> key(std::string_view name) {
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
