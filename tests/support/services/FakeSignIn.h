#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Platform/DefaultBrowser.h"
#include "Platform/LoopbackListener.h"
#include "Platform/SignInWindow.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// The browser sign-in's listener: the test sends requests to its path with `arrive`.
class FakeLoopbackListener final : public talvor::LoopbackListener {
public:
    explicit FakeLoopbackListener(CallLog& log) : log_(log) {}
    std::optional<int> port = 4711;  // none: nothing can listen

    std::optional<int> listen(std::string path, std::function<bool(const std::string& target)> received) override {
        log_.add("listener.listen " + path);
        if (port) received_ = std::move(received);
        return port;
    }
    void close() override {
        log_.add("listener.close");
        received_ = nullptr;
    }
    // "200" when accepted (the listener then stops), "400" when refused, "closed" when nothing listens.
    std::string arrive(const std::string& target) {
        if (!received_) return "closed";
        // A copy: the caller may close the listener from inside.
        const auto received = received_;
        if (!received(target)) return "400";
        received_ = nullptr;
        return "200";
    }

private:
    CallLog& log_;
    std::function<bool(const std::string&)> received_;
};

// The default browser: opens at once, or fails to.
class FakeDefaultBrowser final : public talvor::DefaultBrowser {
public:
    explicit FakeDefaultBrowser(CallLog& log) : log_(log) {}
    bool opens = true;
    std::string opened;  // the last address it was given

    void openInBrowser(const std::string& url, std::function<void(bool opened)> done) override {
        log_.add("browser.open");
        opened = url;
        done(opens);
    }

private:
    CallLog& log_;
};

// The "Continue in your browser" window: the test presses its Cancel.
class FakeSignInWindow final : public talvor::SignInWindow {
public:
    explicit FakeSignInWindow(CallLog& log) : log_(log) {}

    void show(std::function<void()> cancel) override {
        log_.add("window.show");
        cancel_ = std::move(cancel);
    }
    void present() override { log_.add("window.present"); }
    void close() override {
        log_.add("window.close");
        cancel_ = nullptr;
    }
    void pressCancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

private:
    CallLog& log_;
    std::function<void()> cancel_;
};

}  // namespace testsupport
