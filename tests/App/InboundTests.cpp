/*
 * Drives Inbound with links and opened files against recording fakes on a virtual clock, and
 * checks both what it did and when. Router connects the hooks to one CallLog, so a test opens
 * something, moves the clock and compares log.take() with lines stamped in milliseconds, such as
 * "@3000 timer.toggle". The state of the page enters through pageReady() and postSnapshot(), which
 * is what the waiting routes wait for. The inbox clean-up is tested apart from the router, first
 * on listed fake files and then on a real temporary folder. The last test hands the scripts the
 * routes produce to Node, to see which page functions they really call.
 */
#include "App/Inbound.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/PosixFiles.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// Builds the snapshot text by joining strings, so timerState goes in unescaped and must be a plain
// word such as "running". The final "}}" closes the timer object and then the snapshot itself.
std::string snapshotWith(const std::string& timerState, bool ringing) {
    return R"({"signedIn":true,"locked":false,"classes":[],"dueToday":0,"next":[],"focusMins":0,"timer":{"state":")" +
           timerState +
           R"(","running":false,"secs":0,"total":0,"endAt":0,"classId":"","sessionTitle":"","kind":"focus",)" +
           R"("ringing":)" + (ringing ? "true" : "false") + "}}";
}

// The router over the web host's recording view and recording features, the page started.
struct Router {
    // Members are built in this order: the log needs the loop, the web host needs the log and the
    // defaults, and inbound needs them all. Moving one up would hand out a reference to something
    // not yet built.
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebHost web{log, defaults};
    // Inbound clears this very variable when a background route ends the launch, so a test can
    // both set it and read the result here.
    bool launchedForLink = false;
    // Read through the isActive hook at the time of the call, so a test can change it after the
    // router is built.
    bool active = false;
    // Where each path leads once its links are resolved; a path not listed does not resolve.
    std::map<std::filesystem::path, std::filesystem::path> resolved{
        {"/home/s/.local/share/Talvor Planner/Inbox", "/home/s/.local/share/Talvor Planner/Inbox"},
        {"/home/s/.local/share/Talvor Planner/Inbox/x1/a b.pdf",
         "/home/s/.local/share/Talvor Planner/Inbox/x1/a b.pdf"},
        {"/home/s/.local/share/Talvor Planner/Inbox/x2/link", "/home/s/.ssh/id_ed25519"},
        {"/home/s/.local/share/Talvor Planner/Inbox/../secret", "/home/s/.local/share/Talvor Planner/secret"},
        {"/home/s/notes.txt", "/home/s/notes.txt"},
    };
    // The hooks capture this, so a Router has to stay where it was built; the tests make it a
    // local and use it in place.
    Inbound inbound{Inbound::Hooks{
        .web = web.host,
        .defaults = defaults,
        .showMainWindow = [this] { log.add("window.show"); },
        .isActive = [this] { return active; },
        .launchedForLink = launchedForLink,
        .routes =
            {
                .processTicks = [this] { log.add("ticks.process"); },
                .addUndo = [this](const std::string& id) { log.add("ticks.undo " + id); },
                .timerToggle = [this] { log.add("timer.toggle"); },
                .timerStart = [this](std::int64_t minutes) { log.add("timer.start " + std::to_string(minutes)); },
                .runningLate = [this](std::int64_t minutes) { log.add("late " + std::to_string(minutes)); },
                .quickAdd =
                    [this](const std::string& text, const std::vector<PendingAttachment>& attachments, bool existing) {
                        // One line holds the whole call: the text in quotes, then " file path" or
                        // " link url 'label'" for an attachment, then " existing" when that flag
                        // is set. An empty text still shows as ''.
                        std::string line = "quickAdd '" + text + "'";
                        for (const auto& a : attachments)
                            line += a.file() ? " file " + a.file()->path.string()
                                             : " link " + a.link()->url + " '" + a.link()->label + "'";
                        log.add(line + (existing ? " existing" : ""));
                    },
                .quickAddKey = [this] { log.add("quickAdd key"); },
                .inbox = "/home/s/.local/share/Talvor Planner/Inbox",
            },
        .canonical = [this](const std::filesystem::path& path) -> std::optional<std::filesystem::path> {
            // Stands in for the file system. "x2/link" lies in the inbox by its name but leads to
            // a key file elsewhere, so only a check on the resolved path can refuse it.
            const auto found = resolved.find(path);
            if (found == resolved.end()) return std::nullopt;
            return found->second;
        },
    }};

