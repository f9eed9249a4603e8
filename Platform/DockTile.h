#pragma once

#include <optional>
#include <string>
#include <utility>

namespace talvor {

// The program's icon in the dock, and the small badge on it. Main loop only.
class DockTile {
public:
    virtual ~DockTile() = default;
    // None removes the badge.
    virtual void setBadgeLabel(std::optional<std::string> label) = 0;
};

// Linux desktops give a program no badge of its own: the label is only kept.
class HeadlessDockTile final : public DockTile {
public:
    void setBadgeLabel(std::optional<std::string> label) override { badgeLabel = std::move(label); }
    std::optional<std::string> badgeLabel;
};

}  // namespace talvor
