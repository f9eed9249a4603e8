#include "App/Web/WebController.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "App/Web/GoogleOAuth.h"
#include "App/Web/LoopbackBrowserSession.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GioLoopbackListener.h"
#include "Platform/Linux/GtkSignInWindow.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/SessionBus.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/GLibTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPlannerWindow.h"
#include "tests/support/program/WebFixtureServer.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"
#include "tests/support/services/FakeSignIn.h"
#include "tests/support/services/FaultProxy.h"
#include "tests/support/services/RecordingConsumers.h"

// The web host over a real WebKitGTK view on the test's display and private session bus,
// loading the stub planner page from the loopback, as the program builds it.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using morvane::Task;
using testsupport::resource;
using Lines = std::vector<std::string>;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log's lines without their times, which a real clock makes vary.
Lines untimed(Lines lines) {
    for (std::string& line : lines) line.erase(0, line.find(' ') + 1);
    return lines;
}

class RecordingSignIn final : public GoogleSignIn {
public:
    explicit RecordingSignIn(testsupport::CallLog& log) : log_(log) {}
    Task<Result> signIn() override {
        log_.add("google.signIn");
        co_return Tokens{"id-token", "access-token"};
    }
    void bringForward() override { log_.add("google.bringForward"); }

private:
    testsupport::CallLog& log_;
};

struct WebHostOnDisplay {
    testsupport::WebFixtureServer server{testsupport::fixture("web")};
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::RecordingConsumers consumers{log};
    std::string site = server.url("/planner.html");
    GtkWidget* window = nullptr;
    LinuxWebView* view = nullptr;
    std::unique_ptr<WebController> host;
    // Google sign-in as the page's messages get it; none: a recording one.
    std::function<std::shared_ptr<GoogleSignIn>()> signIn;

    explicit WebHostOnDisplay(MainLoop::Duration loadTimeout = MainLoop::Duration(60'000)) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "Web host test");
        gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
        gtk_widget_show_all(window);
        PageBridge::Features features;
        features.consumers = consumers.list();
        features.studyFocus = consumers.studyFocus.get();
        features.macSettings = [this](JSONObject message) -> Task<WebView::Result> {
            log.add("macSettings " + JSONValue(message).description());
            co_return WebView::Result{JSONValue(JSONObject{{"ok", true}}), std::nullopt};
        };
        features.makeGoogleSignIn = [this]() -> std::shared_ptr<GoogleSignIn> {
            if (signIn) return signIn();
            return std::make_shared<RecordingSignIn>(log);
        };
        host = std::make_unique<WebController>(WebController::Dependencies{
            .defaults = defaults,
            .makeView =
                [this](WebController::ViewSetup setup) {
                    auto made = std::make_unique<LinuxWebView>(
                        LinuxWebView::Setup{setup.applicationName, setup.userScripts, resource("bridge-relay.js")});
                    view = made.get();
                    gtk_container_add(GTK_CONTAINER(window), made->widget());
                    gtk_widget_show(made->widget());
                    return made;
                },
            .notificationStatus = []() -> Task<WebController::NotificationStatus> {
                co_return co_await sessionBusNameHasOwner("org.freedesktop.Notifications")
                    ? WebController::NotificationStatus::authorized
                    : WebController::NotificationStatus::notDetermined;
            },
            .siteURL = [this] { return site; },
            .bridgeScript = resource("bridge.js"),
            .inhibit = [] { return std::uint32_t{0}; },
            .uninhibit = [](std::uint32_t) {},
            .features = testsupport::withZone(std::move(features)),
            .loadTimeout = loadTimeout,
            .openExternally =
                [this](const std::string& url) {
                    log.add("open " + url);
                    GioLauncher([this](const std::string& line) { log.add(line); }).open(url);
                },
            .log = [this](const std::string& line) { log.add("log " + line); },
        });
    }
    ~WebHostOnDisplay() {
        host.reset();
        gtk_widget_destroy(window);
    }

    void run(Task<void> task) {
        auto running = morvane::spawn(std::move(task));
        testsupport::iterateUntil([&] { return running.isDone(); }, testsupport::kEventWait);
        EXPECT_TRUE(running.isDone());
    }
    void start() { run(host->start()); }
    std::optional<JSONValue> page(const std::string& body, JSONObject arguments = {}) {
        return testsupport::finish(view->call(body, std::move(arguments))).value;
    }
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = testsupport::kEventWait) {
        testsupport::iterateUntil(done, limit);
        return done();
    }
    std::string state() const {
        const LoadState& now = host->state.get();
        if (now.kind == LoadState::Kind::ready) return "ready";
        if (now.kind == LoadState::Kind::loading) return "loading";
        return "offline(" + now.reason + ")";
    }
    std::size_t asked(const std::string& path) const {
        const auto requests = server.requests();
        return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), path));
    }
};

