#pragma once

#include <memory>
#include <string>
#include <utility>

#include "App/Web/WebController.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeShell.h"

namespace testsupport {

// A web controller's dependencies for the shell's features under test: a recording page on
// "https://planner.test/" (`view` points at it once the controller built it), notifications
// allowed, the display's wake lock a no-op.
inline talvor::WebController::Dependencies fakeWebHost(const talvor::Defaults& defaults, CallLog& log,
                                                       FakeWebView*& view, talvor::PageBridge::Features features = {}) {
    return talvor::WebController::Dependencies{
        .defaults = defaults,
        .makeView =
            [&log, &view](talvor::WebController::ViewSetup) {
                auto made = std::make_unique<FakeWebView>(log);
                view = made.get();
                return made;
            },
        .notificationStatus = []() -> morvane::Task<talvor::WebController::NotificationStatus> {
            co_return talvor::WebController::NotificationStatus::authorized;
        },
        .siteURL = [] { return std::string("https://planner.test/"); },
        .bridgeScript = std::nullopt,
        .inhibit = [] { return 1u; },
        .uninhibit = [](std::uint32_t) {},
        .features = std::move(features),
        .loadTimeout = morvane::MainLoop::Duration(60'000),
    };
}

}  // namespace testsupport
