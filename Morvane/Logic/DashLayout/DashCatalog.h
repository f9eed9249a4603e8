#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSONValue.h"

// The dashboard's fixed data: the catalog of widget kinds, the size codes with their column
// spans on the 6-column grid, and the built-in layout presets. Built once, never changed.
namespace morvane::DashLayout {

struct Widget {
    std::string key;
    std::string label;
    std::string cat;
    std::string icon;
    std::vector<std::string> sizes;  // allowed size codes, small to large
    std::string def;                 // its own default size
    std::string blurb;
    bool noHead = false;  // display flags for the view, passed through
    bool gated = false;
    friend bool operator==(const Widget&, const Widget&) = default;
};

struct Preset {
    std::string key;
    std::string label;
    std::string blurb;
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> sizes;  // widget key, size code
    std::vector<std::string> off;                            // every other widget is on

    // The size of the first pair for this key; none when the preset does not size it.
    [[nodiscard]] std::optional<std::string> size(std::string_view key) const;
    friend bool operator==(const Preset&, const Preset&) = default;
};

inline constexpr std::int64_t columns = 6;
inline constexpr std::array<std::string_view, 4> categories = {"Planning", "Academics", "Productivity", "Calendar"};
inline constexpr std::string_view defaultPreset = "bravel";

[[nodiscard]] const std::vector<Widget>& widgets();
[[nodiscard]] const std::vector<std::string>& keys();
// Keys compare exactly, case included.
[[nodiscard]] OptionalRef<const Widget> widget(std::string_view key);

// "sm" 2, "md" 3, "lg" 6; none for another code.
[[nodiscard]] std::optional<std::int64_t> span(std::string_view code);
// "Small — compact", "Medium — normal", "Large — full detail"; none for another code.
[[nodiscard]] std::optional<std::string> sizeLabel(std::string_view code);

[[nodiscard]] const std::vector<Preset>& presets();
[[nodiscard]] OptionalRef<const Preset> preset(std::string_view key);
// The preset named by defaultPreset.
[[nodiscard]] const Preset& defaults();
// One member per catalog widget in catalog order: true unless the preset turns it off.
[[nodiscard]] JSONObject presetCards(const Preset& preset);

}  // namespace morvane::DashLayout

template <>
struct std::hash<morvane::DashLayout::Widget> {
    std::size_t operator()(const morvane::DashLayout::Widget& widget) const;
};