// The user's browser for http links, in the test's private XDG folders: writes each address
// it is given to its log, which starts empty; given a sign-in page, it stands for the student
// choosing an account: it asks the provider for the page, then follows the redirect back with
// the state and a code, keeping the answer beside the log, unless a "stay" file lies there.
std::filesystem::path installTestBrowser() {
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(data && *data);
    const std::filesystem::path home(data ? data : "/nonexistent");
    const auto applications = home / "applications";
    std::filesystem::create_directories(applications);
    // Paths that stay the same from test to test, whatever the desktop keeps of the entry.
    const auto script = home / "talvor-test-browser.py";
    const auto opened = home / "talvor-test-browser.log";
    std::ofstream(opened, std::ios::trunc);
    std::ofstream(script) << "import os, sys, urllib.parse, urllib.request\n"
                          << "home = " << std::quoted(home.string()) << "\n"
                          << "url = sys.argv[1]\n"
                          << "open(os.path.join(home, 'talvor-test-browser.log'), 'a').write(url + '\\n')\n"
                          << "query = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)\n"
                          << "if 'redirect_uri' in query and not os.path.exists(os.path.join(home, 'stay')):\n"
                          << "    urllib.request.urlopen(url).read()\n"
                          << "    back = query['redirect_uri'][0] + '?state=' + "
                             "urllib.parse.quote(query['state'][0]) + '&code=4%2Fcode'\n"
                          << "    page = urllib.request.urlopen(back).read()\n"
                          << "    open(os.path.join(home, 'returned.html'), 'wb').write(page)\n";
    std::ofstream(applications / "talvor-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=python3 " << script.string()
        << " %u\nMimeType=x-scheme-handler/http;\n";
    EXPECT_TRUE(testsupport::runCommand("xdg-mime default talvor-test-browser.desktop x-scheme-handler/http"));
    return opened;
}

TEST(WebHost, TheStubPlannerIsReadyAndTalksThroughTheBridgeFromItsMainFrameOnly) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    const auto browserLog = installTestBrowser();
    WebHostOnDisplay f;
    f.start();
    ASSERT_TRUE(f.until([&] {
        return f.host->state.get().kind == LoadState::Kind::ready && f.host->snapshot.get() && !f.log.empty();
    })) << f.state();

    // The snapshot the page posted at load reached every consumer in order, after its reply.
    EXPECT_EQ(
        untimed(f.log.take()),
        (Lines{"DueNotifications.update 2", "AppleSync.snapshot+syncSoon 2", "SessionShortcuts.update 2",
               "SpotlightIndex.update 2", "WidgetFeed.update 2", "ClassReminders.update 2", "SessionReminders.update 2",
               "GoalShortcuts.update 2", "DockFeatures.snapshot+applyBadge 2", "FloatingTimer.update 2",
               "DistractionShield.update 2", "WidgetTickInbox.process 2", "StudyFocus.update 2"}));
    EXPECT_TRUE(f.until([&] { return f.page("return window.stubReplies.length") == JSONValue(1); }));
    EXPECT_EQ(f.page("return window.stubReplies"), JSONValue(JSONValue::Array{true}));

    // The user agent ends with the program's name; with no notification server on the bus the
    // permission is "default".
    const auto agent = f.page("return navigator.userAgent");
    ASSERT_TRUE(agent && agent->stringValue());
    EXPECT_TRUE(agent->stringValue()->ends_with(std::string(" ") + WebController::kApplicationName))
        << *agent->stringValue();
    EXPECT_EQ(f.page("return window.__plannerNotificationPermission"), JSONValue("default"));
    EXPECT_FALSE(sessionBusNameHasOwnerNow("org.freedesktop.Notifications"));

    // With the mock notification daemon on the bus, the refreshed permission is "granted".
    testsupport::ChildProcess daemon(testsupport::standInService({"--template", "notification_daemon"}),
                                     folder.path() / "dbusmock.log");
    ASSERT_TRUE(f.until([&] { return testsupport::finish(sessionBusNameHasOwner("org.freedesktop.Notifications")); },
                        testsupport::kEventWait))
        << testsupport::readFile(folder.path() / "dbusmock.log");
    EXPECT_TRUE(sessionBusNameHasOwnerNow("org.freedesktop.Notifications"));
    f.run(f.host->refreshNotificationPermission());
    EXPECT_EQ(f.page("return window.stubLog.slice(-1)[0]"),
              JSONValue("__plannerSetNotificationPermission(\"granted\")"));

    // The main frame's messages reach their rows and get their replies; a message JSON cannot
    // hold is refused.
    const std::string post =
        "try { return await window.webkit.messageHandlers.planner.postMessage(message); } "
        "catch (error) { return 'refused ' + error.message; }";
    EXPECT_EQ(f.page(post, {{"message", JSONObject{{"type", "macSettings"}, {"op", "get"}}}}),
              JSONValue(JSONObject{{"ok", true}}));
    EXPECT_EQ(f.page(post, {{"message", JSONObject{{"type", "google"}}}}), JSONValue("id-token"));
    EXPECT_EQ(untimed(f.log.take()), (Lines{R"(macSettings {"type":"macSettings","op":"get"})", "google.signIn"}));
    EXPECT_EQ(f.page("const message = {type: 'snapshot'}; message.self = message; " + post),
              JSONValue("refused Bad message"));

    // An embedded frame of another site loads, and none of its tries reaches the program.
    const std::string frame = "http://localhost:" + std::to_string(f.server.port()) + "/frame.html";
    f.page(
        "window.frameTries = []; window.addEventListener('message', (event) => { if (event.data.frameTries) "
        "window.frameTries = event.data.frameTries; }); const frame = document.createElement('iframe'); "
        "frame.src = src; frame.style = 'width: 520px; height: 90px; border: 1px solid #999'; "
        "document.querySelector('main').appendChild(frame);",
        {{"src", frame}});
    ASSERT_TRUE(
        f.until([&] { return f.page("return window.frameTries.length") == JSONValue(3); }, testsupport::kEventWait));
    EXPECT_EQ(f.page("return window.frameTries"),
              JSONValue(JSONValue::Array{"google threw TypeError", "macSettings threw TypeError",
                                         "top document SecurityError"}));
    EXPECT_TRUE(testsupport::stillAfter(
        300ms, [&] { return f.log.empty(); }, testsupport::loopMoment))
        << testing::PrintToString(f.log.take());
    EXPECT_EQ(f.state(), "ready");

    const unsigned long windowId = testsupport::xWindowOf(f.window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(windowId, testsupport::kEventWait));
    testsupport::settleForScreenshot(1s, testsupport::loopMoment);  // the frame drawn too
    EXPECT_TRUE(testsupport::saveScreenshot(windowId, "web-ready"));

    // A link to another site, followed in the main frame, goes to the user's browser; the page
    // stays as it was and ready.
    const std::string away = "http://localhost:" + std::to_string(f.server.port()) + "/planner.html?away";
    f.page("const link = document.createElement('a'); link.href = away; document.body.appendChild(link); link.click();",
           {{"away", away}});
    EXPECT_TRUE(f.until([&] { return contents(browserLog) == away + "\n"; }, testsupport::kEventWait))
        << contents(browserLog);
    EXPECT_EQ(untimed(f.log.take()), Lines{"open " + away});
    EXPECT_EQ(f.page("return location.href"), JSONValue(f.site));
    EXPECT_EQ(f.state(), "ready");

    // The page's process ends: loading, then ready again on a second request.
    const std::size_t before = f.asked("/planner.html");
    std::vector<std::string> states;
    f.host->state.observe([&] { states.push_back(f.state()); });
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(f.view->widget()));
    EXPECT_TRUE(f.until([&] { return states.size() >= 2; }));
    EXPECT_EQ(states, (Lines{"loading", "ready"}));
    EXPECT_EQ(f.asked("/planner.html"), before + 1);
}

