/*
 * Drives a sign-in session over a loopback listener, and the Google sign-in built on it, with a
 * virtual clock and fakes for the listener, the browser and the window. Each session runs as a
 * spawned coroutine that stays suspended until the test lets a request arrive, presses Cancel or
 * moves the clock. Its outcome lands in an optional that is empty while the session still waits,
 * and the shared call log shows what was opened and closed, in order. The loop has to run after an
 * event before the outcome is read.
 */
#include "App/Web/LoopbackBrowserSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Web/GoogleOAuth.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeSignIn.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Kind = BrowserSession::Outcome::Kind;

// The order of the members matters: the log refers to the loop, the fakes to the log and the
// session to the fakes, so each is built after what it uses and destroyed before it.
struct SessionFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeLoopbackListener listener{log};
    testsupport::FakeDefaultBrowser browser{log};
    testsupport::FakeSignInWindow window{log};
    LoopbackBrowserSession session{listener, browser, window};

    // Starts a session whose page address is the redirect address given, after "page?".
    std::optional<BrowserSession::Outcome>& start() {
        // The lambda captures nothing on purpose. Captures live in the lambda object, which is
        // gone once start returns while the coroutine is still suspended; the reference parameters
        // lead to members of the fixture, which live on.
        auto run = [](BrowserSession& session, std::optional<BrowserSession::Outcome>& out) -> morvane::Task<void> {
            // The first function builds the page address from the redirect address, and the second
            // decides whether a returned address belongs to this session: one ending in "state=S"
            // does, one ending in "state=forged" does not.
            out = co_await session.authenticate([](const std::string& redirect) { return "page?" + redirect; },
                                                [](const std::string& url) { return url.ends_with("state=S"); });
        };
        morvane::spawn(run(session, outcome));
        // Runs the session up to the point where it waits for the outside. The reference returned
        // is to the member, so an answer that comes later appears in the same place.
        loop.runUntilIdle();
        return outcome;
    }
    // Cuts each log line after its first space and keeps later ones, so "listener.listen
    // /oauthredirect" stays whole. Taking the lines also empties the log, so each call reports
    // just what happened since the one before.
    std::vector<std::string> calls() {
        std::vector<std::string> lines = log.take();
        for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
        return lines;
    }
    std::optional<BrowserSession::Outcome> outcome;
};

TEST(LoopbackBrowserSession, TheBrowserComesBackToTheLoopback) {
    SessionFixture f;
    EXPECT_FALSE(f.start());
    EXPECT_EQ(f.browser.opened, "page?http://127.0.0.1:4711/oauthredirect");
    // Listening comes first because the address the browser opens already carries the listener's
    // port, 4711 here.
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"listener.listen /oauthredirect", "browser.open", "window.show"}));
    // Another program's requests, whole addresses the caller does not accept, are refused and
    // the session waits on.
    EXPECT_EQ(f.listener.arrive("/oauthredirect?code=4%2Fc&state=forged"), "400");
    // The bare path has no state at all and is refused just as a wrong one is.
    EXPECT_EQ(f.listener.arrive("/oauthredirect"), "400");
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.outcome);
    EXPECT_TRUE(f.calls().empty());
    EXPECT_EQ(f.listener.arrive("/oauthredirect?code=4%2Fc&state=S"), "200");
    f.loop.runUntilIdle();
    ASSERT_TRUE(f.outcome);
    EXPECT_EQ(f.outcome->kind, Kind::callback);
    // The outcome holds the whole address with its percent escapes untouched: "4%2Fc" is not
    // decoded at this level.
    EXPECT_EQ(f.outcome->url, "http://127.0.0.1:4711/oauthredirect?code=4%2Fc&state=S");
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"listener.close", "window.close"}));
    // The time limit went with it.
    f.loop.advance(std::chrono::minutes(10));
    // Ten minutes is well past the limit, so a timer still running would have had its chance to
    // close things a second time.
    EXPECT_TRUE(f.calls().empty());
}

