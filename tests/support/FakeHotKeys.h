/*
 * Lets a test play the user's part for hot keys and watch what the beep and the on-screen panel
 * are told to do. bind() keeps the callback under its name, and release() later runs it
 * synchronously on the caller's thread. Calls that matter for order go to the CallLog, which must
 * outlive the fakes; the panel's other state is read from its fields.
 */
#pragma once

#include <functional>
#include <map>
#include <string>

#include "Platform/HUDPanel.h"
#include "Platform/HotKeys.h"
#include "Platform/SystemBeep.h"
#include "tests/support/CallLog.h"

// Recording fakes of the hot keys, the on-screen display's panel and the beep.
namespace testsupport {

// Binds everything (unless `refuse`); `release(name)` is the user letting the key go.
class FakeHotKeys final : public talvor::HotKeys {
public:
    explicit FakeHotKeys(CallLog& log) : log_(log) {}

    bool refuse = false;

    bool bind(const std::string& name, const talvor::KeyCombination& keys, std::function<void()> released) override {
        // Logged before the refusal, so a refused attempt shows up too.
        log_.add("keys.bind " + name + " " + keys.displayText());
        if (refuse) return false;
        // Binding a name again replaces its earlier callback.
        handlers_[name] = std::move(released);
        return true;
    }
    // at() throws std::out_of_range for a name that was not bound, including one that was refused.
    void release(const std::string& name) { handlers_.at(name)(); }

private:
    CallLog& log_;
    std::map<std::string, std::function<void()>> handlers_;
};

class FakeBeep final : public talvor::SystemBeep {
public:
    explicit FakeBeep(CallLog& log) : log_(log) {}
    void beep() override { log_.add("beep"); }

private:
    CallLog& log_;
};

// Content takes `contentSize`; alpha changes are kept, not logged (a fade makes many).
class FakeHUDPanel final : public talvor::HUDPanel {
public:
    explicit FakeHUDPanel(CallLog& log) : log_(log) {}

    bool dark = false;
    Size contentSize{220, 56};
    std::optional<Rect> area = Rect{0, 27, 1440, 900};
    talvor::TimerHUDView shown;
    // None until the first setFrame(), which tells a panel never placed from one placed at the
    // origin.
    std::optional<Rect> frame;
    bool visible = false;

    bool isDark() const override { return dark; }
    Size setContent(const talvor::TimerHUDView& view) override {
        shown = view;
        // An icon "bell" with the title "Done" gives "panel.content bell | Done"; a detail adds a
        // third part.
        log_.add("panel.content " + view.icon + " | " + view.title + (view.detail ? " | " + *view.detail : ""));
        return contentSize;
    }
    std::optional<Rect> workArea() const override { return area; }
    void setFrame(const Rect& rect) override { frame = rect; }
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    void orderFront() override {
        visible = true;
        log_.add("panel.orderFront");
    }
    void orderOut() override {
        visible = false;
        log_.add("panel.orderOut");
    }

private:
    CallLog& log_;
    double alpha_ = 1;
};

}  // namespace testsupport
