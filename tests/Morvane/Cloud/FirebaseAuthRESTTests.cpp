/*
 * Drives the REST sign-in client against a scripted local proxy and checks both the requests it
 * sends and how it turns replies into a session or an error. The proxy tests queue an answer with
 * script() before the call that consumes it, then run the returned task to its end with runTask on
 * a MainLoop. The clock is injected as a fixed value, so expiry times can be compared exactly. One
 * test swaps the proxy for a port that refuses connections to reach the network error, and the
 * last exercises the form encoder without any network.
 */
#include "Morvane/Cloud/FirebaseAuthREST.h"

#include <gtest/gtest.h>

#include "Morvane/Cloud/AuthError.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testsupport::FaultProxy;
using Step = FaultProxy::Step;

// In milliseconds: expiry is this plus the lifetime in seconds times 1000, so "60" gives
// 1'800'000'060'000.
constexpr double kNow = 1'800'000'000'000;

FirebaseAuthREST cannedClient(const FaultProxy& proxy) {
    return FirebaseAuthREST(testsupport::emulatorConfig("demo-x", proxy.port()),
                            HTTPClient(HTTPClient::sharedSession(), 1000ms), [] { return kNow; });
}

// The lifetime counts only when it arrives as text that reads as a number: "6e1" is 60, while the
// JSON number 60, " 60", "+-1" and "soon" fall back to 3600. An email that is absent or not a
// string is replaced by the address given to signIn.
TEST(FirebaseAuthREST, ReadsEitherNamingOfASuccessAnswer) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    struct Case {
        std::string answer;
        double lifetimeSeconds;
        std::optional<std::string> email;
    };
    const Case cases[] = {
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":"60","email":"x@y.z"})", 60, "x@y.z"},
        {R"({"id_token":"i","refresh_token":"r","user_id":"u","expires_in":"120"})", 120, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":60})", 3600, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":" 60"})", 3600, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":"6e1"})", 60, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":"+-1"})", 3600, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u"})", 3600, "me@here.co"},
        {R"({"idToken":"i","refreshToken":"r","localId":"u","expiresIn":"soon","email":7})", 3600, "me@here.co"},
    };
    const FirebaseAuthREST auth = cannedClient(proxy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // One answer per sign-in, queued first, because the client is shared by the whole table.
        proxy.script(Step::answer(200, c.answer));
        const AuthSession session = testsupport::runTask(loop, auth.signIn("me@here.co", "pw"));
        EXPECT_EQ(session.uid, "u");
        EXPECT_EQ(session.idToken, "i");
        EXPECT_EQ(session.refreshToken, "r");
        EXPECT_EQ(session.expiresAt, kNow + c.lifetimeSeconds * 1000);
        EXPECT_EQ(session.email, c.email);
        EXPECT_EQ(session.provider, "password");
        EXPECT_TRUE(session.emulator);
    }
}

// The replies carry status 200, so the refusal has to come from the body: a missing refresh token,
// account or id token, a token that is not text, or a body that is not a readable object.
TEST(FirebaseAuthREST, AnswersWithoutTokensOrAccountAreBadResponses) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    const char* answers[] = {
        R"({"idToken":"i","refreshToken":"r"})",
        R"({"idToken":"i","localId":"u"})",
        R"({"refreshToken":"r","localId":"u"})",
        R"({"idToken":1,"refreshToken":"r","localId":"u"})",
        "",
        "[]",
        "not json",
        "{\"idToken\":\"\xFF\"",
    };
    const FirebaseAuthREST auth = cannedClient(proxy);
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        proxy.script(Step::answer(200, answer));
        try {
            testsupport::runTask(loop, auth.signIn("me@here.co", "pw"));
            // Records the failure without leaving the loop, so the remaining answers are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const AuthError& error) {
            EXPECT_EQ(error.code, "BAD_RESPONSE");
            EXPECT_EQ(error.jsCode, "bad-response");
        }
    }
}

TEST(FirebaseAuthREST, GoogleAnswerFillsNameAndPicture) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    FaultProxy proxy;
    // The two answers are taken in order. The first has just fullName, which then serves as the
    // display name; the second has both, and displayName wins.
    proxy.script(
        Step::answer(200, R"({"idToken":"i","refreshToken":"r","localId":"g","fullName":"Full","photoUrl":"p"})"));
    proxy.script(Step::answer(
        200, R"({"idToken":"i","refreshToken":"r","localId":"g","displayName":"Shown","fullName":"Full"})"));
    const FirebaseAuthREST auth = cannedClient(proxy);
    const AuthSession first = testsupport::runTask(loop, auth.signInWithGoogle("a&b=c", std::string("t 1")));
    EXPECT_EQ(first.displayName, "Full");
    EXPECT_EQ(first.photoURL, "p");
    EXPECT_EQ(first.provider, "google.com");
    // No address was typed in this flow, so an answer without an email leaves the session without
    // one.
    EXPECT_FALSE(first.email);
    const AuthSession second = testsupport::runTask(loop, auth.signInWithGoogle("plain"));
    EXPECT_EQ(second.displayName, "Shown");
    EXPECT_FALSE(second.photoURL);

    const auto log = proxy.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp?key=stub-emu-val");
    // postBody is a form inside a JSON string, so the tokens are form-encoded before they are
    // joined: "a&b=c" becomes a%26b%3Dc and can't be split into extra parameters.
    EXPECT_EQ(
        log[0].body,
        R"({"postBody":"id_token=a%26b%3Dc&providerId=google.com&access_token=t%201","requestUri":"http://localhost",)"
        R"("returnIdpCredential":true,"returnSecureToken":true})");
    // The quote right after google.com shows that no access_token parameter is added when the
    // caller gives none.
    EXPECT_NE(log[1].body.find(R"("postBody":"id_token=plain&providerId=google.com")"), std::string::npos);
}

TEST(FirebaseAuthREST, UnreachableServiceIsTheNetworkError) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    const testsupport::RefusedPort refused;
    const FirebaseAuthREST auth(testsupport::emulatorConfig("demo-x", refused.port()),
                                HTTPClient(HTTPClient::sharedSession(), 1000ms));
    AuthSession session;
    // The refresh needs a token to send; the rest of the session can keep its defaults.
    session.refreshToken = "r";
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0) testsupport::runTask(loop, auth.signIn("a@b.co", "pw"));
            if (call == 1) testsupport::runTask(loop, auth.refresh(session));
            ADD_FAILURE() << "reached a refused port";
        } catch (const AuthError& error) {
            EXPECT_EQ(error, AuthError::network());
        }
    }
}

// Works byte by byte and escapes even - _ . and ~, which URLs may carry as they are. A two-byte
// UTF-8 letter therefore gives two escapes, %C3%A9.
TEST(FirebaseAuthREST, FormEncoding) {
    EXPECT_EQ(formEncoded("aZ09"), "aZ09");
    EXPECT_EQ(formEncoded("a/b c-_.~%"), "a%2Fb%20c%2D%5F%2E%7E%25");
    EXPECT_EQ(formEncoded("\xC3\xA9"), "%C3%A9");
}

}  // namespace
}  // namespace morvane