// A page of another origin (the same loopback host on another port) never shows in the window,
// whether the site's script or an embedded frame of that origin moves the window there without
// a click: the move is refused with one log line, nothing opens, and the program answers none
// of that page's messages. A message too long to read is refused by the relay, unread.
TEST(WebHost, AnotherOriginNeverTakesTheWindow) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const auto browserLog = installTestBrowser();
    WebHostOnDisplay f;
    testsupport::WebFixtureServer other{testsupport::fixture("web")};
    f.start();
    ASSERT_TRUE(f.until([&] {
        return f.host->state.get().kind == LoadState::Kind::ready && f.host->snapshot.get() && !f.log.empty();
    })) << f.state();
    f.log.take();
    const std::string evil = other.url("/evil.html");
    const std::string refused =
        "log refused to move the window to " + evil + ": another site, not asked for by the user";
    // What was logged, and still is once any message of the other page has had its time.
    auto settled = [&] {
        Lines lines;
        testsupport::stillAfter(
            500ms,
            [&] {
                for (std::string& line : untimed(f.log.take())) lines.push_back(std::move(line));
                return lines.size() <= 1;
            },
            testsupport::loopMoment);
        return lines;
    };

    // The site's own script.
    const std::string away = f.server.url("/away.html?to=" + evil);
    f.view->load(away);
    ASSERT_TRUE(f.until([&] { return !f.log.empty(); }, testsupport::kEventWait));
    EXPECT_EQ(settled(), Lines{refused});
    EXPECT_EQ(f.page("return location.href"), JSONValue(away));

    // An embedded frame of the other origin, in the site's page.
    f.host->load();
    ASSERT_TRUE(f.until([&] { return f.host->state.get().kind == LoadState::Kind::ready; })) << f.state();
    f.log.take();
    const std::string mover = other.url("/top-mover.html?to=" + evil);
    f.page(
        "const frame = document.createElement('iframe'); frame.src = src; "
        "frame.style = 'width: 520px; height: 90px; border: 1px solid #999'; "
        "document.querySelector('main').appendChild(frame);",
        {{"src", mover}});
    ASSERT_TRUE(f.until([&] { return !f.log.empty(); }, testsupport::kEventWait));
    EXPECT_EQ(settled(), Lines{refused});
    EXPECT_EQ(f.page("return location.href"), JSONValue(f.site));
    EXPECT_EQ(contents(browserLog), "");
    const unsigned long windowId = testsupport::xWindowOf(f.window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(windowId, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(windowId, "web-another-origin-refused"));

    // 100 MB in one message: refused before it crosses, the program's loop free all along.
    MainLoop::Duration longestGap{0};
    auto lastTick = std::chrono::steady_clock::now();
    const morvane::TimerId ticking = f.loop.every(MainLoop::Duration(10), [&] {
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, std::chrono::duration_cast<MainLoop::Duration>(now - lastTick));
        lastTick = now;
    });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(f.page("const message = {type: 'snapshot', data: 'x'.repeat(100 * 1024 * 1024)}; "
                     "try { await window.webkit.messageHandlers.planner.postMessage(message); return 'answered'; } "
                     "catch (error) { return 'refused ' + error.message; }"),
              JSONValue("refused Bad message"));
    const auto answered = std::chrono::steady_clock::now();
    f.loop.cancel(ticking);
    std::printf("a 100 MB message refused in %lld ms; the program's loop paused at most %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(answered - asked).count()),
                static_cast<long long>(longestGap.count()));
    EXPECT_TRUE(f.log.take().empty());
    EXPECT_EQ(f.state(), "ready");
}

