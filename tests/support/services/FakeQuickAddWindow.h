/*
 * Keeps the window's state in public fields that a test can read or set, and logs moves and
 * changes of visibility in call order. `setHandlers` gives the test its way back into the code
 * that uses the window, so it must come before `resign()`.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/QuickAddWindow.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// The quick-add window: keeps what it shows, logs where it goes; `resign()` is the focus
// going elsewhere, `actions` what the student does.
class FakeQuickAddWindow final : public talvor::QuickAddWindow {
public:
    explicit FakeQuickAddWindow(CallLog& log) : log_(log) {}

    std::optional<Rect> area = Rect{0, 0, 1440, 1000};
    talvor::QuickAddView shown;
    bool visible = false;
    talvor::QuickAddActions actions;

    void setHandlers(talvor::QuickAddActions given, std::function<void()> resigned) override {
        actions = std::move(given);
        resigned_ = std::move(resigned);
    }
    double setContent(const talvor::QuickAddView& view) override {
        shown = view;
        return view.width;
    }
    std::optional<Rect> workArea() const override { return area; }
    void moveTo(double x, double y) override { log_.add("window.move " + number(x) + " " + number(y)); }
    void present() override {
        visible = true;
        log_.add("window.present");
    }
    void orderOut() override {
        visible = false;
        log_.add("window.orderOut");
    }
    bool isVisible() const override { return visible; }
    void resign() { resigned_(); }

private:
    // Trims the six decimals `std::to_string` writes: 12.5 goes from "12.500000" to "12.5", and
    // 300 from "300.000000" to "300." and then "300". The point keeps the trimming away from the
    // zeros of the whole part.
    static std::string number(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    CallLog& log_;
    std::function<void()> resigned_;
};

}  // namespace testsupport
