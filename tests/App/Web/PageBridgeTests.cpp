#include "App/Web/PageBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Clock.h"
#include "Platform/RelayedMessage.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"
#include "tests/support/services/RecordingConsumers.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using testsupport::CallLog;

// Ends after `delay` with the scripted result.
class FakeGoogleSignIn final : public GoogleSignIn {
public:
    FakeGoogleSignIn(CallLog& log, morvane::MainLoop::Duration delay, Result result)
        : log_(log), delay_(delay), result_(std::move(result)) {}
    morvane::Task<Result> signIn() override {
        log_.add("google.signIn");
        co_await morvane::sleep(delay_);
        co_return result_;
    }
    void bringForward() override { log_.add("google.bringForward"); }

private:
    CallLog& log_;
    morvane::MainLoop::Duration delay_;
    Result result_;
};

const char* const kSnapshot = R"j({"signedIn":true,"locked":false,"classes":[],"dueToday":3,"next":[],
  "focusMins":0,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
  "sessionTitle":"","kind":"focus"}})j";

std::string snapshotMessage(const std::string& data) {
    return JSONValue(morvane::JSONObject{{"type", "snapshot"}, {"data", data}}).description();
}

struct BridgeFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::RecordingConsumers consumers{log};
    Observed<Chrome> chrome;
    Observed<std::optional<PlannerSnapshot>> snapshot;
    std::deque<std::shared_ptr<GoogleSignIn>> signIns;
    PageBridge bridge{defaults, chrome, snapshot, testsupport::withZone(features())};

    BridgeFixture() {
        chrome.observe([this] { log.add("chrome changed"); });
        snapshot.observe([this] { log.add("snapshot changed"); });
    }

    PageBridge::Features features() {
        PageBridge::Features f;
        f.consumers = consumers.list();
        f.studyFocus = consumers.studyFocus.get();
        f.setWakeLock = [this](bool on) { log.add(std::string("setWakeLock ") + (on ? "true" : "false")); };
        f.examAsk = [this](PageBridge::ExamAsk ask, bool on) -> morvane::Task<void> {
            log.add("ExamConfidence.ask " + ask.examId + "/" + ask.topicId + " " + (on ? "on" : "off"));
            co_return;
        };
        f.macSettings = [this](morvane::JSONObject message) -> morvane::Task<WebView::Result> {
            log.add("MacSettingsBridge.handle " + JSONValue(std::move(message)).description());
            co_return WebView::Result{JSONValue(morvane::JSONObject{{"ok", true}}), std::nullopt};
        };
        // A play takes the players longer than a pause.
        f.music = [this](PageBridge::MusicRequest request) -> morvane::Task<std::string> {
            log.add("StudyMusic.run " + request.app + "/" + request.action);
            co_await morvane::sleep(morvane::MainLoop::Duration(request.action == "play" ? 300 : 10));
            co_return request.app == "spotify" ? "ok" : "error";
        };
        f.makeGoogleSignIn = [this] {
            auto next = signIns.front();
            signIns.pop_front();
            return next;
        };
        return f;
    }

    // The reply as "value <json>" or "error <text>", a second of the loop later.
    std::string send(const std::string& json) {
        std::optional<WebView::Result> result;
        auto run = [](PageBridge& bridge, JSONValue message,
                      std::optional<WebView::Result>& out) -> morvane::Task<void> {
            out = co_await bridge.handle(std::move(message));
        };
        morvane::spawn(run(bridge, morvane::JSONParser::parse(json), result));
        loop.advance(morvane::MainLoop::Duration(1000));
        if (!result) return "no reply";
        if (result->error) return "error " + *result->error;
        return "value " + (result->value ? result->value->description() : "undefined");
    }
};

std::vector<std::string> withoutTimes(std::vector<std::string> lines) {
    for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
    return lines;
}

// The log of one telling: the snapshot, then every consumer in order with `what` it was told.
std::vector<std::string> toldEveryone(const std::string& what) {
    std::vector<std::string> lines{"snapshot changed"};
    for (const char* consumer :
         {"DueNotifications.update", "AppleSync.snapshot+syncSoon", "SessionShortcuts.update", "SpotlightIndex.update",
          "WidgetFeed.update", "ClassReminders.update", "SessionReminders.update", "GoalShortcuts.update",
          "DockFeatures.snapshot+applyBadge", "FloatingTimer.update", "DistractionShield.update",
          "WidgetTickInbox.process", "StudyFocus.update"})
        lines.push_back(std::string(consumer) + " " + what);
    return lines;
}

