/*
 * Drives a WebController on a virtual clock against a fake web view and compares what it does with
 * a log of timed lines such as "@0 web.load ...". HostFixture supplies the controller's
 * dependencies as lambdas that write to that log, and the tests play the page's part by sending
 * load events, posting messages and queuing answers to scripts. Most tests start the host, take
 * the log to drop the start's own lines, act, let the loop run and then compare the log and the
 * host's state. Time moves only when a test advances the loop, which is why waits of many seconds
 * can be checked to the millisecond. The last test hands the scripts collected from the log to
 * node, to see that they do on a page what the log suggests.
 */
#include "App/Web/WebController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::CallLog;
using Domain = WebView::LoadFailure::Domain;
using Event = WebView::LoadEvent;

// Together with a finished load, this signed-in, unlocked snapshot makes the page usable, which is
// more than ready. Two tests search it for the exact text "dueToday":0 and replace those 12
// characters, so the spelling without a space has to stay.
const char* const kSignedIn = R"j({"signedIn":true,"locked":false,"classes":[],"dueToday":0,"next":[],
  "focusMins":0,"timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
  "sessionTitle":"","kind":"focus"}})j";

// The host is declared last because its dependencies capture this fixture and refer to the members
// above it. They are thus built before the host and destroyed after it.
struct HostFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    // Null until the host builds its view, which happens during the start. The host then owns the
    // view and this is only a borrowed pointer, so a test must call started() before it uses it.
    testsupport::FakeWebView* view = nullptr;
    // The cookie that the next inhibit call returns. It goes up by one with each call, so an
    // uninhibit line in the log shows which lock was released.
    std::uint32_t nextCookie = 7;
    std::string site = "https://planner.test/";
    // Off by default, so that the exact log comparisons of the other tests hold no pageGone lines.
    // The feature reads it at each call, so a test can turn it on after the host is built.
    bool hearPageGone = false;
    WebController host{dependencies()};

    PageBridge::Features features() {
        PageBridge::Features features;
        features.pageGone = [this] {
            if (hearPageGone) log.add("pageGone");
        };
        return features;
    }
    WebController::Dependencies dependencies() {
        return WebController::Dependencies{
            .defaults = defaults,
            .makeView =
                [this](WebController::ViewSetup setup) {
                    // The creation line holds the application name and then each user script after
                    // " | ". The node test cuts the script out of the line at that separator.
                    std::string line = "web.create " + setup.applicationName;
                    for (const auto& script : setup.userScripts) line += " | " + script;
                    log.add(line);
                    auto made = std::make_unique<testsupport::FakeWebView>(log);
                    view = made.get();
                    return made;
                },
            .notificationStatus = [this]() -> morvane::Task<WebController::NotificationStatus> {
                // The status is answered without suspending, so a start needs no virtual time and
                // its lines are stamped with the time at which it began.
                log.add("notifications.status");
                co_return WebController::NotificationStatus::authorized;
            },
            .siteURL = [this] { return site; },
            .bridgeScript = std::nullopt,
            .inhibit =
                [this] {
                    // The line is written before the increment, so the first call logs "inhibit
                    // 7", returns 7 and leaves 8 for the next.
                    log.add("inhibit " + std::to_string(nextCookie));
                    return nextCookie++;
                },
            .uninhibit = [this](std::uint32_t cookie) { log.add("uninhibit " + std::to_string(cookie)); },
            .features = testsupport::withZone(features()),
            .loadTimeout = MainLoop::Duration(60'000),
            .openExternally = [this](const std::string& url) { log.add("open " + url); },
            .log = [this](const std::string& line) { log.add("log " + line); },
        };
    }

    // Leaves the view built and its first load under way, with no time passed. The page counts as
    // loading until the test sends a finished event.
    void started() {
        morvane::spawn(host.start());
        loop.runUntilIdle();
    }

    // Gives the state as one text so that a table can hold it, with the reason inside for offline,
    // as in "offline(not cached)". The empty text is reached only by a kind outside the three.
    std::string stateText() const {
        const LoadState& state = host.state.get();
        switch (state.kind) {
            case LoadState::Kind::ready:
                return "ready";
            case LoadState::Kind::loading:
                return "loading";
            case LoadState::Kind::offline:
                return "offline(" + state.reason + ")";
        }
        return "";
    }

    // Hands the message straight to the bridge, past the view and its check of the page's origin.
    // The view therefore doesn't see this snapshot, which the test of repeated texts relies on.
    // The loop then runs until idle so that the snapshot is in place on return.
    void postSnapshot(const std::string& data) {
        auto message = morvane::JSONValue(morvane::JSONObject{{"type", "snapshot"}, {"data", data}});
        morvane::spawn(host.bridge().handle(std::move(message)));
        loop.runUntilIdle();
    }
};

