#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/WidgetCenter.h"

namespace talvor {

// talvor-widgets on the session bus: its GApplication's name and the actions it exports.
namespace WidgetHostBus {

inline constexpr const char* kApplicationId = "com.talvorplanner.TalvorPlanner.Widgets";
inline constexpr const char* kObjectPath = "/com/talvorplanner/TalvorPlanner/Widgets";
// "reload" (text: kinds, separated by spaces) draws those kinds anew from the files, each once; "reconfigure" reads again which
// widgets show.
inline constexpr const char* kReload = "reload";
inline constexpr const char* kReconfigure = "reconfigure";

// Runs one of the host's actions when a host runs; nothing, and nothing said, when none does
// (the host is never started for it). `wait` blocks until the host has taken it, briefly, and
// tells whether it did; without it, false.
bool activate(const std::string& action, const std::optional<std::string>& parameter, bool wait);

}  // namespace WidgetHostBus

// The program's side: reloads reach the running host over its bus name. The host shows no
// controls.
class BusWidgetCenter final : public WidgetCenter {
public:
    [[nodiscard]] bool offersControls() const override { return false; }
    void reloadTimelines(std::initializer_list<std::string_view> kinds) override;
    void reloadControls(std::string_view) override {}
};

}  // namespace talvor