TEST(PageBridge, MessagesRepliesChromeAndConsumers) {
    BridgeFixture f;
    const auto told = toldEveryone;

    struct Case {
        std::string message;
        std::string reply;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"[1,2]", "error Bad message", {}},
        {R"j({"type":5})j", "error Bad message", {}},
        {R"j({"data":"x"})j", "error Bad message", {}},
        {R"j({"type":"Chrome"})j", "error Unknown message Chrome", {}},
        {R"j({"type":"nope","x":1})j", "error Unknown message nope", {}},
        // A long type is quoted by its first 64 bytes, never splitting a character.
        {JSONValue(morvane::JSONObject{{"type", std::string(63, 'a') + "\u00e9" + std::string(100000, 'b')}})
             .description(),
         "error Unknown message " + std::string(63, 'a') + "\u2026",
         {}},
        {JSONValue(morvane::JSONObject{{"type", std::string(64, 'c')}}).description(),
         "error Unknown message " + std::string(64, 'c'),
         {}},
        // A bare chrome message resets dark and theme to their defaults: nothing changed.
        {R"j({"type":"chrome"})j", "value true", {}},
        {R"j({"type":"chrome","sidebarBg":"rgb(15, 23, 42)","dark":true})j", "value true", {"chrome changed"}},
        {R"j({"type":"chrome","sidebarBg":"rgb(15, 23, 42)","dark":true})j", "value true", {}},
        {R"j({"type":"chrome","mainBg":"rgba(15,23,42,0.5)","dark":true,"sidebarWidth":"300"})j",
         "value true",
         {"chrome changed"}},
        // rgb(1, 2), hex and capitals leave the colours alone; theme changes.
        {R"j({"type":"chrome","sidebarBg":"rgb(1, 2)","sidebarBorder":"#0f172a","mainBg":"RGB(1,2,3)",
            "dark":true,"theme":"dark"})j",
         "value true",
         {"chrome changed"}},
        {R"j({"type":"chrome","sidebarBorder":"rgb(-5, 50%, 1.2.3, 7)","dark":true,"theme":"dark"})j",
         "value true",
         {"chrome changed"}},
        {snapshotMessage(kSnapshot), "value true", told("3")},
        {snapshotMessage(kSnapshot), "value true", {}},
        {R"j({"type":"snapshot"})j", "value true", {}},
        {snapshotMessage(R"j({"signedIn":true})j"), "value true", told("none")},
        {snapshotMessage("null"), "value true", {}},
        // Another text of the same snapshot changes nothing; a text seen before is read again.
        {snapshotMessage(kSnapshot), "value true", told("3")},
        {snapshotMessage(std::string(kSnapshot) + " "), "value true", {}},
        {snapshotMessage(kSnapshot), "value true", {}},
        {snapshotMessage(R"j({"signedIn":true})j"), "value true", told("none")},
        {R"j({"type":"examAsk","examId":"e1","topicId":""})j", "value false", {}},
        {R"j({"type":"examAsk","examId":"e1","topicId":"t1"})j", "value true", {"ExamConfidence.ask e1/t1 on"}},
        {R"j({"type":"wakeLock","on":1})j", "value true", {"setWakeLock false"}},
        {R"j({"type":"wakeLock","on":true})j", "value true", {"setWakeLock true"}},
        {R"j({"type":"music","app":"spotify","action":"play"})j", "value \"ok\"", {"StudyMusic.run spotify/play"}},
        {R"j({"type":"music"})j", "value \"error\"", {"StudyMusic.run /"}},
        {R"j({"type":"notify","title":"x"})j", "value true", {}},
        {R"j({"type":"macSettings","key":"k"})j",
         "value {\"ok\":true}",
         {R"j(MacSettingsBridge.handle {"type":"macSettings","key":"k"})j"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(f.send(c.message), c.reply);
        EXPECT_EQ(withoutTimes(f.log.take()), c.log);
    }
    const Chrome& chrome = f.chrome.get();
    EXPECT_EQ(chrome.sidebarWidth, 252);
    EXPECT_EQ(chrome.sidebarBg, (Color{15.0 / 255, 23.0 / 255, 42.0 / 255, 1}));
    EXPECT_EQ(chrome.mainBg, (Color{15.0 / 255, 23.0 / 255, 42.0 / 255, 0.5}));
    EXPECT_EQ(chrome.sidebarBorder, (Color{5.0 / 255, 50.0 / 255, 7.0 / 255, 1}));
    EXPECT_TRUE(chrome.dark);
    EXPECT_EQ(chrome.theme, "dark");

    // While the site is overridden only the Focus mode hears of a new snapshot, and exam
    // questions are not asked.
    f.defaults.values.insert_or_assign("plannerURL", std::string(""));
    EXPECT_EQ(f.send(snapshotMessage(kSnapshot)), "value true");
    EXPECT_EQ(f.send(R"j({"type":"examAsk","examId":"e1","topicId":"t1"})j"), "value true");
    EXPECT_EQ(withoutTimes(f.log.take()), (std::vector<std::string>{"snapshot changed", "StudyFocus.update 3"}));
}

