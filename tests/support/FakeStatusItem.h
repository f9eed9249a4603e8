#pragma once

#include <functional>
#include <string>

#include "Platform/StatusItem.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// Logs each label; `openPanel()` is the user choosing the menu's item.
class FakeStatusItem final : public talvor::StatusItem {
public:
    explicit FakeStatusItem(CallLog& log) : log_(log) {}

    void show(const std::string& symbol, const std::string& text) override {
        log_.add("status.show " + symbol + " | " + text);
    }
    void setOpenPanel(std::function<void()> open) override { open_ = std::move(open); }
    void openPanel() { open_(); }

private:
    CallLog& log_;
    std::function<void()> open_;
};

}  // namespace testsupport
