#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/HUDPanel.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyMonitor.h"
#include "Platform/SystemBeep.h"
#include "tests/support/services/CallLog.h"

// Recording fakes of the hot keys, the key monitor, the on-screen display's panel and the beep.
namespace testsupport {

// Binds everything (unless `refuse`); `release(name)` is the user letting the key go. Keeps
// each name's combination as a registrar does; key names of one character are letters.
class FakeHotKeys final : public talvor::HotKeys {
public:
    explicit FakeHotKeys(CallLog& log) : log_(log) {}

    bool refuse = false;
    bool enabled = true;
    std::map<std::string, std::optional<talvor::KeyCombination>> current;
    // Where the desktop binds the keys: the triggers it bound, by name ("" for a name missing).
    std::optional<std::map<std::string, std::string>> desktop;

    bool bind(const std::string& name, const talvor::KeyCombination& keys, std::function<void()> released) override {
        log_.add("keys.bind " + name + " " + keys.displayText());
        if (refuse) return false;
        current.try_emplace(name, keys);
        handlers_[name] = std::move(released);
        return true;
    }
    void release(const std::string& name) { handlers_.at(name)(); }

    std::optional<talvor::KeyCombination> combination(const std::string& name) const override {
        const auto found = current.find(name);
        return found == current.end() ? std::nullopt : found->second;
    }
    void setCombination(const std::string& name, const talvor::KeyCombination& keys) override {
        log_.add("keys.set " + name + " " + keys.displayText());
        current[name] = keys;
    }
    void removeCombination(const std::string& name) override {
        log_.add("keys.remove " + name);
        current[name] = std::nullopt;
    }
    void setEnabled(bool on) override {
        log_.add(on ? "keys.on" : "keys.off");
        enabled = on;
    }
    std::optional<talvor::KeyCombination> combinationFrom(const talvor::KeyEvent& event) const override {
        static const std::set<std::string> modifierKeys{"Shift_L", "Control_L", "Alt_L", "Super_L"};
        if (event.key.empty() || modifierKeys.contains(event.key)) return std::nullopt;
        std::string key = event.key;
        if (key.size() == 1) key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
        return talvor::KeyCombination{event.modifiers, key};
    }
    std::string displayText(const talvor::KeyCombination& keys) const override { return keys.displayText(); }
    bool boundByDesktop() const override { return desktop.has_value(); }
    std::optional<std::string> desktopTrigger(const std::string& name) const override {
        if (!desktop) return std::nullopt;
        const auto found = desktop->find(name);
        return found == desktop->end() ? "" : found->second;
    }
    bool desktopBound(const std::string& name) const override { return desktop && desktop->contains(name); }
    std::optional<std::string> keyCharacter(const talvor::KeyCombination& keys) const override {
        if (keys.key == "space") return " ";
        if (keys.key.size() != 1) return std::nullopt;
        return std::string(1, char(std::tolower(static_cast<unsigned char>(keys.key[0]))));
    }

private:
    CallLog& log_;
    std::map<std::string, std::function<void()>> handlers_;
};

// Hands the test's events to the monitors installed, newest first, until one swallows.
class FakeKeyMonitor final : public talvor::KeyMonitor {
public:
    explicit FakeKeyMonitor(CallLog& log) : log_(log) {}

    Token install(Handler handler) override {
        log_.add("monitor.install");
        handlers_[++last_] = std::move(handler);
        return last_;
    }
    void remove(Token token) override {
        log_.add("monitor.remove");
        handlers_.erase(token);
    }
    [[nodiscard]] bool watching() const { return !handlers_.empty(); }
    [[nodiscard]] bool pageInFront() const override { return inFront; }

    // Whether the page's window has the focus; `focusLost` tells the monitors it went.
    bool inFront = true;

    // "pass" or "swallow" as the monitors decided; "pass" with none.
    std::string press(const std::string& key, unsigned modifiers = 0) {
        return deliver({Event::Kind::key, {key, modifiers}});
    }
    std::string click() { return deliver({Event::Kind::click, {}}); }
    std::string focusLost() {
        inFront = false;
        return deliver({Event::Kind::focusLost, {}});
    }

private:
    std::string deliver(const Event& event) {
        // A handler may remove its own monitor, or another.
        std::vector<Handler> handlers;
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) handlers.push_back(it->second);
        for (const Handler& handler : handlers)
            if (handler(event) == Verdict::swallow) return "swallow";
        return "pass";
    }

    CallLog& log_;
    std::map<Token, Handler> handlers_;
    Token last_ = 0;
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
    std::optional<Rect> frame;
    bool visible = false;

    bool isDark() const override { return dark; }
    Size setContent(const talvor::TimerHUDView& view) override {
        shown = view;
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