// The players get the page's music in the order the page sent it, whichever answer is ready
// first: a pause sent after a play never lands before it.
TEST(PageBridge, MusicReachesThePlayersInTheOrderThePageSentIt) {
    BridgeFixture f;
    std::vector<std::string> replies;
    auto send = [](PageBridge& bridge, std::string json, std::vector<std::string>& into) -> morvane::Task<void> {
        const WebView::Result result = co_await bridge.handle(morvane::JSONParser::parse(json));
        into.push_back(json.substr(json.find("action")) + " " + result.value->description());
    };
    morvane::spawn(send(f.bridge, R"j({"type":"music","app":"spotify","action":"play"})j", replies));
    morvane::spawn(send(f.bridge, R"j({"type":"music","app":"spotify","action":"pause"})j", replies));
    f.loop.advance(morvane::MainLoop::Duration(1000));
    EXPECT_EQ(withoutTimes(f.log.take()),
              (std::vector<std::string>{"StudyMusic.run spotify/play", "StudyMusic.run spotify/pause"}));
    EXPECT_EQ(replies, (std::vector<std::string>{R"(action":"pause"} "ok")", R"(action":"play"} "ok")"}));
}

// A type of 1,024 characters or more crosses apart from the rest of its message, as the page's
// longest text does: it is still the message's type, unknown and quoted as a short one is.
TEST(PageBridge, ATypeThatCrossesApartIsStillTheMessagesType) {
    BridgeFixture f;
    const auto send = [&f](const std::string& relayed) {
        std::optional<WebView::Result> result;
        auto run = [](PageBridge& bridge, WebView::Message message,
                      std::optional<WebView::Result>& out) -> morvane::Task<void> {
            WebView::Reply replied = bridge.reply(std::move(message));
            if (WebView::Result* now = std::get_if<WebView::Result>(&replied))
                out = std::move(*now);
            else
                out = co_await std::get<morvane::Task<WebView::Result>>(std::move(replied));
        };
        morvane::spawn(run(f.bridge, relayedMessage(relayed), result));
        f.loop.advance(morvane::MainLoop::Duration(1000));
        return result && result->error ? *result->error : std::string("no error");
    };
    const std::string quoted = "Unknown message " + std::string(64, 'q') + "\u2026";
    EXPECT_EQ(send("{\"type\":0}\n\"type\"\n" + std::string(1024, 'q')), quoted);
    EXPECT_EQ(send("{\"type\":0,\"on\":true}\n\"type\"\n" + std::string(100000, 'q')), quoted);
    // One that names a known type is that type, however it crossed.
    EXPECT_EQ(send("{\"type\":0,\"on\":true}\n\"type\"\nwakeLock"), "no error");
    EXPECT_EQ(withoutTimes(f.log.take()), std::vector<std::string>{"setWakeLock true"});
}

