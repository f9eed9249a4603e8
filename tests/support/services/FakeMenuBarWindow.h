#pragma once

#include <optional>
#include <string>

#include "Platform/LoginItem.h"
#include "Platform/MenuBarWindow.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Keeps the last drawing; logs showing, closing and focus changes. `visible` answers for the
// one window it stands for, `kWindow`. While it shows, each drawing reaches the screen at once,
// unless `paints` is off (a machine too busy to draw): then only at `paint()`.
class FakeMenuBarWindow final : public talvor::MenuBarWindow {
public:
    static constexpr WindowId kWindow = 7;

    explicit FakeMenuBarWindow(CallLog& log) : log_(log) {}

    void setHandlers(talvor::MenuBarPanelActions actions, Events events) override {
        this->actions = std::move(actions);
        this->events = std::move(events);
    }
    void setContent(const talvor::MenuBarPanelView& view) override {
        shown = view;
        ++drawings;
        if (paints) paint();
    }
    void setDial(const talvor::MenuBarPanelView::Dial& dial) override {
        if (shown.timer) shown.timer->dial = dial;
    }
    void setFades(const talvor::MenuBarPanelView::Fades& fades) override {
        shown.fades = fades;
        ++fadeFrames;
        if (paints) paint();
    }
    void show() override {
        log_.add("panel.show");
        visible = true;
        events.windowChanged(kWindow);
        events.appeared();
        if (paints) paint();
    }
    void paint() const {
        if (visible && events.painted) events.painted();
    }
    void close() override {
        log_.add("panel.close");
        visible = false;
    }
    bool isVisible(WindowId window) const override { return visible && window == kWindow; }
    Appearance appearance() const override { return look; }
    std::size_t upNextRoom() const override { return room; }
    void resignFocus() override { log_.add("panel.resignFocus"); }
    void focusCustomMinutes() override { log_.add("panel.focusMinutes"); }

    talvor::MenuBarPanelActions actions;
    Events events;
    talvor::MenuBarPanelView shown;
    int drawings = 0, fadeFrames = 0;
    bool visible = false, paints = true;
    Appearance look;
    std::size_t room = 12;

private:
    CallLog& log_;
};

// A login item that takes changes unless `refuses`.
class FakeLoginItem final : public talvor::LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on) override {
        if (refuses) return false;
        enabled = on;
        return true;
    }
    bool enabled = false, refuses = false;
};

}  // namespace testsupport