    // Starts the web host and lets it settle, then empties the log, so that a test sees only what
    // follows its own actions.
    Router() {
        morvane::spawn(web.host.start());
        loop.runUntilIdle();
        log.take();
    }
    // Reports the load as finished and no more. Without a snapshot the page does not yet count as
    // usable, and a waiting route goes on waiting.
    void pageReady() { web.view->loadEvent(WebView::LoadEvent::finished); }
    // Sends the snapshot the way the page does, as a message over the bridge. The handler is a
    // task, so the loop must run before its effect can be relied on.
    void postSnapshot(const std::string& data) {
        morvane::spawn(
            web.host.bridge().handle(morvane::JSONValue(morvane::JSONObject{{"type", "snapshot"}, {"data", data}})));
        loop.runUntilIdle();
    }
};

// A route that needs the page acts once a signed-in snapshot has come, or at 20 s at the latest.
// What happens at 20 s differs: a script runs if the page has at least loaded and is dropped if it
// has not, while timer/start goes ahead either way.
TEST(Inbound, EachRouteActsAtTheInstantItsWaitEnds) {
    // The stamp comes from the test itself, which advances 10,000 ms and then calls load().
    const std::string kReload = "@10000 web.load http://127.0.0.1:8123/planner.html";
    // backAt12s: offline from the start; the offline screen's reload at 10 s brings it back.
    enum class Page { usableAt3s, never, readySignedOut, backAt12s };
    // The expected list is compared whole, so an empty one claims that nothing happened at all,
    // not even the window being shown.
    struct Case {
        const char* url;
        Page page;
        Lines expected;
        // The state the snapshot reports. "on" toggles unless the timer is already running, and
        // "off" toggles only if it is running; a ringing timer is toggled by both. Where the page
        // is never usable no snapshot is sent, so this value has no effect and timer/off does
        // nothing.
        std::string timer = "ready";
        bool ringing = false;
    };
    // Path parts are split before they are decoded: "it%E2%80%A8s%2Fx/more" gives the id "it",
    // U+2028, "s/x", and "more" is ignored. The id then becomes a quoted script string, so
    // "a%20b%22" arrives as "a b\"". Unreadable minutes fall back by route: "5.0" gives late 15
    // and "%205", a space and a 5, gives timer.start 0. A well-formed link with an unknown host
    // just shows the window, and one in which the needed id is empty does nothing.
    const Case cases[] = {
        {"talvorplanner://class/a%20b%22",
         Page::usableAt3s,
         {"@0 window.show", R"(@3000 web.evaluate navigate('class-view', "a b\""))"}},
        {"talvorplanner://class/a%20b%22", Page::never, {"@0 window.show"}},
        {"talvorplanner://class/x",
         Page::readySignedOut,
         {"@0 window.show", R"(@20000 web.evaluate navigate('class-view', "x"))"}},
        {"talvorplanner://class/", Page::usableAt3s, {}},
        {"talvorplanner://class/it%E2%80%A8s%2Fx/more?mins=1",
         Page::usableAt3s,
         {"@0 window.show", "@3000 web.evaluate navigate('class-view', \"it\\u2028s\\/x\")"}},
        {"talvorplanner://assignment/abc",
         Page::usableAt3s,
         {"@0 window.show", R"(@3000 web.evaluate openAssignmentModal("abc"))"}},
        {"talvorplanner://assignment", Page::usableAt3s, {}},
        {"talvorplanner://assignment/abc",
         Page::backAt12s,
         {"@0 window.show", kReload, R"(@12000 web.evaluate openAssignmentModal("abc"))"}},
        {"talvorplanner://dashboard",
         Page::backAt12s,
         {"@0 window.show", kReload, "@12000 web.evaluate navigate('dashboard')"}},
        {"talvorplanner://timer/on", Page::backAt12s, {kReload, "@12000 timer.toggle"}},
        {"talvorplanner://timer/start?mins=25", Page::backAt12s, {kReload, "@12000 timer.start 25"}},
        {"talvorplanner://dashboard", Page::usableAt3s, {"@0 window.show", "@3000 web.evaluate navigate('dashboard')"}},
        {"talvorplanner://stats", Page::usableAt3s, {"@0 window.show", "@3000 web.evaluate navigate('stats')"}},
        {"talvorplanner://schedule",
         Page::usableAt3s,
         {"@0 window.show",
          "@3000 web.evaluate navigate('calendar'); typeof setCalView === 'function' && setCalView('schedule')"}},
        {"talvorplanner://timer-open", Page::usableAt3s, {"@0 window.show", "@3000 web.evaluate openToolsModal()"}},
        {"talvorplanner://ticked", Page::never, {"@0 ticks.process"}},
        {"talvorplanner://untick/a%2Fb", Page::never, {"@0 ticks.undo a/b", "@0 ticks.process"}},
        {"talvorplanner://untick", Page::never, {}},
        {"talvorplanner://late?mins=-5", Page::never, {"@0 late -5"}},
        {"talvorplanner://late?mins=0", Page::never, {"@0 late 0"}},
        {"talvorplanner://late?mins=5.0", Page::never, {"@0 late 15"}},
        {"talvorplanner://timer/start?mins=25", Page::usableAt3s, {"@3000 timer.start 25"}},
        {"talvorplanner://timer/start?mins=%205", Page::usableAt3s, {"@3000 timer.start 0"}},
        {"talvorplanner://timer/start?mins=25", Page::never, {"@20000 timer.start 25"}},
        {"talvorplanner://timer/on", Page::usableAt3s, {"@3000 timer.toggle"}, "ready"},
        {"talvorplanner://timer/on", Page::usableAt3s, {}, "running"},
        {"talvorplanner://timer/on", Page::usableAt3s, {"@3000 timer.toggle"}, "running", true},
        {"talvorplanner://timer/on", Page::usableAt3s, {"@3000 timer.toggle"}, "paused"},
        {"talvorplanner://timer/off", Page::usableAt3s, {"@3000 timer.toggle"}, "running"},
        {"talvorplanner://timer/off", Page::usableAt3s, {}, "paused"},
        {"talvorplanner://timer/off", Page::usableAt3s, {"@3000 timer.toggle"}, "ready", true},
        {"talvorplanner://timer/off", Page::never, {}, "running"},
        {"talvorplanner://timer/lap", Page::usableAt3s, {}},
        {"talvorplanner://elsewhere/x", Page::never, {"@0 window.show"}},
        {"talvorplanner:dashboard", Page::never, {"@0 window.show"}},
        {"TalvorPlanner://dashboard", Page::never, {}},
        {"https://example.com/", Page::never, {}},
        {"talvorplanner://class/%zz", Page::never, {}},
        {"talvorplanner://class/a b", Page::never, {}},
        {"talvorplanner://Class/x", Page::never, {"@0 window.show"}},
        // Text that is no URI is ignored; a port, a user or an address in brackets is fine.
        {"talvorplanner://dashboard:80:90", Page::never, {}},
        {"talvorplanner://dashboard:8a", Page::never, {}},
        {"talvorplanner://[::1", Page::never, {}},
        {"talvorplanner://[zz]/x", Page::never, {}},
        {"talvorplanner://dash[board]", Page::never, {}},
        {"talvorplanner://dashboard/x[1]", Page::never, {}},
        {"talvorplanner://dashboard?a=[1]", Page::never, {}},
        {"talvorplanner://dashboard#a#b", Page::never, {}},
        {"talvorplanner://a@b@dashboard", Page::never, {}},
        {"talvorplanner://dashboard:80",
         Page::usableAt3s,
         {"@0 window.show", "@3000 web.evaluate navigate('dashboard')"}},
        {"talvorplanner://me@stats:", Page::usableAt3s, {"@0 window.show", "@3000 web.evaluate navigate('stats')"}},
        {"talvorplanner://[::1]:80/x", Page::never, {"@0 window.show"}},
        {"talvorplanner://[v1.x]", Page::never, {"@0 window.show"}},
    };
    // A new Router for each row puts the clock back to 0, which the stamps in the table count
    // from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Router r;
        // The page has loaded before the link arrives, but no snapshot follows, so the route has
        // to sit out its full 20 s.
        if (c.page == Page::readySignedOut) r.pageReady();
        // The load fails before the link is opened, so the route begins its wait on a page that is
        // already offline.
        if (c.page == Page::backAt12s)
            r.web.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "offline"});
        r.inbound.open(std::string(c.url));
        if (c.page == Page::usableAt3s) {
            // The page becomes usable at 2999 ms, yet the table expects 3000: the wait notices on
            // its next check, not at the moment the snapshot lands. The odd millisecond shows that
            // the route did not act early.
            r.loop.advance(MainLoop::Duration(2999));
            r.pageReady();
            r.postSnapshot(snapshotWith(c.timer, c.ringing));
        }
        if (c.page == Page::backAt12s) {
            // The route is still waiting when the reload comes at 10 s. The page is then usable at
            // 11,999 ms and the action follows at 12,000, as in the 3 s case.
            r.loop.advance(MainLoop::Duration(10'000));
            r.web.host.load();  // as the offline screen does
            r.loop.advance(MainLoop::Duration(1'999));
            r.pageReady();
            r.postSnapshot(snapshotWith(c.timer, c.ringing));
        }
        // Goes well past the 20 s limit, so a waiting route has either acted or been given up
        // before the log is compared, and a late second action would show too.
        r.loop.advance(MainLoop::Duration(30'000));
        EXPECT_EQ(r.log.take(), c.expected);
    }
}

// "x" is no number, so the lateMinutes preference decides, and 15 is used when it gives nothing
// above zero. A number in the link itself is taken as it is: the route table has mins=0 giving
// "late 0".
TEST(Inbound, LateMinutesFallBackOnThePreferenceThen15) {
    struct Case {
        // No value means the preference was not set, which is different from a stored 0, though
        // both end at 15.
        std::optional<Defaults::Value> preference;
        std::int64_t minutes;
    };
    // Fractions are cut before the test for above zero: 7.9 gives 7, but 0.5 gives 0 and so 15.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so whole numbers must not pass
    // through one. 1e300 is held to INT64_MAX, since converting it directly would be undefined.
    // Text is not read as a number, even "20".
    const Case cases[] = {{std::nullopt, 15},
                          {std::int64_t{0}, 15},
                          {std::int64_t{20}, 20},
                          {7.9, 7},
                          {0.5, 15},
                          {std::string("20"), 15},
                          {std::int64_t{-3}, 15},
                          {std::int64_t{9007199254740993}, 9007199254740993},
                          {INT64_MAX, INT64_MAX},
                          {1e300, INT64_MAX},
                          {-1e300, 15},
                          {std::numeric_limits<double>::quiet_NaN(), 15}};
    for (const Case& c : cases) {
        Router r;
        if (c.preference) r.defaults.values["lateMinutes"] = *c.preference;
        // Starts from an empty log, so the comparison sees only what the link caused.
        r.log.take();
        r.inbound.open(std::string("talvorplanner://late?mins=x"));
        EXPECT_EQ(r.log.take(), Lines{"@0 late " + std::to_string(c.minutes)});
    }
}

// The strict reading behind mins=. It returns no value for bad text and leaves the fallback to the
// route, which is why the same mistake gives 15 for late and 0 for timer/start.
TEST(Inbound, MinutesAreASignThenDigitsOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> minutes;
    };
    // The two ends of the 64-bit range are read exactly. One past the top gives no value and is
    // not held to the maximum, unlike a preference that is too large.
    const Case cases[] = {{"5", 5},
                          {"+5", 5},
                          {"-5", -5},
                          {" 5", std::nullopt},
                          {"5 ", std::nullopt},
                          {"5.0", std::nullopt},
                          {"", std::nullopt},
                          {"-", std::nullopt},
                          {"9223372036854775807", INT64_MAX},
                          {"9223372036854775808", std::nullopt},
                          {"-9223372036854775808", INT64_MIN},
                          {"0x5", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Inbound::minutes(c.text), c.minutes);
    }
}

// The one reading of a URI's characters, which the application handler's log uses too.
TEST(Inbound, URICharactersAreRFC3986sWithWholeEscapes) {
    // Only characters and escapes are judged here, not structure: brackets and a second "#" would
    // pass, while open() still refuses "dash[board]" and "#a#b". An escape needs two hex digits,
    // so "%zz", "%2" and a lone "%" fail, and a letter such as U+00E9 must come escaped.
    const std::pair<std::string_view, bool> cases[] = {
        {"//add?text=a%20b#x", true},
        {"", true},
        {"//a-._~!$&'()*+,;=:@/?#[]", true},
        {"//add?text=a b", false},
        {"//class/%zz", false},
        {"//class/%2", false},
        {"//class/%", false},
        {"//x\\y", false},
        {"//\u00E9", false},
        {"//a\"b", false},
        {"//a%7Cb", true},
    };
    for (const auto& [text, uri] : cases) EXPECT_EQ(Inbound::uriCharacters(text), uri) << text;
}

// Covers the two ways into the panel. An add link may attach only files from the inbox, while
// files opened from outside are attached from where they are and marked existing.
TEST(Inbound, AddAndOpenedFilesOpenTheQuickAddPanel) {
    struct Case {
        std::vector<ApplicationHandler::Item> items;
        Lines expected;
    };
    using std::filesystem::path;
    using namespace std::string_literals;
    // Escaped because it goes into links; the inbox hook holds the same folder with a plain space.
    const std::string inbox = "/home/s/.local/share/Talvor%20Planner/Inbox";
    // A "+" stays a plus, and of two text options the first counts. An accepted file leaves the
    // url unused; a refused one lets it through. The inbox folder itself is not accepted as a
    // file. The url is matched on a lower-case "http" at its start, so "HTTPS:" is dropped and
    // "httpfoo:bar" is kept. One opened file gives its name less the last extension as the text,
    // so "x.tar.gz" becomes "x.tar"; several give an empty text.
    const Case cases[] = {
        {{"talvorplanner://add?text=Read%20ch.+3&text=second"s}, {"@0 quickAdd 'Read ch.+3'"}},
        // Without options, what the hot key does: a second run closes the panel the first opened.
        {{"talvorplanner://add"s, "talvorplanner://add?from=dock"s}, {"@0 quickAdd key", "@0 quickAdd key"}},
        {{"talvorplanner://add?text="s}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?text=t&file=" + inbox + "/x1/a%20b.pdf&url=https://x.test/"},
         {"@0 quickAdd 't' file /home/s/.local/share/Talvor Planner/Inbox/x1/a b.pdf"}},
        // A file outside the inbox, or a link out of it, is dropped; the link goes on.
        {{"talvorplanner://add?file=/home/s/notes.txt&url=https://x.test/a&label=A"s},
         {"@0 quickAdd '' link https://x.test/a 'A'"}},
        {{"talvorplanner://add?file=" + inbox + "/x2/link"}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?file=" + inbox + "/../secret"}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?file=" + inbox}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?file=&url=http://x.test/"s}, {"@0 quickAdd '' link http://x.test/ ''"}},
        {{"talvorplanner://add?url=ftp://x.test/f"s}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?url=HTTPS://x.test/"s}, {"@0 quickAdd ''"}},
        {{"talvorplanner://add?url=httpfoo:bar"s}, {"@0 quickAdd '' link httpfoo:bar ''"}},
        {{path("/home/s/Notes on week 3.pdf")},
         {"@0 quickAdd 'Notes on week 3' file /home/s/Notes on week 3.pdf existing"}},
        {{path("/tmp/x.tar.gz")}, {"@0 quickAdd 'x.tar' file /tmp/x.tar.gz existing"}},
        // Files first, in one panel; a file: URL is no file, nor the program's.
        {{path("/a/x.tar.gz"), "talvorplanner://ticked"s, path("/b/y"), "file:///c/z"s},
         {"@0 quickAdd '' file /a/x.tar.gz file /b/y existing", "@0 ticks.process"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Router r;
        r.inbound.open(c.items);
        // No time passes here, so the stamps stay at @0.
        r.loop.runUntilIdle();
        EXPECT_EQ(r.log.take(), c.expected);
    }
}

// The launch showed no window; one open now was opened for the student, and stays.
TEST(Inbound, ABackgroundRouteEndsALaunchMadeForItAndClosesNoWindow) {
    Router r;
    r.launchedForLink = true;
    r.active = true;
    // Runs its work as usual; with the user active, only the end of the launch is held back.
    r.inbound.open(std::string("talvorplanner://ticked"));
    EXPECT_TRUE(r.launchedForLink);  // the user is at the program: the window stays
    r.active = false;
    // Opened while the page is not usable, so the start itself is still waiting when the log is
    // read and is missing from the expected lines.
    r.inbound.open(std::string("talvorplanner://timer/start?mins=5"));
    r.inbound.open(std::string("talvorplanner://untick/a"));
    EXPECT_FALSE(r.launchedForLink);
    EXPECT_EQ(r.log.take(), (Lines{"@0 ticks.process", "@0 ticks.undo a", "@0 ticks.process"}));
    // Routes that show a view leave the flag alone here; the window itself clears it.
    r.launchedForLink = true;
    r.inbound.open(std::string("talvorplanner://add?text=x"));
    EXPECT_TRUE(r.launchedForLink);
}

TEST(Inbound, ClearOldInboxRemovesWhatIsOlderThanADay) {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeFiles files{log};
    const std::filesystem::path inbox = "/home/s/.local/share/Talvor Planner/Inbox";
    // A fixed time is passed in, so the ages below do not depend on the machine's clock.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    const auto before = [&](int seconds) { return now - std::chrono::seconds(seconds); };
    // A day is 86,400 s and the limit is strict: an entry of exactly that age stays and one of
    // 86,401 s goes. An entry with no date counts as very old, and one dated in the future is
    // kept.
    files.listings[inbox] = {
        {inbox / "a day", before(86400)},  // stays
        {inbox / "a day and a second", before(86401)},
        {inbox / "busy", before(90000)},    // its removal fails: the next is still handled
        {inbox / "no date", std::nullopt},  // the distant past
        {inbox / ".hidden", before(200'000)},
        {inbox / "from the future", now + std::chrono::hours(1)},
    };
    // The failing removal is still recorded as a call, but no "log" line follows it: a failure is
    // passed over in silence.
    files.failingRemovals = {inbox / "busy"};
    // Messages go into the same log as the removals, so one comparison covers both and their
    // order.
    const Log toLog = [&](const std::string& line) { log.add("log " + line); };
    Inbound::clearOldInbox(files, inbox, now, toLog);
    EXPECT_EQ(log.take(), (Lines{"@0 files.removeAll " + (inbox / "a day and a second").string(),
                                 "@0 files.removeAll " + (inbox / "busy").string(),
                                 "@0 files.removeAll " + (inbox / "no date").string(),
                                 "@0 files.removeAll " + (inbox / ".hidden").string()}));
    // No inbox yet: nothing to do, nothing said.
    Inbound::clearOldInbox(files, "/home/s/elsewhere", now, toLog);
    EXPECT_EQ(log.take(), Lines{});
    // An inbox that is a link is neither listed nor cleared, and says so once.
    files.links = {inbox};
    // The listing is still in place with its old entries, so the absence of removals shows that
    // the link is noticed before anything is cleared.
    Inbound::clearOldInbox(files, inbox, now, toLog);
    EXPECT_EQ(log.take(), Lines{"@0 log the inbox " + inbox.string() + " is a link; it is not cleaned up"});
}

// Repeats the age rule on real files, where following a link by mistake would delete the content
// of another folder.
TEST(Inbound, ClearOldInboxRemovesALinkButNotWhatItLeadsTo) {
    testsupport::TemporaryFolder folder;
    const auto inbox = folder.path() / "Inbox";
    const auto outside = folder.path() / "Documents";
    std::filesystem::create_directories(inbox / "old share");
    std::filesystem::create_directories(inbox / "new share");
    std::filesystem::create_directories(outside / "old folder");
    std::ofstream(inbox / "old share" / "a.pdf") << "pdf";
    std::ofstream(outside / "keep.txt") << "mine";
    std::ofstream(outside / "old folder" / "old.txt") << "mine too";
    std::filesystem::create_directory_symlink(outside, inbox / "link");
    // Lies deeper than the entries that are dated, so it tests the recursive removal: the link
    // must go with its folder without being entered.
    std::filesystem::create_directory_symlink(outside, inbox / "old share" / "link inside");
    // Dates to the second: the old share and the link a day and a second old, the new share
    // exactly a day; the link's target is fresh, yet the link's own date is what counts.
    const std::int64_t now = 1'800'000'000;
    // AT_SYMLINK_NOFOLLOW dates the link itself; without it the call would change the target. The
    // ASSERT leaves only this lambda, so the test goes on after a failure here.
    const auto date = [](const std::filesystem::path& path, std::int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    // Dates are set last, because creating an entry in a folder renews that folder's own
    // modification time.
    date(inbox / "old share", now - 86401);
    date(inbox / "new share", now - 86400);
    date(inbox / "link", now - 86401);
    date(outside, now);
    // The content of the target is made old enough to be cleared, so it would be lost if the
    // clean-up went through the link.
    date(outside / "keep.txt", now - 200'000);
    date(outside / "old folder", now - 200'000);
    std::vector<std::string> logged;
    const Log toLog = [&](const std::string& line) { logged.push_back(line); };
    PosixFiles files;
    Inbound::clearOldInbox(files, inbox, std::chrono::system_clock::time_point(std::chrono::seconds(now)), toLog);
    EXPECT_FALSE(std::filesystem::exists(inbox / "old share"));
    EXPECT_TRUE(std::filesystem::exists(inbox / "new share"));
    // is_symlink looks at the link itself, whereas exists would answer for the folder it leads to.
    EXPECT_FALSE(std::filesystem::is_symlink(inbox / "link"));
    EXPECT_EQ(testsupport::readFile(outside / "keep.txt"), "mine");
    EXPECT_EQ(testsupport::readFile(outside / "old folder" / "old.txt"), "mine too");
    EXPECT_EQ(logged, std::vector<std::string>{});
    // A missing inbox is passed over.
    Inbound::clearOldInbox(files, folder.path() / "none",
                           std::chrono::system_clock::time_point(std::chrono::seconds(now)), toLog);
    EXPECT_EQ(logged, std::vector<std::string>{});
    // An inbox that is a link to a folder of old entries leaves them all whole.
    std::filesystem::remove(inbox / "new share");
    // remove takes a folder only when it is empty and throws otherwise, so this relies on the
    // first clean-up having left nothing but "new share".
    std::filesystem::remove(inbox);
    std::filesystem::create_directory_symlink(outside, inbox);
    Inbound::clearOldInbox(files, inbox, std::chrono::system_clock::time_point(std::chrono::seconds(now)), toLog);
    EXPECT_EQ(testsupport::readFile(outside / "keep.txt"), "mine");
    EXPECT_EQ(testsupport::readFile(outside / "old folder" / "old.txt"), "mine too");
    EXPECT_EQ(logged, std::vector<std::string>{"the inbox " + inbox.string() + " is a link; it is not cleaned up"});
}

TEST(Inbound, NodeRunsEveryRouteScriptOnTheStubPage) {
    // Running the scripts needs node, so a machine without it skips the test and does not fail it.
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    using morvane::JSONValue;
    // One entry in calls is one function call: the name first, then its arguments.
    struct Case {
        std::string url;
        JSONValue::Array calls;
    };
    // The ids hold what could break out of a script string: quotes, a backslash, a newline, U+2028
    // and a closing script tag. The page function must receive the decoded text unchanged.
    const Case cases[] = {
        {"talvorplanner://class/a%22b'c", {JSONValue::Array{"navigate", "class-view", "a\"b'c"}}},
        {"talvorplanner://class/a%5Cb%2Fc%0Ad", {JSONValue::Array{"navigate", "class-view", "a\\b/c\nd"}}},
        {"talvorplanner://class/%E2%80%A8%3C%2Fscript%3E",
         {JSONValue::Array{"navigate", "class-view", "\u2028</script>"}}},
        {"talvorplanner://assignment/q%22%2F%E2%80%A8", {JSONValue::Array{"openAssignmentModal", "q\"/\u2028"}}},
        {"talvorplanner://dashboard", {JSONValue::Array{"navigate", "dashboard"}}},
        {"talvorplanner://stats", {JSONValue::Array{"navigate", "stats"}}},
        {"talvorplanner://schedule",
         {JSONValue::Array{"navigate", "calendar"}, JSONValue::Array{"setCalView", "schedule"}}},
        {"talvorplanner://timer-open", {JSONValue::Array{"openToolsModal"}}},
    };
    JSONValue::Array checks;
    for (const Case& c : cases) {
        Router r;
        // Loaded but with no snapshot, so the script is sent when the 20 s wait runs out, which
        // the advance below just reaches.
        r.pageReady();
        r.inbound.open(c.url);
        r.loop.advance(MainLoop::Duration(20'000));
        const Lines lines = r.log.take();
        // Expects the window line and then the script line. It must be an ASSERT, as lines[1] is
        // read next.
        ASSERT_EQ(lines.size(), 2u) << c.url;
        const std::string& line = lines[1];
        // 13 is the length of "web.evaluate " with its space, so the stamp and the call name are
        // cut off and the bare script remains.
        checks.emplace_back(morvane::JSONObject{
            {"kind", "evaluate"}, {"script", line.substr(line.find("web.evaluate ") + 13)}, {"calls", c.calls}});
    }
    // The scripts go to Node together in one run. The 8 is the number of rows above and has to
    // change with them.
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(checks))), testsupport::stubPagePassed(8));
}

}  // namespace
}  // namespace talvor