// A snapshot, changed or not, a chrome and a wake lock message are answered in the turn that
// brought them; the rest once their task ends. The same snapshot text again is compared and
// nothing more: no read, nobody told, the held snapshot left as it was, a telling under way
// neither hurried nor put off.
TEST(PageBridge, AnUnchangedSnapshotIsAnsweredAtOnceAndDoesNothingBeyondItsComparison) {
    BridgeFixture f;
    const auto atOnce = [&f](const std::string& json) {
        WebView::Reply reply = f.bridge.reply(WebView::Message(morvane::JSONParser::parse(json)));
        const WebView::Result* now = std::get_if<WebView::Result>(&reply);
        if (!now) return std::string("later");
        return now->error ? "error " + *now->error : "value " + now->value->description();
    };
    const struct {
        std::string message, reply;
    } cases[] = {
        {snapshotMessage(kSnapshot), "value true"},
        {snapshotMessage(kSnapshot), "value true"},
        {R"j({"type":"chrome","dark":true})j", "value true"},
        {R"j({"type":"wakeLock","on":true})j", "value true"},
        {"[1]", "error Bad message"},
        {R"j({"type":"notify","title":"x"})j", "later"},
        {R"j({"type":"nope"})j", "later"},
    };
    for (const auto& c : cases) EXPECT_EQ(atOnce(c.message), c.reply) << c.message;
    f.loop.advance(morvane::MainLoop::Duration(1000));
    f.log.take();

    const PlannerSnapshot* held = &*f.snapshot.get();
    for (int n = 0; n < 1000; ++n) EXPECT_EQ(atOnce(snapshotMessage(kSnapshot)), "value true");
    f.loop.advance(morvane::MainLoop::Duration(1000));
    EXPECT_EQ(f.log.take(), std::vector<std::string>{});
    EXPECT_EQ(&*f.snapshot.get(), held);

    // Between a change and its telling, the same text again changes nothing of it.
    std::string changed = kSnapshot;
    changed.replace(changed.find("\"dueToday\":3"), 12, "\"dueToday\":4");
    EXPECT_EQ(atOnce(snapshotMessage(changed)), "value true");
    for (int n = 0; n < 10; ++n) EXPECT_EQ(atOnce(snapshotMessage(changed)), "value true");
    f.loop.advance(morvane::MainLoop::Duration(1000));
    EXPECT_EQ(withoutTimes(f.log.take()), toldEveryone("4"));
}

// A burst of snapshots is answered before anyone is told, and then everyone is told once, in
// order, with the newest; a burst that ends where it began tells nobody.
TEST(PageBridge, ABurstOfSnapshotsIsAnsweredFirstAndToldOnceWithTheNewest) {
    BridgeFixture f;
    const auto withDueToday = [](int count) {
        std::string data = kSnapshot;
        data.replace(data.find("\"dueToday\":3"), 12, "\"dueToday\":" + std::to_string(count));
        return snapshotMessage(data);
    };
    auto post = [](PageBridge& bridge, JSONValue message, CallLog& log, int n) -> morvane::Task<void> {
        WebView::Result result = co_await bridge.handle(std::move(message));
        log.add("reply " + std::to_string(n) + " " + (result.value ? result.value->description() : "none"));
    };
    for (int n = 1; n <= 100; ++n)
        morvane::spawn(post(f.bridge, morvane::JSONParser::parse(withDueToday(n)), f.log, n));
    f.loop.runUntilIdle();

    std::vector<std::string> expected;
    for (int n = 1; n <= 100; ++n) expected.push_back("reply " + std::to_string(n) + " true");
    for (std::string& line : toldEveryone("100")) expected.push_back(std::move(line));
    EXPECT_EQ(withoutTimes(f.log.take()), expected);
    EXPECT_EQ(f.snapshot.get()->dueToday, 100);

    for (int n : {7, 100}) morvane::spawn(post(f.bridge, morvane::JSONParser::parse(withDueToday(n)), f.log, n));
    f.loop.runUntilIdle();
    EXPECT_EQ(withoutTimes(f.log.take()), (std::vector<std::string>{"reply 7 true", "reply 100 true"}));
}

// A message that needs the snapshot at once reads the newest text itself; the read of an older
// text, still under way on its worker, then changes nothing, and the telling is of the newest.
TEST(PageBridge, AMessageThatNeedsTheSnapshotReadsTheNewestAndAnOlderReadChangesNothing) {
    // A short text is read on a later turn, a long one (here padded with white space) on a thread
    // once the page pauses: the message needs them before either.
    for (const std::size_t padding : {std::size_t(0), std::size_t(100 * 1024)}) {
        SCOPED_TRACE(padding);
        BridgeFixture f;
        auto post = [](PageBridge& bridge, std::string message, CallLog& log, std::string name) -> morvane::Task<void> {
            WebView::Result result = co_await bridge.handle(morvane::JSONParser::parse(message));
            log.add("reply " + name + " " + (result.value ? result.value->description() : "none"));
        };
        const std::string first = kSnapshot + std::string(padding, ' ');
        std::string second = first;
        second.replace(second.find("\"dueToday\":3"), 12, "\"dueToday\":4");
        morvane::spawn(post(f.bridge, snapshotMessage(first), f.log, "3"));
        morvane::spawn(post(f.bridge, snapshotMessage(second), f.log, "4"));
        morvane::spawn(post(f.bridge, R"j({"type":"examAsk","examId":"e1","topicId":"t1"})j", f.log, "ask"));
        f.loop.runUntilIdle();

        std::vector<std::string> expected{"reply 3 true", "reply 4 true", "ExamConfidence.ask e1/t1 on",
                                          "reply ask true"};
        for (std::string& line : toldEveryone("4")) expected.push_back(std::move(line));
        EXPECT_EQ(withoutTimes(f.log.take()), expected);
        EXPECT_EQ(f.snapshot.get()->dueToday, 4);
    }
}

