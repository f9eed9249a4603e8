#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Intents/IntentFeatures.h"
#include "App/Features/Search/DesktopSearch.h"
#include "App/Features/Search/SpotlightIndex.h"
#include "App/Web/WebController.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

// While the desktop floods the program with searches or actions, the page's own messages still
// get their turn: each is answered, and what it changes reaches the program's readers, before
// the flood's next call.
namespace talvor {
namespace {

// The processor time this thread has used: unlike the wall clock, it does not grow while a
// loaded machine keeps the thread waiting for a processor.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Duration = MainLoop::Duration;

struct RecordingActions final : AppActions {
    void add(const std::string& name, Parameter, std::function<void(Value value)> handler) override {
        handlers[name] = std::move(handler);
    }
    std::map<std::string, std::function<void(Value value)>> handlers;
};

// A snapshot of `count` assignments ("Essay 0", "Lab report 1", …), the first titled `first`.
JSONObject snapshotOf(int count, const std::string& first, int dueToday = 0) {
    JSONValue::Array items;
    for (int n = 0; n < count; ++n) {
        const std::string title = n == 0 ? first : (n % 2 ? "Lab report " : "Essay ") + std::to_string(n);
        items.push_back(JSONValue(JSONObject{{"id", "a" + std::to_string(n)},
                                             {"title", title},
                                             {"dueDate", "2025-10-" + std::to_string(10 + n % 18) + "T15:00:00"},
                                             {"classId", ""}}));
    }
    return testsupport::plannerSnapshot({}, {{"items", JSONValue(std::move(items))}, {"dueToday", dueToday}});
}

// The page, the search index it fills and the desktop's search over it, and the program's
// actions; the loop counts the flood's calls so far, and each page message's answer is stamped
// with that count and the virtual time.
struct World {
    struct Answered {
        std::size_t floodCalls = 0;
        std::int64_t at = -1;
        std::optional<JSONValue> value;
    };

    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::LoopClock clock{loop, 1760000000.0};
    MemorySearchIndex index;
    SpotlightIndex spotlight{{defaults, clock, index, testsupport::zone("America/New_York"), icu::Locale("en_US")}};
    std::vector<std::int64_t> notifiedAt;
    testsupport::FakeWebView* view = nullptr;
    WebController web{dependencies()};
    DesktopSearch search{{index, defaults, [] {}, [](const std::string&) {}, nullptr}};
    testsupport::FakeWindows windows{log};
    testsupport::FakeNotifications notifications{log};
    IntentFeatures intents{{web, windows, notifications,
                            UserCalendar{clock, testsupport::zone("America/New_York"), icu::Locale("en_US")},
                            []() -> morvane::Task<std::optional<NextSessionStart>> { co_return std::nullopt; },
                            [](const QuickAddPreview& preview) { return preview.title.value_or(""); }}};
    RecordingActions actions;
    std::size_t floodCalls = 0;

    World() {
        intents.offer(actions);
        morvane::spawn(web.start());
        loop.runUntilIdle();
        view->loadEvent(WebView::LoadEvent::finished);
        loop.runUntilIdle();
    }

    WebController::Dependencies dependencies() {
        PageBridge::Features features;
        features.consumers = {&spotlight};
        features.notify = [this](JSONObject message) { return notify(std::move(message)); };
        return testsupport::fakeWebHost(defaults, log, view, std::move(features));
    }
    morvane::Task<WebView::Result> notify(JSONObject) {
        notifiedAt.push_back(loop.now().count());
        co_return WebView::Result{JSONValue(true), std::nullopt};
    }