// The page's "google" message signs in through the student's default browser (a script that
// stands for it): the program shows its "Continue in your browser" window, the browser comes
// back to the loopback with the state and a code, the code goes to the token endpoint, and the
// page gets the ID token. Cancel in the program's window tells the page "cancelled", and so it
// tells a second ask made while the first was open.
TEST(WebHost, GoogleSignInGoesThroughTheDefaultBrowser) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const auto browserLog = installTestBrowser();
    const auto browserHome = browserLog.parent_path();
    WebHostOnDisplay f;
    // Both of the provider's hosts; what is not scripted goes on to the fixture server.
    testsupport::FaultProxy provider(f.server.port());
    GioLauncher opener;
    GioLoopbackListener listener;
    GtkSignInWindow window([&] { return GTK_WINDOW(f.window); });
    LoopbackBrowserSession browser(listener, opener, window);
    f.signIn = [&] {
        return std::make_shared<GoogleOAuth>(
            GoogleOAuth::Dependencies{"1234-test.apps.googleusercontent.com", browser, GoogleOAuth::tokenSender(),
                                      GoogleOAuth::Provider{"http://" + provider.host(), "http://" + provider.host()}});
    };
    f.start();
    ASSERT_TRUE(f.until([&] { return f.host->state.get().kind == LoadState::Kind::ready; })) << f.state();
    using Step = testsupport::FaultProxy::Step;
    const std::string post =
        "try { return await window.webkit.messageHandlers.planner.postMessage({type: 'google'}); } "
        "catch (error) { return 'refused ' + error.message; }";
    auto answerOf = [&](morvane::TaskHandle<WebView::Result> asked) {
        EXPECT_TRUE(f.until([&] { return asked.isDone(); }));
        return testsupport::finish([](morvane::TaskHandle<WebView::Result> done) -> Task<WebView::Result> {
                   co_return co_await done;
               }(asked))
            .value;
    };

    // The student cancels in the program's window while the browser shows the provider's page;
    // a second ask meanwhile brings that window forward and gets the same answer.
    std::ofstream(browserHome / "stay");
    auto first = morvane::spawn(f.view->call(post, {}));
    ASSERT_TRUE(f.until([&] { return window.widget() && gtk_widget_get_mapped(window.widget()); }));
    EXPECT_TRUE(f.until([&] { return contents(browserLog).find("/o/oauth2/v2/auth?") != std::string::npos; },
                        testsupport::kEventWait));
    auto second = morvane::spawn(f.view->call(post, {}));
    EXPECT_TRUE(testsupport::stillAfter(
        300ms, [&] { return !second.isDone(); }, testsupport::loopMoment));
    const unsigned long shown = testsupport::xWindowOf(window.widget());
    EXPECT_TRUE(testsupport::waitUntilDrawn(shown, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(shown, "web-google-sign-in"));
    gtk_dialog_response(GTK_DIALOG(window.widget()), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(answerOf(first), JSONValue("refused cancelled"));
    EXPECT_EQ(answerOf(second), JSONValue("refused cancelled"));
    EXPECT_FALSE(window.widget());
    const std::string openedOnce = contents(browserLog);
    EXPECT_EQ(std::count(openedOnce.begin(), openedOnce.end(), '\n'), 1) << openedOnce;

    // The browser comes back with the state and a code.
    std::filesystem::remove(browserHome / "stay");
    provider.script(Step::answer(200, "<!DOCTYPE html><title>Provider</title><p>Choose an account", "text/html"),
                    "/o/oauth2/v2/auth");
    provider.script(Step::answer(200, R"({"id_token":"eyJ.student.sig","access_token":"ya29.a0","expires_in":3599})"),
                    "/token");
    EXPECT_EQ(f.page(post), JSONValue("eyJ.student.sig"));
    EXPECT_FALSE(window.widget());
    EXPECT_NE(contents(browserHome / "returned.html").find("You can close this tab"), std::string::npos);

    // The code went to the token endpoint with the verifier whose challenge the provider saw,
    // and the loopback address the browser came back to.
    std::vector<testsupport::FaultProxy::Request> asked;
    for (const auto& request : provider.log())
        if (request.path() == "/o/oauth2/v2/auth" || request.path() == "/token") asked.push_back(request);
    ASSERT_EQ(asked.size(), 2u);
    const std::string authorization = "http://" + provider.host() + asked[0].target;
    EXPECT_TRUE(asked[0].target.starts_with(
        "/o/oauth2/v2/auth?client_id=1234-test.apps.googleusercontent.com&redirect_uri=http://127.0.0.1:"))
        << asked[0].target;
    const std::string redirect = *GoogleOAuth::queryItem(authorization, "redirect_uri");
    EXPECT_TRUE(redirect.ends_with("/oauthredirect")) << redirect;
    EXPECT_EQ(asked[1].method, "POST");
    EXPECT_EQ(asked[1].path(), "/token");
    EXPECT_EQ(asked[1].header("Content-Type"), "application/x-www-form-urlencoded");
    const std::string verifier = *GoogleOAuth::queryItem("?" + asked[1].body, "code_verifier");
    EXPECT_EQ(GoogleOAuth::codeChallenge(verifier), GoogleOAuth::queryItem(authorization, "code_challenge"));
    EXPECT_EQ(verifier.size(), 64u);
    EXPECT_TRUE(asked[1].body.starts_with(
        "code=4%2Fcode&client_id=1234%2Dtest%2Eapps%2Egoogleusercontent%2Ecom&code_verifier="))
        << asked[1].body;
    EXPECT_EQ(GoogleOAuth::queryItem("?" + asked[1].body, "redirect_uri"), redirect);
}

// Another local program opens 1,000 connections to the sign-in's loopback port and sends
// nothing, then a return with another state, then one with none: the listener holds only a few
// connections at a time (the process stays far from its 1,024 descriptors), refuses both
// returns with 400 and waits on, and the browser's real return then signs in. When the sign-in
// ends, every connection it still held is closed.
TEST(WebHost, GoogleSignInOutlastsAFloodOfIdleConnectionsAndForgedReturns) {
    testsupport::TemporaryFolder folder;
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaultBrowser opener{log};
    testsupport::FakeSignInWindow window{log};
    testsupport::WebFixtureServer upstream{testsupport::fixture("web")};
    testsupport::FaultProxy provider(upstream.port());
    provider.script(testsupport::FaultProxy::Step::answer(200, R"({"id_token":"eyJ.student.sig"})"), "/token");
    // The descriptors of a session's usual limit, for this test only.
    struct DescriptorLimit {
        rlimit before{};
        DescriptorLimit() {
            EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
            rlimit lower = before;
            lower.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
            EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lower), 0);
        }
        ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &before); }
    } descriptorLimit;
    const auto openDescriptors = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };

    GioLoopbackListener listener;
    LoopbackBrowserSession browser(listener, opener, window);
    GoogleOAuth signIn({"1234-test.apps.googleusercontent.com", browser, GoogleOAuth::tokenSender(),
                        GoogleOAuth::Provider{"http://" + provider.host(), "http://" + provider.host()}});
    auto result = morvane::spawn(signIn.signIn());
    ASSERT_TRUE(testsupport::iterateUntil([&] { return !opener.opened.empty(); }, testsupport::kEventWait));
    const std::string redirect = *GoogleOAuth::queryItem(opener.opened, "redirect_uri");
    const std::string state = *GoogleOAuth::queryItem(opener.opened, "state");
    const std::string port = redirect.substr(redirect.rfind(':') + 1, redirect.find('/', 7) - redirect.rfind(':') - 1);
    const auto descriptors = openDescriptors();

    // The idle connections, from a process of their own; it says how many the listener closed.
    const auto flood = folder.path() / "flood.py";
    std::ofstream(flood)
        << "import selectors, socket, sys, time\n"
           "port = int(sys.argv[1])\n"
           "socks = []\n"
           "for _ in range(1000):\n"
           "    s = socket.socket()\n"
           "    s.setblocking(False)\n"
           "    s.connect_ex(('127.0.0.1', port))\n"
           "    socks.append(s)\n"
           "pending = selectors.DefaultSelector()\n"
           "for s in socks: pending.register(s, selectors.EVENT_WRITE)\n"
           "connected, give_up = 0, time.time() + 60\n"
           "while connected < len(socks) and time.time() < give_up:\n"
           "    for key, _ in pending.select(1):\n"
           "        pending.unregister(key.fileobj)\n"
           "        if key.fileobj.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0: connected += 1\n"
           "print('opened', connected, flush=True)\n"
           "time.sleep(600)\n";
    const auto floodLog = folder.path() / "flood.log";
    testsupport::ChildProcess idle({"/usr/bin/python3", flood.string(), port}, floodLog);
    const auto said = [](const std::filesystem::path& file, const std::string& line) {
        return testsupport::readFile(file).find(line + "\n") != std::string::npos;
    };
    ASSERT_TRUE(testsupport::iterateUntil([&] { return said(floodLog, "opened 1000"); }, testsupport::kEventWait))
        << testsupport::readFile(floodLog);
    EXPECT_LE(openDescriptors(), descriptors + static_cast<long>(GioLoopbackListener::kMostOpen) + 4);
    EXPECT_FALSE(result.isDone());

    // A request to the loopback as a browser sends it: its status and body, from a process of
    // its own while the loop serves.
    int asked = 0;
    const auto request = [&](const std::string& query) {
        const auto out = folder.path() / ("request-" + std::to_string(++asked) + ".log");
        testsupport::ChildProcess client({"/usr/bin/python3", "-c",
                                          "import sys, urllib.request, urllib.error\n"
                                          "try:\n"
                                          "    answer = urllib.request.urlopen(sys.argv[1], timeout=30)\n"
                                          "    print(answer.status, answer.read().decode())\n"
                                          "except urllib.error.HTTPError as error:\n"
                                          "    print(error.code)\n",
                                          redirect + query},
                                         out);
        std::optional<int> status;
        EXPECT_TRUE(testsupport::iterateUntil([&] { return (status = client.wait(0ms)).has_value(); },
                                              testsupport::kEventWait));
        return testsupport::readFile(out);
    };
    EXPECT_EQ(request("?state=forged&code=4%2Fforged"), "400\n");
    EXPECT_EQ(request("?code=4%2Fforged"), "400\n");
    EXPECT_FALSE(result.isDone());
    const std::string returned = request("?state=" + state + "&code=4%2Fcode");
    EXPECT_TRUE(returned.starts_with("200 ")) << returned;
    EXPECT_NE(returned.find("You can close this tab"), std::string::npos) << returned;
    ASSERT_TRUE(testsupport::iterateUntil([&] { return result.isDone(); }, testsupport::kEventWait));
    std::optional<GoogleSignIn::Result> signedIn;
    auto take = [](morvane::TaskHandle<GoogleSignIn::Result> done,
                   std::optional<GoogleSignIn::Result>& into) -> Task<void> { into = co_await done; };
    const auto took = morvane::spawn(take(result, signedIn));
    testsupport::iterateUntil([&] { return took.isDone(); }, testsupport::kEventWait);
    ASSERT_TRUE(signedIn);
    const auto* tokens = std::get_if<GoogleSignIn::Tokens>(&*signedIn);
    ASSERT_TRUE(tokens) << std::get<GoogleSignIn::Failure>(*signedIn).description;
    EXPECT_EQ(tokens->idToken, "eyJ.student.sig");
    std::vector<std::string> codes;
    for (const auto& entry : provider.log())
        if (entry.path() == "/token") codes.push_back(*GoogleOAuth::queryItem("?" + entry.body, "code"));
    EXPECT_EQ(codes, std::vector<std::string>{"4/code"});

    // The sign-in over, nothing of the flood stays open in the program, though the flood holds
    // its end of every connection still.
    EXPECT_TRUE(
        testsupport::iterateUntil([&] { return openDescriptors() <= descriptors + 2; }, testsupport::kEventWait))
        << openDescriptors() << " descriptors open, " << descriptors
        << " before the flood (the token request keeps two)";
    EXPECT_FALSE(idle.wait(0ms));
}