// The facts a view asks for while the readers are told are the consumers' own: one reading of
// the snapshot held, in the program's zone, `next` included.
TEST(PageBridge, ViewsAndConsumersShareOneReadingOfTheHeldSnapshot) {
    struct Keeper final : SnapshotConsumer {
        std::optional<SnapshotFacts> told;
        void update(const SnapshotFacts& facts) override { told = facts; }
    } keeper;
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    Observed<Chrome> chrome;
    Observed<std::optional<PlannerSnapshot>> snapshot;
    PageBridge::Features features;
    features.consumers = {&keeper};
    features.zone = testsupport::zone("Asia/Tokyo");
    PageBridge bridge(defaults, chrome, snapshot, std::move(features));
    EXPECT_FALSE(bridge.facts().snapshot());
    const PlannerSnapshot* drawn = nullptr;
    snapshot.observe([&] { drawn = &*bridge.facts().snapshot(); });

    for (const int dueToday : {3, 4}) {
        std::string data = kSnapshot;
        data.replace(data.find("\"dueToday\":3"), 12, "\"dueToday\":" + std::to_string(dueToday));
        data.replace(data.find("\"next\":[]"), 9,
                     R"j("next":[{"id":"a","title":"A","dueDate":"2024-03-14T08:00","classId":""}])j");
        morvane::spawn(bridge.handle(morvane::JSONParser::parse(snapshotMessage(data))));
        loop.runUntilIdle();
        ASSERT_TRUE(keeper.told && drawn);
        EXPECT_EQ(&*keeper.told->snapshot(), drawn);
        EXPECT_EQ(&*bridge.facts().snapshot(), drawn);
        EXPECT_EQ(drawn->dueToday, dueToday);
        ASSERT_TRUE(bridge.facts().nextDue(0));
        EXPECT_EQ(since1970::seconds(bridge.facts().nextDue(0)->at), 1'710'370'800);  // 23:00 UTC the day before
    }
}

// After a telling that took 20 ms, in the consumer itself or in a task it started, snapshots that
// come within the next 380 ms are answered at once and told together, with the newest, once that
// rest is over. Long texts are not even read before then: the held snapshot stays the one told.
TEST(PageBridge, SnapshotsThatKeepComingWaitOutTheRestAfterALongTelling) {
    using namespace std::chrono_literals;
    for (const auto& [inATask, padding] : {std::pair{false, std::size_t(0)}, std::pair{true, std::size_t(0)},
                                           std::pair{false, std::size_t(100 * 1024)}}) {
        SCOPED_TRACE(inATask ? "slow in a task it started" : "slow in the consumer");
        SCOPED_TRACE(padding);
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        CallLog log{loop};
        testsupport::FakeDefaults defaults{log};
        Observed<Chrome> chrome;
        Observed<std::optional<PlannerSnapshot>> snapshot;
        // What the tellings took, on the pacing's clock.
        morvane::MainLoop::Duration spent{0};
        struct SlowConsumer final : SnapshotConsumer {
            SlowConsumer(bool inATask, morvane::MainLoop::Duration& spent) : inATask(inATask), spent(spent) {}
            static morvane::Task<void> slow(morvane::MainLoop::Duration& spent) {
                spent += 20ms;
                co_return;
            }
            void update(const SnapshotFacts& facts) override {
                const std::optional<PlannerSnapshot>& newest = facts.snapshot();
                told.push_back(newest ? newest->dueToday : -1);
                toldAt = morvane::MainLoop::current().now();
                if (inATask) {
                    morvane::spawn(slow(spent));
                } else {
                    spent += 20ms;
                }
            }
            bool inATask;
            morvane::MainLoop::Duration& spent;
            std::vector<std::int64_t> told;
            morvane::MainLoop::Duration toldAt{0};
        } consumer{inATask, spent};
        PageBridge::Features features;
        features.consumers = {&consumer};
        features.pacingClock = [&] { return loop.now() + spent; };
        PageBridge bridge{defaults, chrome, snapshot, testsupport::withZone(std::move(features))};
        int replies = 0;
        auto post = [&](int dueToday) {
            std::string data = kSnapshot + std::string(padding, ' ');
            data.replace(data.find("\"dueToday\":3"), 12, "\"dueToday\":" + std::to_string(dueToday));
            auto send = [](PageBridge& to, JSONValue message, int& count) -> morvane::Task<void> {
                const WebView::Result result = co_await to.handle(std::move(message));
                if (result.value) ++count;
            };
            morvane::spawn(send(bridge, morvane::JSONParser::parse(snapshotMessage(data)), replies));
            loop.runUntilIdle();
        };

        post(1);
        EXPECT_EQ(replies, 1);
        loop.advance(SnapshotPacing::kQuiet);
        EXPECT_EQ(consumer.told, std::vector<std::int64_t>{1});
        const morvane::MainLoop::Duration rested = consumer.toldAt + 380ms;
        for (int n = 2; n <= 5; ++n) {
            post(n);
            loop.advance(10ms);
        }
        EXPECT_EQ(replies, 5);
        EXPECT_EQ(consumer.told, std::vector<std::int64_t>{1});
        EXPECT_EQ(snapshot.get()->dueToday, padding > 0 ? 1 : 5);
        loop.advance(rested - loop.now() - 1ms);
        EXPECT_EQ(consumer.told, std::vector<std::int64_t>{1});
        EXPECT_EQ(snapshot.get()->dueToday, padding > 0 ? 1 : 5);
        loop.advance(1ms);
        EXPECT_EQ(consumer.told, (std::vector<std::int64_t>{1, 5}));
        EXPECT_EQ(snapshot.get()->dueToday, 5);
    }
}

TEST(PageBridge, GoogleSignInRepliesTheIdTokenOnly) {
    BridgeFixture f;
    using Tokens = GoogleSignIn::Tokens;
    using Failure = GoogleSignIn::Failure;
    const auto ms = [](int n) { return morvane::MainLoop::Duration(n); };
    f.signIns = {std::make_shared<FakeGoogleSignIn>(f.log, ms(10), Tokens{"id-token", "access-token"}),
                 std::make_shared<FakeGoogleSignIn>(f.log, ms(10), Failure{true, "ignored"}),
                 std::make_shared<FakeGoogleSignIn>(f.log, ms(10), Failure{false, "The sign-in window closed."})};
    EXPECT_EQ(f.send(R"j({"type":"google"})j"), "value \"id-token\"");
    EXPECT_EQ(f.send(R"j({"type":"google"})j"), "error cancelled");
    EXPECT_EQ(f.send(R"j({"type":"google"})j"), "error The sign-in window closed.");
    EXPECT_EQ(f.bridge.google(), nullptr);

    f.log.take();

    // One at a time: a second ask while the first runs shows the first again and shares its
    // answer; the next ask after it starts anew.
    auto first = std::make_shared<FakeGoogleSignIn>(f.log, ms(100), Tokens{"one", ""});
    auto second = std::make_shared<FakeGoogleSignIn>(f.log, ms(100), Failure{true, ""});
    f.signIns = {first, second};
    std::optional<WebView::Result> a, b;
    auto ask = [](PageBridge& bridge, std::optional<WebView::Result>& out) -> morvane::Task<void> {
        out = co_await bridge.handle(morvane::JSONParser::parse(R"j({"type":"google"})j"));
    };
    morvane::spawn(ask(f.bridge, a));
    f.loop.advance(ms(50));
    morvane::spawn(ask(f.bridge, b));
    f.loop.advance(ms(10));
    EXPECT_EQ(f.bridge.google(), first);
    EXPECT_EQ(withoutTimes(f.log.take()), (std::vector<std::string>{"google.signIn", "google.bringForward"}));
    f.loop.advance(ms(100));
    for (const auto* answer : {&a, &b}) {
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->value, JSONValue("one"));
    }
    EXPECT_EQ(f.bridge.google(), nullptr);
    EXPECT_EQ(f.send(R"j({"type":"google"})j"), "error cancelled");
}

}  // namespace
}  // namespace talvor