    // The page posts `message` through its bridge; `into` gets the answer once it comes.
    void pagePosts(JSONObject message, Answered& into) {
        auto send = [](World& world, JSONValue body, Answered& out) -> morvane::Task<void> {
            const WebView::Result result = co_await world.view->post("planner", std::move(body));
            out = {world.floodCalls, world.loop.now().count(), result.value};
        };
        morvane::spawn(send(*this, JSONValue(std::move(message)), into));
    }
    static JSONObject snapshotMessage(const JSONObject& snapshot) {
        return {{"type", "snapshot"}, {"data", JSONValue(snapshot).description()}};
    }
};

// A hundred searches a second over five thousand assignments: the page's snapshot and its call
// are answered on their own turn, the next search finds what the snapshot renamed, and the
// searches answer from the index all along, also while the page reloads and answers nothing.
TEST(PageTurn, TheDesktopsSearchFloodLeavesThePageItsTurn) {
    World w;
    World::Answered first;
    w.pagePosts(World::snapshotMessage(snapshotOf(5000, "Essay 0")), first);
    w.loop.advance(Duration(1000));
    ASSERT_EQ(w.index.items().size(), 5000u);
    const std::int64_t begun = w.loop.now().count();

    const std::vector<std::vector<std::string>> terms{{"essay"}, {"lab", "12"}, {"homework"}, {"report"}, {"zebra"}};
    std::vector<std::size_t> unanswered, zebraFound;
    std::chrono::nanoseconds searching{};
    w.loop.every(Duration(10), [&] {
        const std::size_t call = w.floodCalls++;
        const auto started = threadTime();
        const std::vector<std::string> found = w.search.results(terms[call % terms.size()]);
        searching += threadTime() - started;
        if (call % terms.size() == 4) {
            if (!found.empty()) zebraFound.push_back(call);
        } else if (found.empty()) {
            unanswered.push_back(call);
        }
    });
    World::Answered snapshot, notify;
    std::size_t postedAt = 0;
    w.loop.after(Duration(1005), [&] {
        postedAt = w.floodCalls;
        w.pagePosts(World::snapshotMessage(snapshotOf(5000, "Zebra quiz")), snapshot);
        w.pagePosts({{"type", "notify"}, {"title", "Break over"}}, notify);
    });
    // The page reloads and, from then on, answers nothing.
    w.loop.after(Duration(2005), [&] {
        w.view->callTime = Duration(3'600'000);
        w.view->loadEvent(WebView::LoadEvent::started);
    });
    w.loop.advance(Duration(3000));

    EXPECT_EQ(postedAt, 100u);
    EXPECT_EQ(snapshot.floodCalls, postedAt);
    EXPECT_EQ(snapshot.at, begun + 1005);
    EXPECT_EQ(snapshot.value, JSONValue(true));
    EXPECT_EQ(notify.floodCalls, postedAt);
    EXPECT_EQ(notify.value, JSONValue(true));
    EXPECT_EQ(w.notifiedAt, std::vector<std::int64_t>{begun + 1005});
    // The first "zebra" search after the post finds it: the call after 100 that is the fifth.
    ASSERT_FALSE(zebraFound.empty());
    EXPECT_EQ(zebraFound.front(), 104u);
    EXPECT_EQ(zebraFound.size(), (300u - 100u) / terms.size());
    EXPECT_EQ(w.floodCalls, 300u);
    EXPECT_EQ(unanswered, std::vector<std::size_t>{});
    // The index answers without folding every text anew: the loop keeps up, the flood's searches
    // taking less than the three seconds they came in.
    EXPECT_LT(searching, std::chrono::milliseconds(3000));
}

// Sixty actions a second while the page takes two seconds to answer each call: the page's snapshot and its
// call are answered at once, the snapshot's readers hear of it on the same instant, and the
// actions keep coming, at most kMaxWaiting of them calling the page at a time.
TEST(PageTurn, AFloodOfActionsLeavesThePageItsTurn) {
    World w;
    World::Answered first;
    w.pagePosts(World::snapshotMessage(snapshotOf(3, "Essay 0")), first);
    w.loop.advance(Duration(1000));
    const std::int64_t begun = w.loop.now().count();
    w.view->callTime = Duration(2000);
    std::vector<std::int64_t> toldDueToday;
    std::vector<std::size_t> toldAtCall;
    w.web.snapshot.observe([&] {
        toldDueToday.push_back(w.web.snapshot.get() ? w.web.snapshot.get()->dueToday : -1);
        toldAtCall.push_back(w.floodCalls);
    });
    w.log.take();

    const std::vector<std::pair<std::string, AppActions::Value>> flood{{"running-late", std::int64_t{15}},
                                                                       {"mark-done", std::string("a1")},
                                                                       {"whats-due-today", {}},
                                                                       {"start-study-session", {}}};
    w.loop.every(Duration(16), [&] {
        const auto& [name, value] = flood[w.floodCalls++ % flood.size()];
        w.actions.handlers.at(name)(value);
    });
    World::Answered snapshot, notify;
    std::size_t postedAt = 0;
    w.loop.after(Duration(1000), [&] {
        postedAt = w.floodCalls;
        w.pagePosts(World::snapshotMessage(snapshotOf(3, "Essay 0", 7)), snapshot);
        w.pagePosts({{"type", "notify"}, {"title", "Break over"}}, notify);
    });
    w.loop.advance(Duration(3000));

    EXPECT_EQ(postedAt, 62u);
    EXPECT_EQ(snapshot.floodCalls, postedAt);
    EXPECT_EQ(snapshot.at, begun + 1000);
    EXPECT_EQ(snapshot.value, JSONValue(true));
    EXPECT_EQ(notify.floodCalls, postedAt);
    EXPECT_EQ(notify.at, begun + 1000);
    EXPECT_EQ(w.notifiedAt, std::vector<std::int64_t>{begun + 1000});
    EXPECT_EQ(toldDueToday, std::vector<std::int64_t>{7});
    EXPECT_EQ(toldAtCall, std::vector<std::size_t>{postedAt});
    // The actions went on, and the page was never asked more than kMaxWaiting at once: each call
    // takes two seconds, so at most that many in any two seconds.
    EXPECT_EQ(w.floodCalls, 187u);
    std::vector<std::int64_t> calledAt;
    for (const std::string& line : w.log.take())
        if (line.find(" web.call ") != std::string::npos) calledAt.push_back(std::stoll(line.substr(1)));
    EXPECT_GE(calledAt.size(), 2 * IntentFeatures::kMaxWaiting);
    for (std::size_t first = 0; first < calledAt.size(); ++first) {
        std::size_t within = 0;
        for (std::size_t next = first; next < calledAt.size() && calledAt[next] < calledAt[first] + 2000; ++next)
            ++within;
        EXPECT_LE(within, IntentFeatures::kMaxWaiting) << "from " << calledAt[first] << " ms";
    }
}

}  // namespace
}  // namespace talvor
