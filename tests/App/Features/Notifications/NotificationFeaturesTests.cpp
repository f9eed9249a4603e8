/*
 * Runs the notification features together, wired to a web host as in the program, where the
 * neighbouring tests take one part at a time. Snapshots and questions are posted as page messages
 * through the bridge, which hands them to the planners; button presses enter at the fake
 * notification centre and come out as page, window or program calls. Everything lands in one
 * CallLog on a virtual clock, and the wall clock stands at 10:00 on 10 March 2025 in New York,
 * which fixes the expected reminder times.
 */
#include "App/Features/Notifications/NotificationFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;

// The notification features around a web host on a fake view whose page has loaded.
struct Fixture {
    // Has to come first: localInstant below reads 10:00 as a time in the default zone, so setting
    // the zone later would shift the clock and the expected times.
    testsupport::DefaultZone zone{"America/New_York"};
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeWebView* view = nullptr;
    const testsupport::SteppedClock clock{testsupport::localInstant(2025, 3, 10, 10, 0)};
    NotificationFeatures notifications{
        {centre, defaults, windows, [] { return false; }, clock, [this] { log.add("program.quit"); }}};
    // Built from notifications and passed to web, so it must stand between the two. The consumers
    // are pointers into notifications, which is destroyed after web.
    PageBridge::Features features = connected();
    WebController web{testsupport::fakeWebHost(defaults, log, view, features)};

    Fixture() {
        // The features are launched before the web host starts, so they are in place when the page
        // finishes loading.
        notifications.launch(web);
        morvane::spawn(web.start());
        loop.runUntilIdle();
        view->loadEvent(WebView::LoadEvent::finished);
    }
    PageBridge::Features connected() {
        PageBridge::Features out;
        notifications.connect(out);
        // The position in this list matters to the tests: the first entry is checked to be the due
        // planner.
        out.consumers = {&notifications.due, &notifications.classes, &notifications.sessions};
        return out;
    }
    WebView::Result post(JSONObject message) {
        WebView::Result reply;
        // The lambda captures nothing, because a coroutine's captures live in the lambda object
        // and not in its frame. The message is taken by value and so moves into the frame; into
        // refers to the local reply, so the handling has to finish before post() returns.
        auto posting = [](PageBridge& bridge, JSONObject m, WebView::Result& into) -> morvane::Task<void> {
            into = co_await bridge.handle(JSONValue(std::move(m)));
        };
        morvane::spawn(posting(web.bridge(), std::move(message), reply));
        loop.runUntilIdle();
        return reply;
    }
};

// A snapshot with the given items (id, title, due date) and notifications on or off.
std::string snapshotWith(const std::vector<std::array<std::string, 3>>& items, bool notificationsOn = true,
                         int focusMins = 0) {
    std::string list;
    // The texts go into the JSON as they are, so an id or title must not hold a quote or a
    // backslash. The comma is written before each item but the first.
    for (const auto& [id, title, due] : items)
        list += std::string(list.empty() ? "" : ",") + R"({"id":")" + id + R"(","title":")" + title +
                R"(","dueDate":")" + due + R"(","classId":"bio"})";
    // The class name "Bio" ends up in the body of the due notification, as in "Due tomorrow ·
    // Bio".
    return R"j({"signedIn":true,"locked":false,"classes":[{"id":"bio","name":"Bio","color":""}],
      "dueToday":0,"next":[],"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,
      "classId":"","sessionTitle":"","kind":"focus"},"focusMins":)j" +
           std::to_string(focusMins) + R"(,"notificationsOn":)" + std::string(notificationsOn ? "true" : "false") +
           R"(,"items":[)" + list + "]}";
}

// The page's snapshot and question reach the planners through the bridge, and a button comes
// back to the page.
TEST(NotificationFeatures, TheBridgeReachesThePlannersAndTheQuestion) {
    Fixture f;
    ASSERT_EQ(f.features.consumers.size(), 3u);
    EXPECT_EQ(f.features.consumers[0], &f.notifications.due);
    EXPECT_EQ(f.centre.categories.size(), 7u);
    auto& log = f.log;
    auto& loop = f.loop;
    auto& centre = f.centre;
    auto post = [&f](JSONObject message) { return f.post(std::move(message)); };

    // Due on 12 March at 23:59, so the reminder is expected at 17:00 on the day before, which is
    // still ahead of the fixture's clock.
    const std::string snapshot = snapshotWith({{"a1", "Essay", "2025-03-12T23:59"}});
    log.take();
    post({{"type", "snapshot"}, {"data", snapshot}});
    // post() runs the loop until it is idle, so the snapshot's scheduling is over before this
    // question is asked and its line comes last in the log.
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

    // The snapshot has already marked the page as signed in, so the call goes out at @0 without a
    // wait.
    morvane::spawn(centre.respond({"markDone", "due-a1", {"Essay", "", "", true, "DUE", {{"assignmentId", "a1"}}}}));
    loop.runUntilIdle();
    EXPECT_EQ(log.take(), std::vector<std::string>{"@0 web.evaluate setCompleted(\"a1\", true)"});
}

