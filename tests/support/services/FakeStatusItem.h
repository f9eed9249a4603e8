#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/StatusItem.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Logs each symbol and text sent; `openPanel()` is the user choosing the menu's item, `appear()`
// the top bar taking the item.
class FakeStatusItem final : public talvor::StatusItem {
public:
    explicit FakeStatusItem(CallLog& log) : log_(log) {}

    void setSymbol(const std::string& symbol) override { log_.add("status.symbol " + symbol); }
    void setText(const std::string& text) override { log_.add("status.text " + text); }
    void setOpenPanel(std::function<void()> open) override { open_ = std::move(open); }
    void setMenuItems(std::vector<talvor::MenuItem> items) override { menuItems = std::move(items); }
    void setAppeared(std::function<void()> appeared) override { appeared_ = std::move(appeared); }
    void openPanel() { open_(); }
    void appear() { appeared_(); }

    std::vector<talvor::MenuItem> menuItems;

private:
    CallLog& log_;
    std::function<void()> open_, appeared_;
};

}  // namespace testsupport
