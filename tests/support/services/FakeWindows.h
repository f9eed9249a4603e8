#pragma once

#include "Platform/Windows.h"
#include "tests/support/services/CallLog.h"

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// The main window: its calls logged, `active` its answer. Its first frame is drawn at once unless
// `framesHeld`; then `drawFirstFrame` draws it.
class FakeWindows final : public talvor::Windows {
public:
    explicit FakeWindows(CallLog& log) : log_(log) {}
    void showMainWindow() override { log_.add("windows.showMainWindow"); }
    void closeMainWindow() override { log_.add("windows.closeMainWindow"); }
    void afterFirstFrame(std::function<void()> then) override {
        log_.add("windows.afterFirstFrame");
        if (framesHeld) {
            waiting_.push_back(std::move(then));
        } else {
            then();
        }
    }
    void drawFirstFrame() {
        framesHeld = false;
        for (std::function<void()>& then : std::exchange(waiting_, {})) then();
    }
    bool isActive() const override { return active; }
    bool active = false;
    bool framesHeld = false;

private:
    CallLog& log_;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace testsupport
