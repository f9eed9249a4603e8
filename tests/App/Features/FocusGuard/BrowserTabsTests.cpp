#include "App/Features/FocusGuard/BrowserTabs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BrowserExtension/BrowserHost.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktopApplications.h"
#include "tests/support/services/FakePresence.h"

// What the browsers' extension gets from the program: the shield's answers, each browser's front
// tab, and the extension's own watch run in node against those answers.
namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Page = BrowserExtensions::Page;

struct TabsFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeDesktopApplications workspace{log};
    testsupport::FakeScriptRunner scripts{log};
    testsupport::FakeNotePanel panel{log};
    Observed<PlannerSnapshot::Instant> clock;
    // The wall clock stands at 1,000 s: a run ending at 2,490 s has 1,490 s left.
    testsupport::LoopClock wallClock{loop, 1000.0};
    std::optional<DistractionShield> shield;
    std::optional<BrowserTabs> tabs;
    const BrowserExtensions::Caller chromium{":1.7", "chromium", 4242};

    TabsFixture() {
        page.start();
        page.finishLoad();
        page.defaults.set("shieldSites", JSONValue::Array{JSONValue("example.org"), JSONValue("news.test")});
        shield.emplace(
            DistractionShield::Services{page.web, page.defaults, workspace, scripts, panel, clock, wallClock});
        tabs.emplace(*shield);
    }
    void post(const JSONObject& timer, const JSONObject& top = {}) {
        page.post(plannerSnapshot(timer, top));
        testsupport::tell(*shield, page.web.snapshot.get());
    }
    void focusing() { post({{"state", "running"}, {"running", true}, {"endAt", 2490000}}); }
};

