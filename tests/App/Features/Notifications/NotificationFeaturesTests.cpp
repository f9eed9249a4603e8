#include "App/Features/Notifications/NotificationFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/DefaultZone.h"
#include "tests/support/FakeNotifications.h"
#include "tests/support/FakeShell.h"
#include "tests/support/FakeWebHost.h"
#include "tests/support/LocalInstant.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;

// The page's snapshot and question reach the planners through the bridge, and a button comes
// back to the page.
TEST(NotificationFeatures, TheBridgeReachesThePlannersAndTheQuestion) {
    testsupport::DefaultZone zone("America/New_York");
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeWebView* view = nullptr;
    NotificationFeatures notifications({centre, defaults, windows, [] { return false; },
                                        [] { return testsupport::localInstant(2025, 3, 10, 10, 0); }});
    PageBridge::Features features;
    notifications.connect(features);
    ASSERT_EQ(features.consumers.size(), 3u);
    EXPECT_EQ(features.consumers[0], &notifications.due);
    WebController web(testsupport::fakeWebHost(defaults, log, view, features));
    notifications.launch(web);
    EXPECT_EQ(centre.categories.size(), 6u);
    morvane::spawn(web.start());
    loop.runUntilIdle();
    view->loadEvent(WebView::LoadEvent::finished);

    const std::string snapshot = R"j({"signedIn":true,"locked":false,"classes":[{"id":"bio","name":"Bio","color":""}],
      "dueToday":0,"next":[],"focusMins":0,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,
      "classId":"","sessionTitle":"","kind":"focus"},"items":[{"id":"a1","title":"Essay","dueDate":"2025-03-12T23:59",
      "classId":"bio"}]})j";
    auto post = [&](JSONObject message) {
        WebView::Result reply;
        auto posting = [](PageBridge& bridge, JSONObject m, WebView::Result& into) -> morvane::Task<void> {
            into = co_await bridge.handle(JSONValue(std::move(m)));
        };
        morvane::spawn(posting(web.bridge(), std::move(message), reply));
        loop.runUntilIdle();
        return reply;
    };
    log.take();
    post({{"type", "snapshot"}, {"data", snapshot}});
    const auto reply =
        post({{"type", "examAsk"}, {"examId", "e1"}, {"topicId", "t1"}, {"topic", "Cells"}, {"exam", "Bio"}});
    EXPECT_EQ(reply.value, JSONValue(true));
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "@0 notifications.pending", "@0 notifications.pending", "@0 notifications.pending",
                  "@0 notifications.removePending",
                  "@0 notifications.add due-a1 [DUE] Essay / Due tomorrow \xC2\xB7 Bio {assignmentId=a1} "
                  "@2025-03-11 17:00",
                  "@0 notifications.removePending", "@0 notifications.removePending",
                  "@0 notifications.add exam-conf-e1-t1 [EXAM_CONF] How well do you know Cells? (Bio) / Optional. "
                  "Shaky gets another pass before the exam. {examId=e1,topicId=t1}"}));

    morvane::spawn(centre.respond({"markDone", "due-a1", {"Essay", "", "", true, "DUE", {{"assignmentId", "a1"}}}}));
    loop.runUntilIdle();
    EXPECT_EQ(log.take(), std::vector<std::string>{"@0 web.evaluate setCompleted(\"a1\", true)"});
}

}  // namespace
}  // namespace talvor
