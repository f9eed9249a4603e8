#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/MenuItem.h"

namespace talvor {

// The program's icon in the dock, the small badge on it and the menu it offers. Main loop only.
class DockTile {
public:
    using MenuItem = talvor::MenuItem;
    using MenuSource = std::function<std::vector<MenuItem>()>;

    virtual ~DockTile() = default;
    // None removes the badge.
    virtual void setBadgeLabel(std::optional<std::string> label) = 0;
    // Where the menu comes from: asked again after `menuChanged` and whenever the dock is about
    // to show it.
    virtual void setMenuSource(MenuSource source) = 0;
    virtual void menuChanged() = 0;
};

// A dock that is not there: the label and the menu's source are only kept.
class HeadlessDockTile final : public DockTile {
public:
    void setBadgeLabel(std::optional<std::string> label) override { badgeLabel = std::move(label); }
    void setMenuSource(MenuSource source) override { menuSource = std::move(source); }
    void menuChanged() override { ++menuChanges; }
    std::optional<std::string> badgeLabel;
    MenuSource menuSource;
    int menuChanges = 0;
};

}  // namespace talvor
