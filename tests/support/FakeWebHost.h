#pragma once

#include <memory>
#include <string>

#include "App/Web/WebController.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeShell.h"

namespace testsupport {

// The web host over a recording web view, for the features that drive it: the view is made
// ("web.create") once the host starts, the notification server counts as present, and the
// site is `site`. `view` is the fake once made.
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
              .features = std::move(features),
              .loadTimeout = morvane::MainLoop::Duration(60'000),
              .openExternally = [&log](const std::string& url) { log.add("open " + url); },
          }) {}

    std::string site = "http://127.0.0.1:8123/planner.html";
    FakeWebView* view = nullptr;
    talvor::WebController host;
};

}  // namespace testsupport
