/*
 * Plays the selected text, the clipboard and the keyboard in memory, with their main calls logged
 * to a CallLog. A test can play a whole copy by letting the keyboard's `onCopy` call the
 * clipboard's `copy`, which changes the contents and raises the change count. The loop supplies
 * the time, both for the delayed selection and for the held modifiers.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <cstdint>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Keyboard.h"
#include "Platform/Pasteboard.h"
#include "Platform/Selection.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Logs "selection.request" and answers `text` after `delay`, or never when `silent`.
class FakeSelection final : public talvor::Selection {
public:
    FakeSelection(morvane::MainLoop& loop, CallLog& log) : loop_(loop), log_(log) {}

    std::optional<std::string> text;
    morvane::MainLoop::Duration delay{0};
    bool silent = false;

    void requestText(std::function<void(std::optional<std::string>)> done) override {
        log_.add("selection.request");
        if (silent) return;
        // `text` is copied at the request, so changing the field during the delay leaves this
        // answer as it was.
        loop_.after(delay, [done = std::move(done), text = text] { done(text); });
    }

private:
    morvane::MainLoop& loop_;
    CallLog& log_;
};

// A clipboard held in memory: logs "pasteboard.items", "pasteboard.string", "pasteboard.clear"
// and "pasteboard.write <items>"; `copy` stands for another program's copy.
class FakePasteboard final : public talvor::Pasteboard {
public:
    explicit FakePasteboard(CallLog& log) : log_(log) {}

    std::vector<Item> contents;
    // Goes up by one on `copy`, `clear` and `write` and stays put on reads; a clear followed by a
    // write counts as two.
    std::int64_t changes = 0;

    // Another program puts `text` on the clipboard as plain text.
    void copy(const std::string& text) {
        contents = {{{"text/plain;charset=utf-8", {text.begin(), text.end()}}}};
        ++changes;
    }

    [[nodiscard]] std::int64_t changeCount() const override { return changes; }
    morvane::Task<std::vector<Item>> items() override {
        log_.add("pasteboard.items");
        co_return contents;
    }
    morvane::Task<std::optional<std::string>> string() override {
        log_.add("pasteboard.string");
        // The first form whose type begins with text/plain wins, so a charset suffix still
        // matches.
        for (const Item& item : contents)
            for (const Representation& form : item)
                if (form.type.starts_with("text/plain")) co_return std::string(form.data.begin(), form.data.end());
        co_return std::nullopt;
    }
    void clear() override {
        log_.add("pasteboard.clear");
        contents.clear();
        ++changes;
    }
    void write(std::vector<Item> items) override {
        std::string line = "pasteboard.write";
        for (const Item& item : items) {
            line += " [";
            // The first type follows the bracket without a space: two items log as "[text/plain
            // text/html] [image/png]".
            for (const Representation& form : item) line += (line.back() == '[' ? "" : " ") + form.type;
            line += "]";
        }
        log_.add(line);
        contents = std::move(items);
        ++changes;
    }

private:
    CallLog& log_;
};

// Modifiers held until `releaseAt` on the loop's clock; logs "keyboard.copy" and runs `onCopy`.
class FakeKeyboard final : public talvor::Keyboard {
public:
    FakeKeyboard(morvane::MainLoop& loop, CallLog& log) : loop_(loop), log_(log) {}

    morvane::MainLoop::Duration releaseAt{0};
    std::function<void()> onCopy = [] {};
    bool canPost = true;

    // The end is exclusive: with `releaseAt` at 50 the keys are down at 49 and up at 50.
    [[nodiscard]] bool modifiersDown() const override { return loop_.now() < releaseAt; }
    void postCopy() override {
        log_.add("keyboard.copy");
        onCopy();
    }
    [[nodiscard]] bool canPostCopy() const override { return canPost; }

private:
    morvane::MainLoop& loop_;
    CallLog& log_;
};

}  // namespace testsupport
