/*
 * Drives a whole sign-in, from the address of the authorization page to the tokens or the failure
 * text, with the browser and usually the token endpoint played by the test. A scripted browser
 * takes the page's address and hands back a prepared return; the sign-in then sends its token
 * request to a lambda that records it and answers or throws. The result is flattened to one line
 * of text, so a case is an expected string plus the number of requests sent. The last test swaps
 * the lambda for the real HTTP client, against a loopback endpoint and then a port that refuses.
 */
#include "App/Web/GoogleOAuth.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/services/FaultProxy.h"

namespace talvor {
namespace {

using Kind = BrowserSession::Outcome::Kind;

// Handed to the sign-in as the browser session's return address, so it turns up twice in what the
// sign-in makes: in the page's address and, escaped, in the token request's body.
const char* const kRedirect = "http://127.0.0.1:4711/oauthredirect";

// Answers at once, without waiting for a return. It never consults the sign-in's test of a return
// but keeps it for later, so a callback with a wrong state does reach the sign-in, whose own check
// the failure cases then exercise.
class ScriptedBrowser final : public BrowserSession {
public:
    // Returned as it stands unless a callback is set; then its url is replaced, and the kind still
    // comes from here.
    Outcome outcome;
    std::vector<std::string> asked;  // the page's address
    // Builds the callback from what was asked, for the right state.
    std::function<std::string(const std::string& url)> callback;

    // What the sign-in accepts as its return.
    std::function<bool(const std::string&)> accepts;

    morvane::Task<Outcome> authenticate(std::function<std::string(const std::string&)> pageURL,
                                        std::function<bool(const std::string&)> isReturn) override {
        // Assigned rather than appended: after several runs it holds the last page alone, and it
        // stays empty when the sign-in gave up before asking the browser.
        asked = {pageURL(kRedirect)};
        accepts = std::move(isReturn);
        // A copy, so that the scripted outcome is unchanged for the next run on the same browser.
        Outcome answer = outcome;
        if (callback) answer.url = callback(asked[0]);
        co_return answer;
    }
    void bringForward() override {}
};

const char* const kClient = "123-abc.apps.googleusercontent.com";
// Has a dash and an underscore on purpose of the exact-body test, where they come out as %2D and
// %5F: V%2De%5Fr1f1er.
const char* const kVerifier = "V-e_r1f1er";
const char* const kState = "St4te_-x";

// One sign-in's surroundings. A test sets the fields first and then calls run(), which reads them
// afresh, so the same fixture can run again with, say, another secret.
struct SignInFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    ScriptedBrowser browser;
    // Grows over successive runs; a test that runs more than once clears it before counting again.
    std::vector<morvane::HTTPRequest> sent;
    // What the token endpoint does: answer or throw.
    std::function<morvane::HTTPResponse()> endpoint = [] { return morvane::HTTPResponse{200, {}, "{}"}; };
    // The client id as the build would give it: none, empty or an unexpanded placeholder are all
    // possible inputs here.
    std::optional<std::string> property = std::string(kClient);
    std::optional<std::string> secret;

