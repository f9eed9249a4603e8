#pragma once

#include "Platform/Windows.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// The main window: its calls logged, `active` its answer.
class FakeWindows final : public talvor::Windows {
public:
    explicit FakeWindows(CallLog& log) : log_(log) {}
    void showMainWindow() override { log_.add("windows.showMainWindow"); }
    void closeMainWindow() override { log_.add("windows.closeMainWindow"); }
    bool isActive() const override { return active; }
    bool active = false;

private:
    CallLog& log_;
};

}  // namespace testsupport
