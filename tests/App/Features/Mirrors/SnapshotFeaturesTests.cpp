/*
 * Runs the widget features together with a web host on a fake view, from a snapshot the page posts
 * to the feed file and the reloads that follow. A message goes through the page's bridge to the
 * features listed as its consumers; what they do shows up in the widget folder and in the call
 * log. Time is the loop's virtual time, so delays are stepped through with advance, and the log
 * stamps its lines with it in milliseconds. One test follows a widget's tick to the page and back,
 * the other a burst of snapshots posted before the loop gets to run.
 */
#include "App/Features/Mirrors/SnapshotFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"
#include "tests/support/services/RecordingWidgetCenter.h"

namespace talvor {
namespace {

using testsupport::isoUTC;

// In seconds since 1970: 09:46:40 UTC on 10 March 2025. A due time 600 seconds later is still on
// the same day even at UTC+14, where it is 23:56:40, so "today" holds in whatever zone the process
// has.
constexpr double kStart = 1741600000;

// The program's widget features around a web host on a fake view: the page posts its items,
// a widget's tick waits in the folder.
struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeProcesses processes{log};
    testsupport::LoopClock clock{loop, kStart};
    testsupport::TemporaryFolder folder;
    std::filesystem::path support = folder.path() / "Talvor Planner";
    // Null until the fake host has made its view. It is declared before web, whose setup is handed
    // this pointer to fill; declared after it, the initializer here could wipe what was set.
    testsupport::FakeWebView* view = nullptr;
    std::vector<std::string> programLog;
    HeadlessCalendarStore calendarStore;
    testsupport::RecordingWidgetCenter widgets{log};
    // Is handed web before web is constructed, so the constructor can keep the reference but not
    // use it. The order cannot be turned round, as dependencies() takes the addresses of members
    // of features while web is being built. It also lets web, which holds those addresses, be
    // destroyed first.
    SnapshotFeatures features{{web, defaults, processes, clock, calendarStore, widgets, support,
                               testsupport::processZone(), "/opt/talvor-shortcuts",
                               [this](const std::string& line) { programLog.push_back(line); }}};
    WebController web{dependencies()};

    WebController::Dependencies dependencies() {
        PageBridge::Features bridged;
        bridged.consumers = {&features.appleSync, &features.sessionShortcuts, &features.widgetFeed,
                             &features.tickInbox};
        return testsupport::fakeWebHost(defaults, log, view, std::move(bridged));
    }

    // The snapshot travels as JSON text inside the message, as a string under "data". On return
    // the loop is idle, but timers set for later have not fired; those need advance.
    void post(const std::string& data) {
        auto message = morvane::JSONValue(morvane::JSONObject{{"type", "snapshot"}, {"data", data}});
        morvane::spawn(web.bridge().handle(std::move(message)));
        loop.runUntilIdle();
    }
};

TEST(SnapshotFeatures, AWidgetsTickReachesThePageAndBecomesADoneNote) {
    Fixture f;
    const WidgetTicks ticks(f.support);
    ticks.prepare();
    // The note's time counts from kReferenceDate, not from 1970, hence the subtraction.
    std::ofstream(ticks.folder() / "tick-aTE") << WidgetTicks::Note{"Lab", kStart - WidgetTicks::kReferenceDate}.json();
    morvane::spawn(f.web.start());
    f.loop.runUntilIdle();
    f.view->loadEvent(WebView::LoadEvent::finished);
    f.features.prepareTicks();
    // The inbox is processed before the page has posted any items, so the tick has to wait until
    // the snapshot below brings "Lab".
    f.features.tickInbox.process();
    f.loop.advance(std::chrono::seconds(1));

    // One item is due in a minute and the other in three days, so one lands in today and the other
    // in upcoming.
    const std::string items = R"([{"id":"i1","title":"Lab","dueDate":")" + isoUTC(kStart + 60) +
                              R"(","classId":"c"},{"id":"i2","title":"Essay","dueDate":")" +
                              isoUTC(kStart + 3 * 86400) + R"(","classId":"c"}])";
    f.post(
        R"({"signedIn":true,"locked":false,"account":"u1","classes":[{"id":"c","name":"Chemistry","color":"#10B981"}],
      "dueToday":1,"next":[],"focusMins":0,"items":)" +
        items + R"(,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
      "sessionTitle":"","kind":"focus"}})");
    // Ten seconds cover both delayed steps checked below, the completion at 1200 ms and the reload
    // at 6200 ms.
    f.loop.advance(std::chrono::seconds(10));

    const auto feed = WidgetData::load(f.support);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->today.size(), 1u);
    // The fake page posts no new snapshot after the completion, so i1 still stands in the feed.
    EXPECT_EQ(feed->today[0].id, "i1");
    ASSERT_EQ(feed->upcoming.size(), 1u);
    EXPECT_EQ(feed->upcoming[0].id, "i2");
    struct stat status {};
    ASSERT_EQ(::stat(WidgetData::file(f.support).c_str(), &status), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::vector<std::string> completions, reloads;
    // Taking the lines empties the log, so both lists are filled in one pass.
    for (const std::string& line : f.log.take()) {
        if (line.find("setCompleted") != std::string::npos) completions.push_back(line);
        if (line.find("widgets.") != std::string::npos) reloads.push_back(line);
    }
    // The snapshot was posted at 1000 ms, so the completion reaches the page 200 ms later, and
    // once.
    EXPECT_EQ(completions, std::vector<std::string>{R"(@1200 web.evaluate setCompleted("i1", true))"});
    // 5000 ms after the completion. Other reloads of the kind may stand in the log too, so the
    // test looks for this line and does not compare the whole list.
    EXPECT_NE(std::find(reloads.begin(), reloads.end(), "@6200 widgets.reloadTimelines DueToday"), reloads.end())
        << ::testing::PrintToString(reloads);
    EXPECT_FALSE(std::filesystem::exists(ticks.folder() / "tick-aTE"));
    EXPECT_TRUE(std::filesystem::exists(ticks.folder() / "done-aTE"));
    // The program's own log has no line per reload.
    for (const std::string& line : f.programLog) EXPECT_EQ(line.find("reloaded"), std::string::npos) << line;
}

