/*
 * Holds the panel's state in public fields: the test sets the work area, pointer and darkness that
 * the program asks for, and reads back what the program did. Making, showing, hiding and moving go
 * to the log, while a new card only replaces the last one and raises a count.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/FloatingPanel.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeMusicPlayers.h"

// The floating timer's window, recorded; the music players' side in FakeMusicPlayers.h.
namespace testsupport {

// The panel's state, its moves logged: "panel.make", "panel.front", "panel.out",
// "panel.origin 1060,47".
class FakeFloatingPanel final : public talvor::FloatingPanel {
public:
    explicit FakeFloatingPanel(CallLog& log) : log_(log) {}

    void make() override {
        log_.add("panel.make");
        made = true;
    }
    void setContent(const talvor::FloatingTimerCard& content) override {
        card = content;
        // Counts every call, even one with an unchanged card, so a test can tell redraws that the
        // log leaves out.
        ++draws;
    }
    bool isVisible() const override { return visible; }
    void orderFront() override {
        log_.add("panel.front");
        visible = true;
    }
    void orderOut() override {
        log_.add("panel.out");
        visible = false;
    }
    Point origin() const override { return origin_; }
    void setOrigin(Point origin) override {
        origin_ = origin;
        log_.add("panel.origin " + number(origin.x) + "," + number(origin.y));
    }
    std::optional<Rect> workArea() const override { return area; }
    Point pointer() const override { return mouse; }
    bool isDark() const override { return dark; }

    bool made = false, visible = false, dark = false;
    std::optional<Rect> area = Rect{0, 27, 1440, 873};
    Point mouse;
    talvor::FloatingTimerCard card;
    int draws = 0;

private:
    static std::string number(double value) {
        std::string text = std::to_string(value);
        // `std::to_string` writes six decimals: 1060 comes as "1060.000000", is cut to "1060." and
        // then loses the point. The point shields the whole number's own zeros; 47.5 stays "47.5".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    CallLog& log_;
    Point origin_;
};

}  // namespace testsupport