TEST(BrowserTabs, TheShieldAnswersWhileItIsFocusing) {
    TabsFixture f;
    const std::vector<std::string> sites{"example.org", "news.test"};
    f.post({{"state", "ready"}});
    EXPECT_EQ(f.tabs->shield(f.chromium), (BrowserExtensions::Shield{false, sites, 1500}));
    EXPECT_EQ(f.tabs->page(f.chromium, "https://www.example.org/"), std::nullopt);

    f.focusing();
    EXPECT_EQ(f.tabs->shield(f.chromium), (BrowserExtensions::Shield{true, sites, 1490}));
    const std::pair<std::string, std::optional<Page>> cases[] = {
        {"https://www.example.org/watch?v=1", Page{"example.org", DistractionShield::sessionPage("example.org", 1490)}},
        {"http://EXAMPLE.org:8080/", Page{"example.org", DistractionShield::sessionPage("example.org", 1490)}},
        {"https://a.news.test/", Page{"news.test", DistractionShield::sessionPage("news.test", 1490)}},
        {"https://myexample.org/", std::nullopt},
        {"https://example.org.evil/", std::nullopt},
        {DistractionShield::sessionPage("example.org", 3), std::nullopt},
        {"chrome://newtab/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(f.tabs->page(f.chromium, address), expected) << address;

    // Paused, in a break or with the shield off: no page.
    for (const JSONObject& timer :
         {JSONObject{{"state", "paused"}}, JSONObject{{"state", "running"}, {"kind", "break"}}}) {
        f.post(timer);
        EXPECT_EQ(f.tabs->page(f.chromium, "https://example.org/"), std::nullopt);
    }
    f.focusing();
    f.page.defaults.set("shieldOn", false);
    EXPECT_FALSE(f.tabs->shield(f.chromium).focusing);
    EXPECT_EQ(f.tabs->page(f.chromium, "https://example.org/"), std::nullopt);
}

TEST(BrowserTabs, EachBrowsersFrontTabStaysUntilItsHostLeaves) {
    TabsFixture f;
    const BrowserExtensions::Caller firefox{":1.9", "firefox", 5151};
    const BrowserExtensions::Caller secondChromiumHost{":1.12", "chromium", 4242};
    EXPECT_EQ(f.tabs->connectedBrowsers(), std::vector<std::string>{});
    (void)f.tabs->shield(firefox);  // asked, but no tab yet
    f.tabs->tabShown(f.chromium, "https://a.test/", "A");
    EXPECT_EQ(f.tabs->frontTab(5151), std::nullopt);
    EXPECT_EQ(f.tabs->frontTab(4242), (BrowserTabs::Tab{"https://a.test/", "A"}));
    f.tabs->tabShown(firefox, "https://b.test/", "B");
    f.tabs->tabShown(secondChromiumHost, "https://c.test/", "C");
    EXPECT_EQ(f.tabs->frontTab(4242), (BrowserTabs::Tab{"https://c.test/", "C"}));
    f.tabs->tabShown(f.chromium, "https://d.test/", "D");
    EXPECT_EQ(f.tabs->frontTab(4242), (BrowserTabs::Tab{"https://d.test/", "D"}));
    EXPECT_EQ(f.tabs->frontTab(5151), (BrowserTabs::Tab{"https://b.test/", "B"}));
    EXPECT_EQ(f.tabs->frontTab(1), std::nullopt);
    EXPECT_EQ(f.tabs->connectedBrowsers(), (std::vector<std::string>{"firefox", "chromium"}));

    f.tabs->gone(":1.7");
    EXPECT_EQ(f.tabs->frontTab(4242), (BrowserTabs::Tab{"https://c.test/", "C"}));
    f.tabs->gone(":1.12");
    f.tabs->gone(":1.404");
    EXPECT_EQ(f.tabs->frontTab(4242), std::nullopt);
    EXPECT_EQ(f.tabs->connectedBrowsers(), std::vector<std::string>{"firefox"});
}

std::string runWatch(const JSONValue& cases) {
    testsupport::TemporaryFolder folder;
    std::ofstream(folder.path() / "cases.json", std::ios::binary) << cases.description();
    const auto answer = testsupport::runCommand(
        "node " + testsupport::toolsDir() + "/browser_extension_check.js watch " + testsupport::extensionDir() + " " +
        (folder.path() / "cases.json").string() + " 2>&1; echo status $?");
    return answer.value_or("node did not run");
}

// The front tab the browser shows, as a watch case holds it.
JSONObject frontTab(int id, const std::string& url) {
    return JSONObject{{"tab", JSONObject{{"id", id}, {"url", url}, {"title", "T"}}}};
}

struct WatchCase {
    const char* name;
    bool focusing;
    std::string url;
    bool host;
    // Done the first time the program is asked a request of the type, before it answers.
    JSONObject during;
    // The request types the program leaves unanswered the first time.
    std::vector<std::string> silent;
    // The addresses tab 7 is sent to, and the types of the requests, in order.
    std::vector<std::string> updates, asked;
    // Whether the tab's window has the focus.
    bool focused = true;
};

// The case as the node check reads it, with the host's answers to each request about the
// addresses the tab shows.
JSONValue watchCaseOf(const WatchCase& c, BrowserHost& host, const std::vector<std::string>& addresses) {
    JSONObject answers;
    for (const std::string& url : addresses) {
        for (const JSONObject& request : {JSONObject{{"type", "tab"}, {"url", url}, {"title", "T"}},
                                          JSONObject{{"type", "shield"}}, JSONObject{{"type", "page"}, {"url", url}}}) {
            const std::string text = JSONValue(request).description();
            answers.set(text, *morvane::JSONParser::parseOrNothing(*host.answer(text)));
        }
    }
    JSONValue::Array updates, asked, silent;
    for (const std::string& url : c.updates)
        updates.push_back(JSONValue(JSONValue::Array{JSONValue(7), JSONValue(url)}));
    for (const std::string& type : c.asked) asked.push_back(JSONValue(type));
    for (const std::string& type : c.silent) silent.push_back(JSONValue(type));
    JSONObject watchCase = frontTab(7, c.url);
    watchCase.set("name", JSONValue(c.name));
    watchCase.set("answers", JSONValue(std::move(answers)));
    watchCase.set("host", JSONValue(c.host));
    watchCase.set("during", JSONValue(c.during));
    watchCase.set("silent", JSONValue(std::move(silent)));
    watchCase.set("updates", JSONValue(std::move(updates)));
    watchCase.set("asked", JSONValue(std::move(asked)));
    watchCase.set("focused", JSONValue(c.focused));
    return JSONValue(std::move(watchCase));
}

// The watch's first check of its front tab, in node, with the host's answers over the program's
// as they stand: the request is the message without its id, as the extension sends it. What
// happens while the program is asked shows what the watch guards against: a page the student
// opened meanwhile, a host that never answers, a second check asked for during one.
TEST(BrowserExtensionWatch, TheFrontTabOnABlockedSiteGivesWayToTheProgramsPage) {
    TabsFixture f;
    BrowserHost host(*f.tabs, f.chromium, [](const std::string&) {});
    // Both browsers refuse an extension's data: address at the top level: the page's text comes
    // in the fragment of the extension's own page.
    const std::string page = DistractionShield::sessionPage("example.org", 1490);
    const std::string ownCopy =
        "chrome-extension://enknbklelpagicpdlbbcenlhdcppolbk/blocked.html#" + page.substr(page.find(',') + 1);
    const std::string blocked = "https://www.example.org/feed";
    const std::vector<std::string> one{"tab", "shield", "page"};
    const std::vector<std::string> two{"tab", "shield", "page", "tab", "shield", "page"};
    const auto fire = [](const char* event) { return JSONObject{{"fire", event}}; };
    const JSONObject elsewhere{{"page", frontTab(7, "https://elsewhere.test/")}};
    const JSONObject otherTab{{"page", frontTab(8, blocked)}};
    const JSONObject whileUnanswered{{"shield", fire("activated")}};
    const JSONObject whileChecking{{"tab", fire("activated")}};
    const JSONObject navigatedAndFocused{{"tab", fire("updated")}, {"shield", fire("focused")}};
    const std::vector<std::string> givenUp{"tab", "shield", "tab", "shield", "page"};
    const WatchCase cases[] = {
        {"a blocked site", true, blocked, true, {}, {}, {ownCopy}, one},
        {"its own domain", true, "http://example.org:8080/", true, {}, {}, {ownCopy}, one},
        {"another site", true, "https://myexample.org/", true, {}, {}, {}, one},
        {"paused", false, blocked, true, {}, {}, {}, {"tab", "shield"}},
        {"no host", true, blocked, false, {}, {}, {}, {}},
        {"a page the student opened meanwhile stays", true, blocked, true, elsewhere, {}, {}, one},
        {"a tab brought to the front meanwhile stays", true, blocked, true, otherTab, {}, {}, one},
        {"a silent host holds up no later check", true, blocked, true, whileUnanswered, {"shield"}, {ownCopy}, givenUp},
        // The second check sees the program's page in the tab and leaves it.
        {"a check asked for during one runs after it", true, blocked, true, whileChecking, {}, {ownCopy}, two},
        {"so does a navigation's and a window's", true, blocked, true, navigatedAndFocused, {}, {ownCopy}, two},
        // Another window of the browser has the focus, one the extension's other instance sees
        // (Chromium's Incognito windows): its tab is the front one, but this one still gives way.
        {"a window without the focus tells no tab", true, blocked, true, {}, {}, {ownCopy}, {"shield", "page"}, false},
    };
    JSONValue::Array watchCases;
    for (const WatchCase& c : cases) {
        if (c.focusing)
            f.focusing();
        else
            f.post({{"state", "paused"}});
        watchCases.push_back(watchCaseOf(c, host, {c.url, ownCopy}));
    }
    EXPECT_EQ(runWatch(JSONValue(std::move(watchCases))), "ok " + std::to_string(std::size(cases)) + "\nstatus 0\n");
}

TEST(BrowserExtensionWatch, ItsManifestLetsOnlyItsOwnHostInBothBrowsers) {
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() +
                                                "/browser_extension_check.js manifest " + testsupport::extensionDir() +
                                                " " + testsupport::resourcesDir() + "/../../BrowserExtension/Hosts " +
                                                testsupport::chromiumExtensionDir() + " 2>&1; echo status $?");
    EXPECT_EQ(answer, "ok enknbklelpagicpdlbbcenlhdcppolbk\nstatus 0\n");
}

}  // namespace
}  // namespace talvor
