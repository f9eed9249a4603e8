/*
 * Wires a real PageNotifications and a real Printing, over fake services, into a PageBridge, posts
 * five JSON messages one after another and checks each reply, then checks the calls they left in
 * one shared log.
 */
#include "App/Web/PageDesktopRows.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktop.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONValue;

// The bridge answers the page's notification and print messages through their features.
TEST(PageDesktopRows, TheBridgeReachesNotificationsAndPrinting) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeNotifications centre{log};
    // With permission denied, the permission and push-enable messages both answer "denied", while
    // notify still answers true and still reaches the centre.
    centre.current = Notifications::Authorization::denied;
    testsupport::FakePrinter printer{log};
    PageNotifications notifications{{centre, defaults, nullptr, nullptr, "", [] { return std::string("U-1"); }}};
    Printing printing{printer, [] { return std::string("https://planner.test/"); }};
    PageBridge::Features features;
    addDesktopRows(features, notifications, printing);
    Observed<Chrome> chrome;
    Observed<std::optional<PlannerSnapshot>> snapshot;
    PageBridge bridge(defaults, chrome, snapshot, testsupport::withZone(features));
    auto post = [&](const char* json) {
        // A reply with no value becomes a default JSONValue, so an error shows up as a failed
        // comparison instead of a read of an empty optional.
        return testsupport::runTask(loop, bridge.handle(morvane::JSONParser::parse(json))).value.value_or(JSONValue());
    };
    EXPECT_EQ(post(R"({"type":"notify","title":"Done","tag":"planner-timer"})"), JSONValue(true));
    EXPECT_EQ(post(R"({"type":"notifyPermission"})"), JSONValue("denied"));
    EXPECT_EQ(post(R"({"type":"pushEnable"})"), JSONValue("denied"));
    EXPECT_EQ(post(R"({"type":"pushState"})"), JSONValue(false));
    EXPECT_EQ(post(R"({"type":"print","html":"<p>x</p>"})"), JSONValue(true));
    const auto calls = log.take();
    // Asserted, not just expected, because calls[6] would otherwise read past the end. The first
    // and last calls are compared in full, the five between by count alone.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0], "@0 notifications.add planner-timer [TIMER] Done / ");
    EXPECT_EQ(calls[6], "@0 printer.load <p>x</p> at https://planner.test/ label=Talvor Planner 794x1123");
}

}  // namespace
}  // namespace talvor