TEST(WebHost, AStalledOrRefusedLoadRetriesFromTheCacheOnceThenGoesOffline) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    {
        // Each load given 20 s: a busy machine's web process may take seconds to send a request,
        // and the retry must reach the server before its own time runs out.
        WebHostOnDisplay f(MainLoop::Duration(20000));
        f.server.stall("/stalled.html");
        f.site = f.server.url("/stalled.html");
        f.start();
        ASSERT_TRUE(
            f.until([&] { return f.host->state.get().kind == LoadState::Kind::offline; }, testsupport::kEventWait))
            << f.state();
        EXPECT_EQ(f.state(), "offline(The request timed out.)");
        const auto heads = f.server.heads();
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_EQ(heads[0].find("max-stale"), std::string::npos) << heads[0];
        EXPECT_NE(heads[1].find("Cache-Control: max-stale"), std::string::npos) << heads[1];
    }
    {
        WebHostOnDisplay f;
        // A port held refused (WebKit refuses the low ones on its own).
        const testsupport::RefusedPort closed;
        f.site = "http://127.0.0.1:" + std::to_string(closed.port()) + "/planner.html";
        std::vector<std::string> states;
        f.host->state.observe([&] { states.push_back(f.state()); });
        f.start();
        ASSERT_TRUE(
            f.until([&] { return f.host->state.get().kind == LoadState::Kind::offline; }, testsupport::kEventWait))
            << f.state();
        EXPECT_NE(f.state().find("offline(Could not connect"), std::string::npos) << f.state();
        EXPECT_EQ(states.size(), 1u);  // loading throughout the cache's try
        EXPECT_EQ(f.asked("/planner.html"), 0u);
    }
}

}  // namespace
}  // namespace talvor