    GoogleSignIn::Result run() {
        // The source of random text is fixed so that addresses and bodies can be compared whole.
        // It tells the two uses apart by length: 64 characters asked for is the verifier, another
        // length is the state.
        GoogleOAuth signIn({property, browser,
                            [this](morvane::HTTPRequest request) -> morvane::Task<morvane::HTTPResponse> {
                                // Recorded before the endpoint runs, so a request whose endpoint
                                // throws still counts: the "refused" case expects 1.
                                sent.push_back(request);
                                co_return endpoint();
                            },
                            GoogleOAuth::Provider{"https://accounts.test", "https://tokens.test"},
                            [](std::size_t count) { return std::string(count == 64 ? kVerifier : kState); }, secret});
        return testsupport::runTask(loop, signIn.signIn());
    }
    // Scripts a return to the redirect address with this query, replacing whatever outcome was set
    // before.
    void answerWith(const std::string& query) {
        browser.outcome = {Kind::callback, "", ""};
        // The query is captured by value: callers pass temporaries, which are gone by the time
        // run() calls this.
        browser.callback = [query](const std::string&) { return std::string(kRedirect) + "?" + query; };
    }
};

// A missing access token leaves the trailing space, as in "tokens ID ", which the expected strings
// rely on.
std::string described(const GoogleSignIn::Result& result) {
    if (const auto* tokens = std::get_if<GoogleSignIn::Tokens>(&result))
        return "tokens " + tokens->idToken + " " + tokens->accessToken;
    const auto& failure = std::get<GoogleSignIn::Failure>(result);
    return (failure.cancelled ? "cancelled: " : "failed: ") + failure.description;
}

TEST(GoogleOAuth, ChallengeVerifierAndStateHaveTheirForms) {
    // RFC 7636, Appendix B.
    EXPECT_EQ(GoogleOAuth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    std::set<std::string> seen;
    // 43 is the shortest verifier RFC 7636 allows, and 64 is the length the fixture takes for the
    // verifier.
    for (const std::size_t count : {1u, 24u, 43u, 64u}) {
        const std::string text = GoogleOAuth::randomURLSafe(count);
        EXPECT_EQ(text.size(), count);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 4u);
    // A placeholder counts as no id wherever it stands in the text, as "a$(X)b" shows; a plain id
    // passes unchanged.
    for (const auto& [property, id] :
         std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{{std::nullopt, std::nullopt},
                                                                                        {"", std::nullopt},
                                                                                        {"$(GOOGLE_ID)", std::nullopt},
                                                                                        {"a$(X)b", std::nullopt},
                                                                                        {"abc", "abc"}})
        EXPECT_EQ(GoogleOAuth::clientID(property), id);
}

TEST(GoogleOAuth, TheFactoryMakesOneSignInEachTime) {
    ScriptedBrowser browser;
    // Both values are placeholders a build left unexpanded, so the sign-ins made here have no
    // client id to work with.
    const auto make = GoogleOAuth::factory(std::string("$(TALVOR_GOOGLE_OAUTH_CLIENT_ID)"),
                                           std::string("$(TALVOR_GOOGLE_OAUTH_CLIENT_SECRET)"), browser);
    const auto first = make();
    // The first is still held while the second is made, so the two cannot share an address by
    // reuse.
    EXPECT_NE(first, make());
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    EXPECT_EQ(described(testsupport::runTask(loop, first->signIn())),
              std::string("failed: ") + GoogleOAuth::kNotConfigured);
    EXPECT_TRUE(browser.asked.empty());  // no window
}

TEST(GoogleOAuth, ChallengesAgreeWithNodesCryptoLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    testsupport::TemporaryFolder folder;
    std::ofstream pairs(folder.path() / "pairs.txt", std::ios::binary);
    for (int i = 0; i < 10'000; ++i) {
        const std::string verifier = GoogleOAuth::randomURLSafe(64);
        pairs << verifier << ' ' << GoogleOAuth::codeChallenge(verifier) << '\n';
    }
    // Flushes the last pairs to disk before node opens the file; otherwise it could read a
    // shortened list.
    pairs.close();
    // Standard error is joined to the answer, so that a failing script's message shows in the
    // comparison below.
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() + "/pkce_check.js " +
                                                (folder.path() / "pairs.txt").string() + " 2>&1");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "ok 10000\n");
}