// A burst of 100 snapshots reschedules once, from the newest: the completion, the rename and
// the setting turned off and on again within it come to one schedule.
TEST(NotificationFeatures, ABurstOfSnapshotsReschedulesOnceFromTheNewest) {
    Fixture f;
    const std::array<std::string, 3> lab{"a1", "Lab", "2025-03-12T23:59"};
    // Schedules both assignments first, so the burst has something to remove and to replace.
    f.post({{"type", "snapshot"}, {"data", snapshotWith({lab, {"a2", "Essay", "2025-03-13T23:59"}})}});
    f.log.take();
    // The loop doesn't run between the messages, so they pile up as a burst. The lab is gone from
    // n = 30, notifications are off from 50 to 79, and the new title comes at 80. Passing n as
    // focusMins makes every snapshot differ from the one before.
    for (int n = 1; n <= 100; ++n) {
        std::vector<std::array<std::string, 3>> items;
        if (n < 30) items.push_back(lab);
        items.push_back({"a2", n < 80 ? "Essay" : "Essay draft", "2025-03-13T23:59"});
        const JSONObject message{{"type", "snapshot"}, {"data", snapshotWith(items, n < 50 || n >= 80, n)}};
        morvane::spawn(f.web.bridge().handle(JSONValue(message)));
    }
    f.loop.runUntilIdle();
    // The off phase leaves no trace, and there is one pending line where a first snapshot gives
    // three. due-a1 is removed for good; due-a2 is removed and added again under its new title.
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 notifications.pending", "@0 notifications.removePending due-a1 due-a2",
                                        "@0 notifications.add due-a2 [DUE] Essay draft / Due tomorrow \xC2\xB7 Bio "
                                        "{assignmentId=a2} @2025-03-12 17:00"}));
}

// Where no status item shows, the first close says once that the program keeps running; its
// buttons open the window again or quit.
TEST(NotificationFeatures, TheFirstCloseWithoutAStatusItemSaysTheProgramKeepsRunning) {
    Fixture f;
    f.log.take();
    const auto close = [&f](bool itemShown) {
        f.notifications.keepRunning.windowClosed(itemShown);
        f.loop.runUntilIdle();
        return f.log.take();
    };
    // The order of these closes matters. One with a status item showing must not use up the single
    // notice, so the second still gives it and the third stays silent.
    EXPECT_TRUE(close(true).empty());
    EXPECT_EQ(close(false), std::vector<std::string>{"@0 notifications.add keeps-running [RUNNING] Talvor Planner is "
                                                     "still running / It keeps running for your reminders and hot "
                                                     "keys. silent"});
    EXPECT_TRUE(close(false).empty());

    const auto running = std::find_if(f.centre.categories.begin(), f.centre.categories.end(),
                                      [](const Notifications::Category& c) { return c.identifier == "RUNNING"; });
    // Stops the test before running is dereferenced below if the category is missing.
    ASSERT_NE(running, f.centre.categories.end());
    // "Open" is the default action's, which the server lists first: no notice lists it again.
    EXPECT_EQ(running->actions, (std::vector<Notifications::Action>{{"quit", "Quit"}}));
    for (const Notifications::Category& category : f.centre.categories)
        for (const Notifications::Action& action : category.actions)
            EXPECT_NE(action.title, "Open") << category.identifier;
    const Notifications::Content shown{KeepRunningNotice::kTitle, "", KeepRunningNotice::kBody, false, "RUNNING", {}};
    struct Case {
        const char* action;
        const char* done;
    };
    // No snapshot has been posted, yet both answers come at @0: neither waits for a signed-in
    // page.
    for (const Case c : {Case{"default", "@0 windows.showMainWindow"}, Case{"quit", "@0 program.quit"}}) {
        SCOPED_TRACE(c.action);
        morvane::spawn(f.centre.respond({c.action, KeepRunningNotice::kIdentifier, shown}));
        f.loop.runUntilIdle();
        EXPECT_EQ(f.log.take(), std::vector<std::string>{c.done});
    }
}

}  // namespace
}  // namespace talvor
