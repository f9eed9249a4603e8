#pragma once

#include <memory>
#include <string>
#include <utility>

#include "App/Web/WebController.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace testsupport {

// The features with the process's zone where they have none.
inline talvor::PageBridge::Features withZone(talvor::PageBridge::Features features) {
    if (!features.zone) features.zone = processZone();
    return features;
}

// The web host over a recording web view, for the features that drive it: the view is made
// ("web.create") once the host starts, the notification server counts as present, and the
// site is `site`. `view` is the fake once made. Features without a zone get the process's.
struct FakeWebHost {
    FakeWebHost(CallLog& log, talvor::Defaults& defaults, talvor::PageBridge::Features features = {})
        : host({
              .defaults = defaults,
              .makeView =
                  [this, &log](talvor::WebController::ViewSetup) {
                      log.add("web.create");
                      auto made = std::make_unique<FakeWebView>(log);
                      view = made.get();
                      return made;
                  },
              .notificationStatus = []() -> morvane::Task<talvor::WebController::NotificationStatus> {
                  co_return talvor::WebController::NotificationStatus::authorized;
              },
              .siteURL = [this] { return site; },
              .bridgeScript = std::nullopt,
              .inhibit =
                  [&log] {
                      log.add("inhibit");
                      return std::uint32_t{1};
                  },
              .uninhibit = [&log](std::uint32_t) { log.add("uninhibit"); },
              .features = withZone(std::move(features)),
              .loadTimeout = morvane::MainLoop::Duration(60'000),
              .openExternally = [&log](const std::string& url) { log.add("open " + url); },
          }) {}

    std::string site = "http://127.0.0.1:8123/planner.html";
    FakeWebView* view = nullptr;
    talvor::WebController host;
};

// A web controller's dependencies for the shell's features under test: a recording page on
// "https://planner.test/" (`view` points at it once the controller built it), notifications
// allowed, the display's wake lock a no-op; features without a zone get the process's.
inline talvor::WebController::Dependencies fakeWebHost(
    const talvor::Defaults& defaults, CallLog& log, FakeWebView*& view, talvor::PageBridge::Features features = {},
    morvane::MainLoop::Duration loadTimeout = morvane::MainLoop::Duration(60'000)) {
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
        .features = withZone(std::move(features)),
        .loadTimeout = loadTimeout,
        .openExternally = [](const std::string&) {},
    };
}

}  // namespace testsupport