TEST(GoogleOAuth, TheAuthorizationURLAndTokenBodyAreExact) {
    SignInFixture f;
    // The code is decoded from the return and encoded again for the body: 4%2F0Ab-c.d becomes
    // 4/0Ab-c.d, then 4%2F0Ab%2Dc%2Ed.
    f.answerWith(std::string("state=") + kState + "&code=4%2F0Ab-c.d");
    f.endpoint = [] { return morvane::HTTPResponse{200, {}, R"({"id_token":"ID","access_token":"AT"})"}; };
    EXPECT_EQ(described(f.run()), "tokens ID AT");
    ASSERT_EQ(f.browser.asked.size(), 1u);
    // The query of the page's address leaves the colon and slashes of the redirect as they are and
    // escapes the spaces in the scope; compare the body below.
    EXPECT_EQ(f.browser.asked[0],
              "https://accounts.test/o/oauth2/v2/auth?client_id=123-abc.apps.googleusercontent.com"
              "&redirect_uri=http://127.0.0.1:4711/oauthredirect&response_type=code"
              "&scope=openid%20email%20profile&code_challenge=" +
                  GoogleOAuth::codeChallenge(kVerifier) +
                  "&code_challenge_method=S256&state=St4te_-x&prompt=select_account");
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].url, "https://tokens.test/token");
    EXPECT_EQ(f.sent[0].method, "POST");
    EXPECT_EQ(
        f.sent[0].headers,
        (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/x-www-form-urlencoded"}}));
    // Stricter than the page's address: dots, dashes and underscores are escaped too, so the same
    // redirect reads http%3A%2F%2F127%2E0%2E0%2E1%3A4711%2Foauthredirect here.
    EXPECT_EQ(f.sent[0].body,
              "code=4%2F0Ab%2Dc%2Ed&client_id=123%2Dabc%2Eapps%2Egoogleusercontent%2Ecom&code_verifier=V%2De%5Fr1f1er"
              "&redirect_uri=http%3A%2F%2F127%2E0%2E0%2E1%3A4711%2Foauthredirect&grant_type=authorization_code");
    // A desktop client's secret, when the build has one, goes last; one never expanded is none.
    EXPECT_EQ(GoogleOAuth::tokenBody("c", "i", "v", "r", "GOCSPX-a_b"),
              "code=c&client_id=i&code_verifier=v&redirect_uri=r&grant_type=authorization_code"
              "&client_secret=GOCSPX%2Da%5Fb");
    f.sent.clear();
    f.secret = "$(TALVOR_GOOGLE_OAUTH_CLIENT_SECRET)";
    EXPECT_EQ(described(f.run()), "tokens ID AT");
    ASSERT_EQ(f.sent.size(), 1u);
    // Ending with the grant type proves that nothing follows it, not even an empty client_secret.
    EXPECT_TRUE(f.sent[0].body.value_or("").ends_with("&grant_type=authorization_code")) << f.sent[0].body.value_or("");
    f.sent.clear();
    f.secret = "GOCSPX-1";
    EXPECT_EQ(described(f.run()), "tokens ID AT");
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_TRUE(f.sent[0].body.value_or("").ends_with("&grant_type=authorization_code&client_secret=GOCSPX%2D1"))
        << f.sent[0].body.value_or("");
}

// A table of endings, in the order the sign-in meets them: the client id, the browser, the
// returned query, then the token exchange.
TEST(GoogleOAuth, EachWayItCanEndGivesItsAnswer) {
    using morvane::HTTPClient;
    using morvane::HTTPResponse;
    const std::string state = std::string("state=") + kState;
    struct Case {
        const char* name;
        std::optional<std::string> property;
        BrowserSession::Outcome outcome;
        std::optional<std::string> query;  // the callback's, when it comes back
        // Left empty, the fixture's own endpoint stays, which answers 200 with an empty object.
        std::function<HTTPResponse()> endpoint;
        std::string expected;
        // 0 means the sign-in ended before the exchange, so no code was sent anywhere.
        std::size_t requests;
    };
    // Other statuses than 200 are thrown with their body, the form in which the sign-in receives a
    // refusal and finds the provider's description.
    auto answer = [](std::int64_t status, std::string body) {
        return [status, body] {
            if (status != 200) throw HTTPClient::Failure(HTTPClient::Failure::Status{status, "", body});
            return HTTPResponse{status, {}, body};
        };
    };
    // Prefixes failures of the return and of the exchange, and of a browser that cannot open; a
    // browser's own failure and a transport error come through without it.
    const std::string bad = GoogleOAuth::kBadResponse;
    // Several rows carry two faults to pin the order of the checks. "code=c&error=x" without a
    // state is a state mismatch, so the state comes before the error; an error beside a code with
    // the right state gives access_denied, so the error comes before the code.
    const Case cases[] = {
        {"no client id", std::nullopt, {}, {}, {}, std::string("failed: ") + GoogleOAuth::kNotConfigured, 0},
        {"an empty client id", "", {}, {}, {}, std::string("failed: ") + GoogleOAuth::kNotConfigured, 0},
        {"an unexpanded client id",
         "$(GOOGLE_OAUTH_CLIENT_ID)",
         {},
         {},
         {},
         std::string("failed: ") + GoogleOAuth::kNotConfigured,
         0},
        {"closed by the student", kClient, {Kind::cancelled, "", ""}, {}, {}, "cancelled: Sign-in cancelled.", 0},
        {"the window cannot open",
         kClient,
         {Kind::cannotStart, "", ""},
         {},
         {},
         "failed: " + bad + "The browser couldn't open.",
         0},
        {"a browser failure passes on",
         kClient,
         {Kind::failed, "", "Could not connect"},
         {},
         {},
         "failed: Could not connect",
         0},
        {"another state, with a code", kClient, {}, "state=other&code=c", {}, "failed: " + bad + "State mismatch.", 0},
        {"no state", kClient, {}, "code=c&error=x", {}, "failed: " + bad + "State mismatch.", 0},
        {"two states: the first counts",
         kClient,
         {},
         "state=other&" + state + "&code=c",
         {},
         "failed: " + bad + "State mismatch.",
         0},
        {"the provider's error",
         kClient,
         {},
         state + "&error=access_denied&code=c",
         {},
         "failed: " + bad + "access_denied",
         0},
        {"no code", kClient, {}, state, {}, "failed: " + bad + "No code.", 0},
        {"no access token", kClient, {}, state + "&code=c", answer(200, R"({"id_token":"ID"})"), "tokens ID ", 1},
        {"no id token",
         kClient,
         {},
         state + "&code=c",
         answer(200, R"({"access_token":"AT"})"),
         "failed: " + bad + "Token exchange failed.",
         1},
        {"500, empty", kClient, {}, state + "&code=c", answer(500, ""), "failed: " + bad + "Token exchange failed.", 1},
        {"400 with a description",
         kClient,
         {},
         state + "&code=c",
         answer(400, R"({"error":"invalid_grant","error_description":"Bad Request"})"),
         "failed: " + bad + "Bad Request",
         1},
        {"400 with an error only",
         kClient,
         {},
         state + "&code=c",
         answer(400, R"({"error":"invalid_grant"})"),
         "failed: " + bad + "invalid_grant",
         1},
        {"not JSON",
         kClient,
         {},
         state + "&code=c",
         answer(200, "<html>"),
         "failed: " + bad + "Token exchange failed.",
         1},
        {"refused",
         kClient,
         {},
         state + "&code=c",
         []() -> HTTPResponse { throw HTTPClient::TransportError(7, "Couldn't connect to server"); },
         "failed: Couldn't connect to server",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.property = c.property;
        f.browser.outcome = c.outcome;
        // Must follow the outcome's assignment, since it overwrites the outcome with a callback.
        if (c.query) f.answerWith(*c.query);
        if (c.endpoint) f.endpoint = c.endpoint;
        EXPECT_EQ(described(f.run()), c.expected);
        EXPECT_EQ(f.sent.size(), c.requests);
        // The browser is asked exactly when the property yields a client id.
        EXPECT_EQ(f.browser.asked.empty(), !GoogleOAuth::clientID(c.property));
    }
}

// The browser session waits on past any return that is not this sign-in's: only its state,
// as the first "state" item, is accepted.
TEST(GoogleOAuth, OnlyAReturnWithItsOwnStateEndsTheWait) {
    SignInFixture f;
    f.answerWith(std::string("state=") + kState + "&code=c");
    f.endpoint = [] { return morvane::HTTPResponse{200, {}, R"({"id_token":"ID"})"}; };
    EXPECT_EQ(described(f.run()), "tokens ID ");
    // Called below after run() has destroyed its sign-in, so these checks need the predicate to
    // own the state it compares.
    ASSERT_TRUE(f.browser.accepts);
    // Items are compared decoded and in any position: %53 is "S", so %53t4te_-x matches. With two
    // states the first decides, even when the second is right.
    const std::pair<std::string, bool> cases[] = {
        {std::string("?state=") + kState + "&code=c", true},
        {"?code=c&state=%53t4te_-x", true},
        {std::string("?state=") + kState, true},  // the provider's error comes back with it too
        {"?state=other&code=c", false},
        {"?code=c", false},
        {"?state=&code=c", false},
        {std::string("?state=other&state=") + kState, false},
        {"", false},
    };
    for (const auto& [query, accepted] : cases)
        EXPECT_EQ(f.browser.accepts(std::string(kRedirect) + query), accepted) << query;
}

// The token request through the core's HTTP client against a loopback endpoint: refusals keep
// their bodies, and a connection that is refused passes its description on.
TEST(GoogleOAuth, TheTokenEndpointThroughTheHTTPClient) {
    using Step = testsupport::FaultProxy::Step;
    struct Case {
        Step step;
        std::string expected;
    };
    const std::string bad = std::string("failed: ") + GoogleOAuth::kBadResponse;
    const Case cases[] = {
        {Step::answer(200, R"({"id_token":"ID"})"), "tokens ID "},
        {Step::answer(200, R"({"access_token":"AT"})"), bad + "Token exchange failed."},
        {Step::answer(500, ""), bad + "Token exchange failed."},
        {Step::answer(400, R"({"error":"invalid_grant","error_description":"Code was already redeemed."})"),
         bad + "Code was already redeemed."},
        {Step::answer(400, R"({"error":"invalid_client"})"), bad + "invalid_client"},
        {Step::answer(200, "not json", "text/plain"), bad + "Token exchange failed."},
    };
    for (const Case& c : cases) {
        // A new endpoint for each case, so its log holds this sign-in's request alone.
        testsupport::FaultProxy endpoint;
        endpoint.script(c.step);
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        ScriptedBrowser browser;
        browser.outcome = {Kind::callback, "", ""};
        // No source of random text is given to this sign-in, so its state is not known beforehand;
        // the browser reads it from the page's address and sends it back.
        browser.callback = [](const std::string& url) {
            return std::string(kRedirect) + "?code=c&state=" + *GoogleOAuth::queryItem(url, "state");
        };
        GoogleOAuth signIn({"1.apps.googleusercontent.com", browser, GoogleOAuth::tokenSender(),
                            GoogleOAuth::Provider{"https://accounts.test", "http://" + endpoint.host()}});
        EXPECT_EQ(described(testsupport::runTask(loop, signIn.signIn())), c.expected);
        const auto requests = endpoint.log();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/token");
        EXPECT_TRUE(requests[0].body.starts_with("code=c&client_id=1%2Eapps")) << requests[0].body;
    }
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    ScriptedBrowser browser;
    browser.outcome = {Kind::callback, "", ""};
    browser.callback = [](const std::string& url) {
        return "x:/?code=c&state=" + *GoogleOAuth::queryItem(url, "state");
    };
    // Kept until the sign-in has ended, as its port is the one that must refuse the connection.
    const testsupport::RefusedPort closed;
    GoogleOAuth refused(
        {"1", browser, GoogleOAuth::tokenSender(),
         GoogleOAuth::Provider{"https://accounts.test", "http://127.0.0.1:" + std::to_string(closed.port())}});
    const std::string answer = described(testsupport::runTask(loop, refused.signIn()));
    // The rest of the text is the HTTP client's, so the test checks only that it is a failure
    // without the bad-response prefix.
    EXPECT_TRUE(answer.starts_with("failed: ")) << answer;
    EXPECT_EQ(answer.find(GoogleOAuth::kBadResponse), std::string::npos) << answer;
}

}  // namespace
}  // namespace talvor
