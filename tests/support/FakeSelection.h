#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Selection.h"
#include "tests/support/CallLog.h"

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
        loop_.after(delay, [done = std::move(done), text = text] { done(text); });
    }

private:
    morvane::MainLoop& loop_;
    CallLog& log_;
};

}  // namespace testsupport