// Each case gets a new host, because the one fallback to the cache is remembered between events.
// In "net:gone", "finished", "net:again" the first failure uses up the fallback, so the last goes
// offline although the page was ready. A process that ends starts a fresh load with a fallback of
// its own, as the last case shows.
TEST(WebController, LoadStatesFollowTheEventsOfTheMainPage) {
    struct Case {
        const char* name;
        std::vector<std::string> events;  // "finished", "net:…", "other:…", "cancel", "…@after", "ended", "wait"
        std::string state;
        std::vector<std::string> loads;  // the requests after the first
    };
    const Case cases[] = {
        {"finishes", {"finished"}, "ready", {}},
        {"a network failure retries from the cache",
         {"net:no route"},
         "loading",
         {"@0 web.load https://planner.test/ cacheOnly"}},
        {"the cache has it", {"net:no route", "finished"}, "ready", {"@0 web.load https://planner.test/ cacheOnly"}},
        {"the cache has it not: the second error",
         {"net:no route", "net:not cached"},
         "offline(not cached)",
         {"@0 web.load https://planner.test/ cacheOnly"}},
        {"another domain goes offline at once", {"other:bad content"}, "offline(bad content)", {}},
        {"a cancellation changes nothing", {"cancel"}, "loading", {}},
        {"a cancelled navigation of a ready page", {"finished", "cancel"}, "ready", {}},
        {"a ready page's provisional network failure",
         {"finished", "net:gone"},
         "ready",
         {"@0 web.load https://planner.test/ cacheOnly"}},
        {"after one fallback the next failure is final",
         {"net:gone", "finished", "net:again"},
         "offline(again)",
         {"@0 web.load https://planner.test/ cacheOnly"}},
        {"a failure after commit leaves a ready page", {"finished", "other:late@after"}, "ready", {}},
        {"a failure after commit while loading", {"other:late@after"}, "offline(late)", {}},
        {"no answer in 60 s: a network time-out, then the cache",
         {"wait", "wait"},
         "offline(The request timed out.)",
         {"@60000 web.load https://planner.test/ cacheOnly"}},
        {"the process ends while offline", {"other:x", "ended"}, "loading", {"@0 web.load https://planner.test/"}},
        {"the process ends while ready",
         {"finished", "ended", "net:n", "finished"},
         "ready",
         {"@0 web.load https://planner.test/", "@0 web.load https://planner.test/ cacheOnly"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        f.started();
        // Drops the lines of the start, the first load among them, so that only later requests are
        // compared.
        f.log.take();
        for (const std::string& event : c.events) {
            if (event == "finished") f.view->loadEvent(Event::finished);
            if (event == "cancel") f.view->loadEvent(Event::failed, {Domain::cancelled, false, "cancelled"});
            if (event == "ended") f.view->loadEvent(Event::processEnded);
            // Equals the loadTimeout of the fixture, so one wait is just long enough for a load to
            // time out. The second wait lets the cache-only load time out as well.
            if (event == "wait") f.loop.advance(MainLoop::Duration(60'000));
            // The events without a colon are handled above, and those with one are failures whose
            // reason follows it.
            const auto colon = event.find(':');
            if (colon != std::string::npos) {
                std::string reason = event.substr(colon + 1);
                const bool after = reason.ends_with("@after");
                // Cuts the six characters of "@after": "other:late@after" gives the reason
                // "late@after", which becomes "late" with the after-commit flag set.
                if (after) reason.resize(reason.size() - 6);
                f.view->loadEvent(Event::failed,
                                  {event.starts_with("net") ? Domain::network : Domain::other, after, reason});
            }
            // Run after each event, so that a retry caused by one failure has been requested
            // before the next event arrives.
            f.loop.runUntilIdle();
        }
        EXPECT_EQ(f.stateText(), c.state);
        EXPECT_EQ(f.log.take(), c.loads);
    }
}

// A wait keeps its time across the offline screen, whose reload 10 s on may bring the page
// back; only a wait that gives up while offline (the intents') answers at the failure.
TEST(WebController, AWaitOutlastsTheOfflineScreenUnlessItGivesUp) {
    using WhileOffline = WebController::WhileOffline;
    struct Case {
        const char* name;
        WhileOffline whileOffline;
        std::int64_t waitFrom;  // ms; the load fails at 900, the screen reloads at 11000
        bool comesBack;         // usable at 12000
        bool answer;
        std::int64_t answeredAt;
    };
    // The wait looks at the page every 200 ms, which sets the answer times. The failure at 900 is
    // seen at 1,000, and the page that becomes usable at 11,900 is seen at 12,000. A wait from 0
    // that never succeeds ends at 20,000, the whole of kReadyWaitSeconds.
    const Case cases[] = {
        {"back after the reload", WhileOffline::keepWaiting, 0, true, true, 12'000},
        {"begun while offline, back after the reload", WhileOffline::keepWaiting, 5'000, true, true, 12'000},
        {"never back: the whole wait", WhileOffline::keepWaiting, 0, false, false, 20'000},
        {"giving up: at the failure", WhileOffline::giveUp, 0, true, false, 1'000},
        {"giving up, begun while offline: at once", WhileOffline::giveUp, 5'000, true, false, 5'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        f.started();
        std::optional<bool> answer;
        // Stays -1 if the wait never ends, which none of the expected times matches.
        std::int64_t answeredAt = -1;
        // The coroutine takes what it uses as reference parameters and writes its result into
        // locals of the loop body. It must therefore end before the body does.
        auto wait = [](HostFixture& f, WhileOffline whileOffline, std::optional<bool>& out,
                       std::int64_t& at) -> morvane::Task<void> {
            out = co_await f.host.waitUntilReady(WebController::kReadyWaitSeconds, whileOffline);
            at = f.loop.now().count();
        };
        // Moves the clock to an absolute time and begins the wait on the way, if its start lies in
        // the stretch. With waitFrom 5,000, at(900) only advances. Then at(11'000) goes to 5,000,
        // begins the wait and goes on to 11,000, and later calls find the start already past.
        const auto at = [&](std::int64_t ms) {
            if (c.waitFrom >= f.loop.now().count() && c.waitFrom <= ms) {
                f.loop.advance(MainLoop::Duration(c.waitFrom) - f.loop.now());
                morvane::spawn(wait(f, c.whileOffline, answer, answeredAt));
                f.loop.runUntilIdle();
            }
            f.loop.advance(MainLoop::Duration(ms) - f.loop.now());
        };
        at(900);
        // A failure outside the network domain isn't retried from the cache, so the host is
        // offline from this moment on.
        f.view->loadEvent(Event::failed, {Domain::other, false, "no site"});
        at(11'000);
        f.host.load();  // as the offline screen does
        if (c.comesBack) {
            at(11'900);
            // Both steps are needed: the finished event makes the page ready, and the signed-in
            // snapshot makes it usable, which is what the wait asks for.
            f.view->loadEvent(Event::finished);
            f.postSnapshot(kSignedIn);
        }
        // Well past 25,000, the latest end of a 20-second wait begun at 5,000, so no wait is still
        // pending when its locals go.
        at(40'000);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(answeredAt, c.answeredAt);
    }
}

// Neither the start nor the finish of a load counts as the page going, but a commit does, since it
// puts a new page in the old one's place. When the process ends, the bridge hears of it before the
// reload is requested.
TEST(WebController, TheBridgeHearsWhenThePageIsReplacedOrItsProcessEnds) {
    HostFixture f;
    f.hearPageGone = true;
    f.started();
    f.log.take();
    f.view->loadEvent(Event::started);
    f.view->loadEvent(Event::finished);
    EXPECT_EQ(f.log.take(), std::vector<std::string>{});
    f.view->loadEvent(Event::committed);
    f.view->loadEvent(Event::processEnded);
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 pageGone", "@0 pageGone", "@0 web.load https://planner.test/"}));
}

TEST(WebController, OneStartWaitsFlushesAndWakeLock) {
    HostFixture f;
    f.host.load();  // before the start: nothing
    // Two starts before the loop runs must still give one status query, one view and one load.
    morvane::spawn(f.host.start());
    morvane::spawn(f.host.start());
    f.loop.runUntilIdle();
    // The order matters: the permission is asked for before the view is created, because its
    // answer is written into the user script that the view is created with.
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 notifications.status",
                                                      std::string("@0 web.create ") + WebController::kApplicationName +
                                                          " | window.__plannerNotificationPermission = 'granted';",
                                                      "@0 web.load https://planner.test/"}));

    // Not usable: a wait of 0 answers at once.
    std::optional<bool> answer;
    auto wait = [](WebController& host, double seconds, std::optional<bool>& out) -> morvane::Task<void> {
        out = co_await host.waitUntilReady(seconds);
    };
    morvane::spawn(wait(f.host, 0, answer));
    f.loop.runUntilIdle();
    EXPECT_EQ(answer, false);

    // Usable at 1.3 s: the wait that tests every 200 ms answers at 1.4 s.
    answer.reset();
    const auto began = f.loop.now();
    morvane::spawn(wait(f.host, 5, answer));
    f.loop.advance(MainLoop::Duration(1300));
    f.view->loadEvent(Event::finished);
    f.postSnapshot(kSignedIn);
    // At 1,300 the page is already usable, but the last look was at 1,200 and the next comes at
    // 1,400.
    EXPECT_FALSE(answer);
    f.loop.advance(MainLoop::Duration(100));
    EXPECT_EQ(answer, true);
    EXPECT_EQ(f.loop.now() - began, MainLoop::Duration(1400));

    // The assignment opens with its identifier as one string argument.
    f.log.take();
    f.host.openAssignment("a\"b\\c\nd");
    f.loop.runUntilIdle();
    // The expected text is a raw string, so its backslashes are part of the script: the quote, the
    // backslash and the line break of the identifier arrive as escapes inside one literal.
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{R"j(@1400 web.evaluate openAssignmentModal("a\"b\\c\nd"))j"}));

    // Thirty instant trues: the flush ends after 30 queries and 3 s of pauses.
    for (int i = 0; i < 31; ++i) f.view->answers.push_back({morvane::JSONValue(true), std::nullopt});
    bool flushed = false;
    auto flush = [](WebController& host, bool& done) -> morvane::Task<void> {
        co_await host.flushBeforeQuit();
        done = true;
    };
    morvane::spawn(flush(f.host, flushed));
    // Each of the 30 queries is followed by a pause of 100 ms, the last one too, so the flush is
    // still running at 2,999 ms and done at 3,000.
    f.loop.advance(MainLoop::Duration(2999));
    EXPECT_FALSE(flushed);
    f.loop.advance(MainLoop::Duration(1));
    EXPECT_TRUE(flushed);
    // One call that starts the flush and 30 queries after it, which also uses up the 31 answers
    // queued above.
    EXPECT_EQ(f.log.take().size(), 31u);
    EXPECT_TRUE(f.view->answers.empty());

    // An answer other than true ends the flush at once.
    f.view->answers.push_back({morvane::JSONValue(true), std::nullopt});
    // The text "true" is not the boolean true, so the first query already ends the flush. No pause
    // is taken and the clock stays at 4,400.
    f.view->answers.push_back({morvane::JSONValue("true"), std::nullopt});
    flushed = false;
    morvane::spawn(flush(f.host, flushed));
    f.loop.runUntilIdle();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(f.log.take().size(), 2u);

    // Wake lock: twice holds one; a load releases it; false without one does nothing.
    f.host.setWakeLock(true);
    f.host.setWakeLock(true);
    f.host.load();
    f.host.setWakeLock(false);
    auto calls = f.log.take();
    // The second true adds no inhibit line. The load gives cookie 7 back before its request goes
    // out, and the false that follows finds nothing left to release.
    EXPECT_EQ(calls, (std::vector<std::string>{"@4400 inhibit 7", "@4400 uninhibit 7",
                                               "@4400 web.load https://planner.test/"}));
}

// A call whose answer is read runs only on the page it needs: never before the view is built,
// on any page for a call that answers for the page itself, else only on a ready one; the waiting
// form first waits up to 20 s for a usable page.
TEST(WebController, AnAskedCallRunsOnlyOnThePageItNeeds) {
    using Needs = WebController::Needs;
    // How far the page has come: none has no view because the host isn't started, loading has a
    // view but no finished event, readySignedOut has finished without a snapshot, and usable has
    // finished and posted a signed-in one.
    enum class Page { none, loading, readySignedOut, usable };
    struct Case {
        const char* name;
        Page page;
        Needs needs;
        bool waits;
        std::vector<std::string> calls;
        std::string answer;
    };
    const std::string call = R"(web.call return x {"x":1})";
    // The time in a line tells whether the call waited. A usable page is called at 0 even by the
    // waiting form. A ready page that never becomes usable is called at 20,000, because readiness
    // is enough once the wait is over, whereas a page that is still loading gets the call only
    // with Needs::anyPage.
    const Case cases[] = {
        {"a ready page", Page::readySignedOut, Needs::readyPage, false, {"@0 " + call}, R"("yes")"},
        {"a loading page", Page::loading, Needs::readyPage, false, {}, "none"},
        {"no view yet", Page::none, Needs::readyPage, false, {}, "none"},
        {"any page, loading", Page::loading, Needs::anyPage, false, {"@0 " + call}, R"("yes")"},
        {"any page, no view yet", Page::none, Needs::anyPage, false, {}, "none"},
        {"waiting: a usable page at once", Page::usable, Needs::readyPage, true, {"@0 " + call}, R"("yes")"},
        {"waiting: ready but never usable",
         Page::readySignedOut,
         Needs::readyPage,
         true,
         {"@20000 " + call},
         R"("yes")"},
        {"waiting: still loading", Page::loading, Needs::readyPage, true, {}, "none"},
        {"waiting: any page, still loading", Page::loading, Needs::anyPage, true, {"@20000 " + call}, R"("yes")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostFixture f;
        if (c.page != Page::none) f.started();
        if (c.page == Page::readySignedOut || c.page == Page::usable) f.view->loadEvent(Event::finished);
        if (c.page == Page::usable) f.postSnapshot(kSignedIn);
        // Without a start there is no view to queue an answer on. In the cases where the call must
        // not run, the queued answer is simply left over.
        if (f.view) f.view->answers.push_back({morvane::JSONValue("yes"), std::nullopt});
        f.log.take();
        // The outer optional tells whether the coroutine has ended, the inner one whether the call
        // ran. A refused call thus holds an empty inner value, shown as "none", and differs from
        // one that is still waiting.
        std::optional<std::optional<WebView::Result>> got;
        auto ask = [](WebController& host, const Case& c,
                      std::optional<std::optional<WebView::Result>>& out) -> morvane::Task<void> {
            morvane::JSONObject arguments{{"x", 1.0}};
            if (c.waits)
                out = co_await host.askWhenReady("return x", std::move(arguments), c.needs);
            else
                out = co_await host.askIfReady("return x", std::move(arguments), c.needs);
        };
        morvane::spawn(ask(f.host, c, got));
        f.loop.runUntilIdle();
        // Covers the longest wait. The calls that don't wait have been made before this, and their
        // "@0" shows it.
        f.loop.advance(MainLoop::Duration(20'000));
        ASSERT_TRUE(got);
        EXPECT_EQ(f.log.take(), c.calls);
        EXPECT_EQ(*got ? (*got)->value->description() : "none", c.answer);
    }
}

TEST(WebController, TheViewsPolicyQuestionsGoThroughTheNavigationPolicy) {
    using Decision = WebView::PolicyDecision;
    using Target = WebView::NavigationTarget;
    HostFixture f;
    f.started();
    f.view->loadEvent(Event::finished);
    f.log.take();
    struct Case {
        const char* name;
        std::variant<WebView::NavigationAction, WebView::NavigationResponse> question;
        Decision decision;
        std::vector<std::string> log;
    };
    // The flags of a response are, in order, main frame, can be shown, and asked for by the user.
    // A link to another site is allowed as an action and decided at its response: in the main
    // frame it opens outside after a click and is only logged without one, while an embedded frame
    // may show it.
    const Case cases[] = {
        {"own page", WebView::NavigationAction{"https://planner.test/a", Target::unknown}, Decision::allow, {}},
        {"mail at the action",
         WebView::NavigationAction{"mailto:a@b.c", Target::unknown},
         Decision::cancel,
         {"@0 open mailto:a@b.c"}},
        {"another site, new window",
         WebView::NavigationAction{"https://other.test/", Target::newWindow},
         Decision::cancel,
         {"@0 open https://other.test/"}},
        {"another site's link waits for its response",
         WebView::NavigationAction{"https://other.test/", Target::unknown},
         Decision::allow,
         {}},
        {"its response in the main frame, the user's click",
         WebView::NavigationResponse{"https://other.test/", true, true, true},
         Decision::cancel,
         {"@0 open https://other.test/"}},
        {"its response in the main frame, moved there by a script or an embedded frame",
         WebView::NavigationResponse{"https://other.test:8443/", true, true, false},
         Decision::cancel,
         {"@0 log refused to move the window to https://other.test:8443/: another site, not asked for by the user"}},
        {"its response in an embedded frame",
         WebView::NavigationResponse{"https://other.test/", false, true},
         Decision::allow,
         {}},
        {"what the view cannot show",
         WebView::NavigationResponse{"https://planner.test/a.zip", true, false},
         Decision::download,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two kinds of question go to different callbacks of the view, so the branch is chosen
        // at compile time by the type that the variant holds.
        const Decision decision = std::visit(
            [&](const auto& question) {
                if constexpr (std::is_same_v<std::decay_t<decltype(question)>, WebView::NavigationAction>)
                    return f.view->actionPolicy(question);
                else
                    return f.view->responsePolicy(question);
            },
            c.question);
        EXPECT_EQ(decision, c.decision);
        EXPECT_EQ(f.log.take(), c.log);
    }
    // The site's host is read at each decision.
    f.site = "https://other.test/";
    // With the site moved, the same two hosts change places: the one that was foreign in the table
    // is now allowed, and the former own one is cancelled.
    EXPECT_EQ(f.view->responsePolicy({"https://other.test/", true, true}), Decision::allow);
    EXPECT_EQ(f.view->responsePolicy({"https://planner.test/", true, true}), Decision::cancel);
}

// A message is answered only while the main frame shows a page of the site's origin, both as read
// when it arrives; a refused page is logged once, until another page commits.
TEST(WebController, OnlyThePlannersOriginIsAnswered) {
    using morvane::JSONObject;
    using morvane::JSONValue;
    HostFixture f;
    f.started();
    f.view->loadEvent(Event::finished);
    f.log.take();
    // Posts a message that needs no long answer and turns the reply into one text, so that a
    // refusal and an answer can be compared in the same way.
    auto post = [&] {
        WebView::Result result =
            testsupport::runTask(f.loop, f.view->post("planner", JSONValue(JSONObject{{"type", "chrome"}})));
        return result.error ? "error " + *result.error : "answer " + result.value->description();
    };
    EXPECT_EQ(post(), "answer true");
    // These differ from the site in port, in scheme and in host, and the last two have no host at
    // all. The first shows that a matching host name isn't enough.
    for (const char* shown : {"https://planner.test:8443/evil.html", "http://planner.test/", "https://other.test/",
                              "about:blank", "data:text/html,hi"}) {
        SCOPED_TRACE(shown);
        f.view->shownURL = shown;
        // The commit makes the next refusal log again. Without it, the second address on the list
        // would be refused in silence.
        f.view->loadEvent(Event::committed);
        EXPECT_EQ(post(), std::string("error ") + WebController::kRefusedMessage);
        EXPECT_EQ(post(), std::string("error ") + WebController::kRefusedMessage);
        EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@0 log refused the messages of " + std::string(shown) +
                                                          ": the window does not show the planner's site"}));
        // Refused at once, a message that would wait for its answer too.
        EXPECT_TRUE(f.view->repliesAtOnce("planner", JSONValue(JSONObject{{"type", "notify"}})));
    }
    // No commit is sent here: the address now shown is enough for the messages to be answered
    // again.
    f.view->shownURL = "https://planner.test/#/settings";
    EXPECT_EQ(post(), "answer true");
    // The site is read at each message too: the same page of the same address is refused once the
    // site has moved, and answered again once it has come back.
    f.site = "https://other.test/";
    EXPECT_EQ(post(), std::string("error ") + WebController::kRefusedMessage);
    f.site = "https://planner.test/";
    EXPECT_EQ(post(), "answer true");
    // A view that shows no address is refused like one that shows a foreign address.
    f.view->shownURL = std::nullopt;
    EXPECT_EQ(post(), std::string("error ") + WebController::kRefusedMessage);
    // A hostile address is quoted short.
    f.view->shownURL = "https://other.test/" + std::string(5000, 'x');
    f.view->loadEvent(Event::committed);
    post();
    const std::vector<std::string> lines = f.log.take();
    // The refusals after the site moved and without an address logged nothing, since no page had
    // committed since the last logged one. The one line here belongs to the long address, whose
    // 5,019 characters must be cut to keep it under 200.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 200u);
}

// A long snapshot is answered before its text is read, the text read on a later turn and held;
// a message of another kind is read whole first, and one from a page other than the site's is
// never read.
TEST(WebController, OnlyASnapshotOfTheSiteIsAnsweredBeforeItsTextIsRead) {
    using morvane::JSONObject;
    using morvane::JSONValue;
    HostFixture f;
    f.started();
    f.view->loadEvent(Event::finished);
    f.log.take();
    // Takes the log and joins its lines without their times, each followed by ", ". The callers
    // rely on that ending: it joins the earlier lines to the answer and is cut off after the later
    // ones.
    const auto lines = [&f] {
        std::string text;
        for (const std::string& line : f.log.take()) text += line.substr(line.find(' ') + 1) + ", ";
        return text;
    };
    auto postLong = [&](JSONObject message, const std::string& field) {
        morvane::Task<WebView::Result> reply = f.view->postLong("planner", JSONValue(std::move(message)), field);
        // Taken before the loop runs, so it holds just what happened while the message was being
        // posted. A text read at this point was read before the answer.
        const std::string before = lines();
        WebView::Result result = testsupport::runTask(f.loop, std::move(reply));
        const std::string answer = result.error ? "error " + *result.error : "answer " + result.value->description();
        // The pacing copies a long text only after a quiet spell, so without this advance the read
        // would not show up in the lines taken next.
        f.loop.advance(SnapshotPacing::kQuiet);
        const std::string after = lines();
        return before + answer + (after.empty() ? "" : ", then " + after.substr(0, after.size() - 2));
    };
    EXPECT_EQ(postLong(JSONObject{{"type", "snapshot"}, {"data", kSignedIn}}, "data"),
              "answer true, then web.read data");
    ASSERT_TRUE(f.host.snapshot.get());
    EXPECT_TRUE(f.host.snapshot.get()->signedIn);
    EXPECT_EQ(postLong(JSONObject{{"type", "chrome"}, {"theme", "dark"}}, "theme"), "web.read theme, answer true");
    EXPECT_EQ(f.host.chrome.get().theme, "dark");
    f.view->shownURL = "https://other.test/";
    f.view->loadEvent(Event::committed);
    // No "web.read" line may appear, so the text "{}" is refused unread, and the snapshot held
    // from before is still the signed-in one.
    EXPECT_EQ(postLong(JSONObject{{"type", "snapshot"}, {"data", "{}"}}, "data"),
              "log refused the messages of https://other.test/: the window does not show the planner's site, error " +
                  std::string(WebController::kRefusedMessage));
    EXPECT_TRUE(f.host.snapshot.get()->signedIn);
}

// The same snapshot text again, within its message, is answered with the snapshot held and nobody
// told, after another message too; a changed one is told; the same text once the site is another
// is refused.
TEST(WebController, TheSameSnapshotTextAgainTellsNobody) {
    using morvane::JSONObject;
    using morvane::JSONValue;
    HostFixture f;
    f.started();
    f.view->loadEvent(Event::finished);
    f.log.take();
    int tellings = 0;
    f.host.snapshot.observe([&] { ++tellings; });
    auto postWithin = [&](JSONObject message, const std::string& field) {
        morvane::Task<WebView::Result> reply = f.view->postWithin("planner", JSONValue(std::move(message)), field);
        // Taken before the reply is awaited, so a refusal is seen as part of the post itself. Only
        // the first line goes into the result.
        const std::vector<std::string> lines = f.log.take();
        WebView::Result result = testsupport::runTask(f.loop, std::move(reply));
        // The observers may be told on a turn after the answer, so the loop runs until idle before
        // the count is compared.
        f.loop.runUntilIdle();
        const std::string answer = result.error ? "error " + *result.error : "answer " + result.value->description();
        return lines.empty() ? answer : lines[0].substr(lines[0].find(' ') + 1) + ", " + answer;
    };
    const JSONObject snapshot{{"type", "snapshot"}, {"data", kSignedIn}};
    std::string due = kSignedIn;
    // Makes a text of the same length that differs only in the number due, 5 for 0.
    due.replace(due.find("\"dueToday\":0"), 12, "\"dueToday\":5");
    const JSONObject changed{{"type", "snapshot"}, {"data", due}};
    const JSONObject chrome{{"type", "chrome"}, {"theme", "dark"}};
    const std::string refused = std::string("error ") + WebController::kRefusedMessage;
    // The counts are running totals. The first text is told once and stays at 1 through the chrome
    // messages, the changed one makes 2, and going back to the first makes 3, because a text is
    // compared with the newest snapshot and not with earlier ones.
    const struct {
        const JSONObject& message;
        const char* field;
        std::string answer;
        int tellings;
    } steps[] = {
        {snapshot, "data", "answer true", 1}, {snapshot, "data", "answer true", 1},
        {snapshot, "data", "answer true", 1}, {chrome, "theme", "answer true", 1},
        {chrome, "theme", "answer true", 1},  {snapshot, "data", "answer true", 1},
        {snapshot, "data", "answer true", 1}, {changed, "data", "answer true", 2},
        {changed, "data", "answer true", 2},  {snapshot, "data", "answer true", 3},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(postWithin(step.message, step.field), step.answer) << JSONValue(step.message).description();
        EXPECT_EQ(tellings, step.tellings);
    }
    ASSERT_TRUE(f.host.snapshot.get());
    EXPECT_EQ(f.host.snapshot.get()->dueToday, 0);
    EXPECT_EQ(f.host.chrome.get().theme, "dark");
    f.site = "https://other.test/";
    // The address in the log is the page's own, which is unchanged: it is the site that has moved
    // away from it.
    EXPECT_EQ(
        postWithin(snapshot, "data"),
        "log refused the messages of https://planner.test/: the window does not show the planner's site, " + refused);
    f.site = "https://planner.test/";
    EXPECT_EQ(postWithin(snapshot, "data"), "answer true");
    // The refusal didn't discard the held snapshot, so the same text is answered again without a
    // fourth telling.
    EXPECT_EQ(tellings, 3);
}

// The same snapshot text again is answered by the view, the bridge not asked, only while it comes
// from the page that posted it, on the site it was checked against, and is still the newest
// snapshot: a load of the page, a change of site, any other message, or another snapshot that
// reached the bridge otherwise sends it the full way.
TEST(WebController, TheViewAnswersTheSameSnapshotTextAgainOnlyFromTheSamePageAndSite) {
    using morvane::JSONObject;
    using morvane::JSONValue;
    HostFixture f;
    f.started();
    f.view->loadEvent(Event::finished);
    const JSONObject snapshot{{"type", "snapshot"}, {"data", kSignedIn}};
    std::string due = kSignedIn;
    due.replace(due.find("\"dueToday\":0"), 12, "\"dueToday\":5");
    const std::string refused = std::string("error ") + WebController::kRefusedMessage;
    auto post = [&](const JSONObject& message) {
        // The count of handled messages goes up when one reaches the bridge, so comparing it
        // before and after tells who answered.
        const int before = f.view->handled;
        WebView::Result result =
            testsupport::runTask(f.loop, f.view->postWithin("planner", JSONValue(message), "data"));
        f.loop.runUntilIdle();
        return std::string(f.view->handled > before ? "bridge, " : "view, ") +
               (result.error ? "error " + *result.error : "answer " + result.value->description());
    };
    // Each step does one thing and then posts the same text several times. The first post must go
    // to the bridge and those after it to the view, except on a foreign site, where a refusal is
    // never remembered and both posts go to the bridge.
    const struct {
        const char* before;
        std::function<void()> happens;
        std::vector<std::string> replies;
    } steps[] = {
        {"the first", [] {}, {"bridge, answer true", "view, answer true", "view, answer true"}},
        {"a chrome message",
         [&] {
             testsupport::runTask(f.loop, f.view->post("planner", JSONValue(JSONObject{{"type", "chrome"}})));
         },
         {"bridge, answer true", "view, answer true"}},
        {"a reload", [&] { f.view->loadEvent(Event::committed); }, {"bridge, answer true", "view, answer true"}},
        {"a change of site", [&] { f.site = "https://other.test/"; }, {"bridge, " + refused, "bridge, " + refused}},
        {"the site back", [&] { f.site = "https://planner.test/"; }, {"bridge, answer true", "view, answer true"}},
        {"a changed snapshot to the bridge",
         [&] { f.postSnapshot(due); },
         {"bridge, answer true", "view, answer true"}},
        {"a long snapshot",
         [&] { testsupport::runTask(f.loop, f.view->postLong("planner", JSONValue(snapshot), "data")); },
         {"bridge, answer true", "view, answer true"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.before);
        step.happens();
        std::vector<std::string> replies;
        for (std::size_t n = 0; n < step.replies.size(); ++n) replies.push_back(post(snapshot));
        EXPECT_EQ(replies, step.replies);
    }
    ASSERT_TRUE(f.host.snapshot.get());
    // The changed snapshot with 5 due was the newest for a while. Ending at 0 shows that the old
    // text, posted again, was really taken up and not just answered.
    EXPECT_EQ(f.host.snapshot.get()->dueToday, 0);
}

// The script of the last page call or evaluation in the log.
std::string lastScript(std::vector<std::string> lines) {
    // The log must hold at least one line. The script begins after the second space: in "@0
    // web.evaluate f()" the spaces are at 2 and 15, so it starts at 16. For a call, the arguments
    // are cut off as three characters, which is right only when they are empty.
    const std::string& line = lines.back();
    std::string script = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (line.find(" web.call ") != std::string::npos) script.resize(script.size() - 3);  // " {}"
    return script;
}

// Gathers the scripts that the host produces and runs them in one go, so that their syntax and
// effect are checked by a real JavaScript engine instead of by comparing text.
TEST(WebController, NodeRunsEveryPageScriptOnTheStubPage) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    using morvane::JSONObject;
    using morvane::JSONValue;
    HostFixture f;
    JSONValue::Array cases;
    // Adds one script with the page functions it is expected to call, each as an array of the name
    // and its arguments. The extra fields carry what else a case needs, such as a result or a
    // setup.
    auto add = [&](const char* kind, const std::string& script, JSONValue::Array calls, JSONObject extra = {}) {
        extra.set("kind", JSONValue(kind));
        extra.set("script", JSONValue(script));
        extra.set("calls", JSONValue(std::move(calls)));
        cases.emplace_back(std::move(extra));
    };

    f.started();
    // The second line of the start, after the status query, is the creation of the view. It
    // carries a single user script here, so all that follows the first separator is that script.
    const std::string created = f.log.take().at(1);
    add("evaluate", created.substr(created.find(" | ") + 3), {},
        JSONObject{{"check", "window.__plannerNotificationPermission"}, {"checkValue", "granted"}});

    f.view->loadEvent(Event::finished);
    // Each of these holds characters that can end or break a string literal or a script element.
    // The identifier is expected back unchanged as the argument, so the escaping has to be undone
    // exactly by the engine.
    for (const char* id : {"plain", "quo\"te's", "back\\slash", "line\nbreak", "sep\u2028arator", "</script>"}) {
        f.host.openAssignment(id);
        // The page is ready but has posted no snapshot, so it isn't usable, and the clock moves on
        // by the 20 seconds that a wait for a usable page can take.
        f.loop.advance(MainLoop::Duration(20'000));
        add("evaluate", lastScript(f.log.take()), {JSONValue::Array{"openAssignmentModal", id}});
    }

    morvane::spawn(f.host.refreshNotificationPermission());
    f.loop.runUntilIdle();
    add("call", lastScript(f.log.take()), {JSONValue::Array{"__plannerSetNotificationPermission", "granted"}});

    // The true answers the call that starts the flush and the false answers the first query, which
    // ends it, so exactly two scripts are logged.
    f.view->answers = {{JSONValue(true), std::nullopt}, {JSONValue(false), std::nullopt}};
    morvane::spawn(f.host.flushBeforeQuit());
    f.loop.runUntilIdle();
    const auto flushLines = f.log.take();
    ASSERT_EQ(flushLines.size(), 2u);
    add("call", lastScript({flushLines[0]}), {JSONValue::Array{"syncFlushIfPending"}}, JSONObject{{"result", true}});
    const std::string query = lastScript({flushLines[1]});
    add("call", query, {}, JSONObject{{"result", false}});
    // The query runs twice: without a user it calls nothing and gives false, and with a current
    // user set up it has to pass that user's identifier to hasPendingSync.
    add("call", query, {JSONValue::Array{"hasPendingSync", "u1"}},
        JSONObject{{"result", false}, {"setup", "window._currentUser = {uid: 'u1'};"}});

    // Eleven cases: the user script, six identifiers, the permission call and three for the flush.
    // A script added above has to raise this number.
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(11));
}

}  // namespace
}  // namespace talvor