TEST(LoopbackBrowserSession, CancelTheTimeLimitAndASecondAskEachEndAsTheyShould) {
    {
        SCOPED_TRACE("Cancel in the program's window");
        SessionFixture f;
        f.start();
        // Drops the calls made while starting, so the comparison below sees only those that end
        // the session.
        f.calls();
        f.window.pressCancel();
        f.loop.runUntilIdle();
        ASSERT_TRUE(f.outcome);
        EXPECT_EQ(f.outcome->kind, Kind::cancelled);
        EXPECT_EQ(f.calls(), (std::vector<std::string>{"listener.close", "window.close"}));
        // A late request finds the listener closed.
        EXPECT_EQ(f.listener.arrive("/oauthredirect?state=S"), "closed");
    }
    {
        SCOPED_TRACE("no answer in five minutes");
        SessionFixture f;
        f.start();
        // Stopping one tick short and then adding that tick pins the limit to exactly five minutes
        // from the start. Advancing the clock also resumes the session, so no separate run of the
        // loop is needed.
        f.loop.advance(std::chrono::minutes(5) - MainLoop::Duration(1));
        EXPECT_FALSE(f.outcome);
        f.loop.advance(MainLoop::Duration(1));
        ASSERT_TRUE(f.outcome);
        EXPECT_EQ(f.outcome->kind, Kind::cancelled);
    }
    {
        SCOPED_TRACE("a second ask brings the first forward and starts nothing");
        SessionFixture f;
        f.session.bringForward();  // nothing under way: nothing to show
        f.start();
        f.calls();
        f.session.bringForward();
        std::optional<BrowserSession::Outcome> second;
        auto run = [](BrowserSession& session, std::optional<BrowserSession::Outcome>& out) -> morvane::Task<void> {
            // No address comes back to this ask, so it needs no function to accept one.
            out = co_await session.authenticate([](const std::string&) { return "other"; }, nullptr);
        };
        morvane::spawn(run(f.session, second));
        f.loop.runUntilIdle();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::cannotStart);
        // One window.present and no second listen, open or show: the running session keeps its
        // listener and its window.
        EXPECT_EQ(f.calls(), (std::vector<std::string>{"window.present"}));
        EXPECT_FALSE(f.outcome);
    }
    {
        SCOPED_TRACE("no browser opens");
        SessionFixture f;
        // The failure to open is met after listening has begun, so the session has to undo what it
        // started, with the same two closing calls as a normal end.
        f.browser.opens = false;
        f.start();
        ASSERT_TRUE(f.outcome);
        EXPECT_EQ(f.outcome->kind, Kind::cannotStart);
        EXPECT_EQ(f.calls(), (std::vector<std::string>{"listener.listen /oauthredirect", "browser.open", "window.show",
                                                       "listener.close", "window.close"}));
    }
    {
        SCOPED_TRACE("nothing can listen");
        SessionFixture f;
        // With no port there is no redirect address to build a page from. The session ends before
        // the browser or the window is touched, so nothing is left to close.
        f.listener.port.reset();
        f.start();
        ASSERT_TRUE(f.outcome);
        EXPECT_EQ(f.outcome->kind, Kind::cannotStart);
        EXPECT_EQ(f.calls(), (std::vector<std::string>{"listener.listen /oauthredirect"}));
    }
}

