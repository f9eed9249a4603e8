#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/NotePanel.h"
#include "Platform/Presence.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Idle time as the test sets it, and sleep, wake, lock and unlock sent by the test.
class FakePresence final : public talvor::Presence {
public:
    std::function<double()> idle = [] { return 0.0; };

    [[nodiscard]] double secondsSinceLastInput() const override { return idle(); }
    void observe(std::function<void(Event)> observer) override { observers_.push_back(std::move(observer)); }
    void send(Event event) {
        for (const auto& observer : observers_) observer(event);
    }

private:
    std::vector<std::function<void(Event)>> observers_;
};

// Logs "note.show <title> | <detail> | <buttons, the default one starred>", "note.detail <detail>"
// and "note.close";
// keeps what it shows so that the test can press its buttons.
class FakeNotePanel final : public talvor::NotePanel {
public:
    explicit FakeNotePanel(CallLog& log) : log_(log) {}

    std::vector<talvor::NoteView::Button> buttons;

    void show(talvor::NoteView view) override {
        std::string line = "note.show " + view.title + " | " + view.detail + " |";
        for (const auto& button : view.buttons) line += " [" + button.title + (button.isDefault ? "*]" : "]");
        log_.add(line);
        buttons = std::move(view.buttons);
    }
    void setDetail(const std::string& detail) override { log_.add("note.detail " + detail); }
    void close() override { log_.add("note.close"); }
    // Runs the action of the button titled `title`.
    void press(const std::string& title) {
        for (const auto& button : buttons)
            if (button.title == title) {
                auto action = button.action;
                return action();
            }
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