// A burst of 100 snapshots builds one feed from the newest: the completion and the timer's
// ticks within it are all in it, written once and reloaded once a kind.
TEST(SnapshotFeatures, ABurstOfSnapshotsReachesTheFeedOnceWithEveryChange) {
    Fixture f;
    const auto snapshot = [](bool labDone, int secs) {
        std::string items =
            R"([{"id":"i2","title":"Essay","dueDate":")" + isoUTC(kStart + 600) + R"(","classId":"c"}])";
        // Goes in right after the opening bracket and brings its own comma, so the list is valid
        // JSON with one item or two.
        if (!labDone)
            items.insert(1, R"({"id":"i1","title":"Lab","dueDate":")" + isoUTC(kStart + 60) + R"(","classId":"c"},)");
        return R"({"signedIn":true,"locked":false,"account":"u1","classes":[{"id":"c","name":"Chemistry",
          "color":"#10B981"}],"dueToday":2,"next":[],"focusMins":0,"items":)" +
               items + R"(,"timer":{"state":"paused","running":false,"secs":)" + std::to_string(secs) +
               R"(,"total":1500,"endAt":0,"classId":"c","sessionTitle":"","kind":"focus"}})";
    };
    f.post(snapshot(false, 1500));
    std::vector<std::string> told;
    const auto reloads = [&](std::string_view kind) {
        // Lines already taken are kept in told, so each count runs from the start of the test: 1
        // after the first snapshot, 2 after the burst.
        for (std::string& line : f.log.take()) told.push_back(std::move(line));
        // The spaces around the kind make it match as a whole word; otherwise "StudyTimer" would
        // also be found in a longer name that begins with it.
        return std::ranges::count_if(told, [&](const std::string& line) {
            // One reload may name several kinds: "widgets.reloadTimelines DueToday Schedule".
            return line.find(" widgets.reloadTimelines ") != std::string::npos &&
                   (line + " ").find(" " + std::string(kind) + " ") != std::string::npos;
        });
    };
    ASSERT_EQ(reloads("DueToday"), 1);
    ASSERT_EQ(reloads("StudyTimer"), 1);

    for (int n = 1; n <= 100; ++n) {
        auto message =
            morvane::JSONValue(morvane::JSONObject{{"type", "snapshot"}, {"data", snapshot(n >= 40, 1500 - n)}});
        // Spawned without running the loop, unlike post(), so all 100 messages are waiting when
        // runUntilIdle starts.
        morvane::spawn(f.web.bridge().handle(std::move(message)));
    }
    f.loop.runUntilIdle();

    const auto feed = WidgetData::load(f.support);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->today.size(), 1u);
    EXPECT_EQ(feed->today[0].id, "i2");
    ASSERT_TRUE(feed->timer);
    // The last message has n = 100, so 1500 - 100 = 1400 seconds. Lab is gone from n = 40 on,
    // which leaves i2 alone in today.
    EXPECT_EQ(feed->timer->secsLeft, 1400);
    EXPECT_EQ(reloads("DueToday"), 2);
    EXPECT_EQ(reloads("Schedule"), 2);
    EXPECT_EQ(reloads("StudyTimer"), 2);
}

}  // namespace
}  // namespace talvor