// The whole sign-in over the loopback session: what the browser comes back with, or does not,
// decides the page's answer.
TEST(LoopbackBrowserSession, GoogleSignInEndsAsTheStudentAndTheProviderDecide) {
    // One row plays the student and the provider. The act runs once the page is open, tokenAnswer
    // is what the token server replies, and expected is the result as one line of text. An empty
    // tokenAnswer also says that no token request may be sent.
    struct Case {
        const char* name;
        std::function<void(SessionFixture&, const std::string& state)> act;
        std::optional<morvane::HTTPResponse> tokenAnswer;
        std::string expected;
    };
    const std::string bad = GoogleOAuth::kBadResponse;
    const Case cases[] = {
        {"signed in",
         [](SessionFixture& f, const std::string& state) {
             f.listener.arrive("/oauthredirect?state=" + state + "&code=4%2Fc");
         },
         morvane::HTTPResponse{200, {}, R"({"id_token":"ID"})"}, "tokens ID"},
        {"a forged return, then the provider's",
         [](SessionFixture& f, const std::string& state) {
             EXPECT_EQ(f.listener.arrive("/oauthredirect?state=forged&code=c"), "400");
             EXPECT_EQ(f.listener.arrive("/oauthredirect?code=c"), "400");
             // Four of the five minutes pass after the refused returns, and the genuine one is
             // still accepted.
             f.loop.advance(std::chrono::minutes(4));
             EXPECT_EQ(f.listener.arrive("/oauthredirect?state=" + state + "&code=4%2Fc"), "200");
         },
         morvane::HTTPResponse{200, {}, R"({"id_token":"ID"})"}, "tokens ID"},
        {"only forged returns, until the time limit",
         [](SessionFixture& f, const std::string&) {
             EXPECT_EQ(f.listener.arrive("/oauthredirect?state=forged&code=c"), "400");
             // A refused return does not stop the clock, so the session still ends at its limit.
             f.loop.advance(std::chrono::minutes(5));
         },
         std::nullopt, "cancelled"},
        {"cancelled", [](SessionFixture& f, const std::string&) { f.window.pressCancel(); }, std::nullopt, "cancelled"},
        {"timed out", [](SessionFixture& f, const std::string&) { f.loop.advance(std::chrono::minutes(5)); },
         std::nullopt, "cancelled"},
        {"the token exchange refused",
         [](SessionFixture& f, const std::string& state) {
             f.listener.arrive("/oauthredirect?state=" + state + "&code=c");
         },
         morvane::HTTPResponse{200, {}, R"({"error":"invalid_grant"})"}, "failed " + bad + "invalid_grant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        std::vector<morvane::HTTPRequest> sent;
        // The sender keeps references to sent and c, so both have to outlive the sign-in. It reads
        // tokenAnswer without a check, which means a row without one must never get as far as the
        // exchange.
        GoogleOAuth signIn({"1.apps.googleusercontent.com", f.session,
                            [&](morvane::HTTPRequest request) -> morvane::Task<morvane::HTTPResponse> {
                                sent.push_back(request);
                                co_return *c.tokenAnswer;
                            },
                            GoogleOAuth::Provider{"https://accounts.test", "https://tokens.test"}});
        std::optional<GoogleSignIn::Result> result;
        auto run = [](GoogleOAuth& signIn, std::optional<GoogleSignIn::Result>& out) -> morvane::Task<void> {
            out = co_await signIn.signIn();
        };
        morvane::spawn(run(signIn, result));
        f.loop.runUntilIdle();
        ASSERT_FALSE(result);
        // The sign-in chooses the state itself, so the test has to read it from the opened address
        // before it can play a genuine return.
        const std::optional<std::string> state = GoogleOAuth::queryItem(f.browser.opened, "state");
        ASSERT_TRUE(state);
        EXPECT_EQ(GoogleOAuth::queryItem(f.browser.opened, "redirect_uri"), "http://127.0.0.1:4711/oauthredirect");
        c.act(f, *state);
        f.loop.runUntilIdle();
        ASSERT_TRUE(result);
        // Folds both kinds of result into the text of the expected column: an idToken of "ID"
        // becomes "tokens ID", and a failure is either "cancelled" or "failed " and its
        // description.
        if (const auto* tokens = std::get_if<GoogleSignIn::Tokens>(&*result)) {
            EXPECT_EQ("tokens " + tokens->idToken, c.expected);
        } else {
            const auto& failure = std::get<GoogleSignIn::Failure>(*result);
            EXPECT_EQ(failure.cancelled ? "cancelled" : "failed " + failure.description, c.expected);
        }
        EXPECT_EQ(sent.size(), c.tokenAnswer ? 1u : 0u);
        if (!sent.empty()) {
            EXPECT_TRUE(sent[0].body.value_or("").ends_with(
                "&redirect_uri=http%3A%2F%2F127%2E0%2E0%2E1%3A4711%2Foauthredirect&grant_type=authorization_code"))
                << sent[0].body.value_or("");
        }
    }
}

}  // namespace
}  // namespace talvor
