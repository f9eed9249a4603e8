/*
 * Runs the identity client against the emulator and checks both the sessions it returns and the
 * requests it sends. Each test makes an IdentityEmulator, whose client talks to a FaultProxy that
 * logs the calls. run() drives one task to its result on the fixture's loop, and refusal() turns
 * an expected AuthError into its message. The life cycle test depends on its order: later steps
 * use the account and tokens of earlier ones, and the log is compared call by call at the end.
 */
#include "Morvane/Cloud/FirebaseAuthREST.h"

#include <gtest/gtest.h>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/Emulators.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using testsupport::FaultProxy;

// The identity client against the identity emulator, through a proxy that logs every call.
struct IdentityEmulator {
    // The order of the members matters, since they are built from top to bottom: the proxy takes
    // the emulator's port, and auth takes the proxy's port and the clock.
    const testsupport::Emulators& emulators = testsupport::Emulators::get();
    MainLoop loop{MainLoop::Clock::virtualTime};
    FaultProxy proxy{emulators.authPort};
    testsupport::MovableClock clock;
    FirebaseAuthREST auth{testsupport::emulatorConfig(emulators.project, proxy.port()), HTTPClient(), clock.clock()};

    template <class T>
    T run(Task<T> task) {
        return testsupport::runTask(loop, std::move(task));
    }
    // The message of the AuthError that the task fails with.
    template <class T>
    std::string refusal(Task<T> task) {
        // Only an AuthError is caught; another exception goes on and fails the test. A task that
        // succeeds gives "(accepted)", which matches none of the messages expected here.
        try {
            run(std::move(task));
        } catch (const AuthError& error) {
            return error.message;
        }
        return "(accepted)";
    }
};

TEST(FirebaseAuthRESTLive, AccountLifeCycle) {
    IdentityEmulator identity;
    const std::string email = testsupport::freshEmail("ada");
    const double before = identity.clock.now();
    // The name is trimmed, and setting it takes a second call, accounts:update, after the sign-up.
    const AuthSession created = identity.run(identity.auth.signUp(email, "secret-1", std::string(" Ada \n")));
    EXPECT_EQ(created.displayName, "Ada");
    EXPECT_EQ(created.email, email);
    EXPECT_EQ(created.provider, "password");
    EXPECT_TRUE(created.emulator);
    EXPECT_FALSE(created.uid.empty());
    // One hour in milliseconds. auth_time is in seconds, hence the division by 1000 below.
    EXPECT_GE(created.expiresAt, before + 3600'000);
    const std::optional<double> authTime = created.authTime();
    ASSERT_TRUE(authTime);
    EXPECT_NEAR(*authTime, before / 1000, 120);

    const AuthSession signedIn = identity.run(identity.auth.signIn(email, "secret-1"));
    EXPECT_EQ(signedIn.uid, created.uid);

    // Ten seconds are more than the tolerance of 5'000 ms used below, so an expiry merely copied
    // from the old session would fail.
    identity.clock.advance(10'000);
    AuthSession renamed = signedIn;
    // These values differ from the account's, so finding them after the refresh shows that they
    // come from the session handed in.
    renamed.displayName = "Kept";
    renamed.email = "kept@example.com";
    const AuthSession refreshed = identity.run(identity.auth.refresh(renamed));
    EXPECT_EQ(refreshed.uid, created.uid);
    EXPECT_EQ(refreshed.displayName, "Kept");
    EXPECT_EQ(refreshed.email, "kept@example.com");
    EXPECT_FALSE(refreshed.idToken.empty());
    EXPECT_NEAR(refreshed.expiresAt, identity.clock.now() + 3600'000, 5'000);

    EXPECT_EQ(identity.refusal(identity.auth.signIn(email, "wrong-password")), "Incorrect password.");
    EXPECT_EQ(identity.refusal(identity.auth.signUp(email, "secret-2")), "An account with that email already exists.");
    EXPECT_EQ(identity.refusal(identity.auth.signUp(testsupport::freshEmail("weak"), "1")),
              "Password must be at least 6 characters.");
    identity.run(identity.auth.deleteAccount(refreshed.idToken));
    EXPECT_EQ(identity.refusal(identity.auth.signIn(email, "secret-1")), "No account found with that email.");

    // What went over the wire: the calls, the key in the query, JSON bodies, no credentials in headers.
    const auto log = identity.proxy.log();
    // Two calls for the named sign-up and one for each of the seven other steps, refused ones
    // included. A wrong count must stop the test here, since paths has just nine entries to index.
    ASSERT_EQ(log.size(), 9u);
    const char* paths[] = {"/identitytoolkit.googleapis.com/v1/accounts:signUp",
                           "/identitytoolkit.googleapis.com/v1/accounts:update",
                           "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                           "/securetoken.googleapis.com/v1/token",
                           "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword",
                           "/identitytoolkit.googleapis.com/v1/accounts:signUp",
                           "/identitytoolkit.googleapis.com/v1/accounts:signUp",
                           "/identitytoolkit.googleapis.com/v1/accounts:delete",
                           "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"};
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(log[i].target);
        EXPECT_EQ(log[i].method, "POST");
        EXPECT_EQ(log[i].path(), paths[i]);
        EXPECT_TRUE(log[i].target.ends_with("?key=stub-emu-val"));
        EXPECT_FALSE(log[i].header("Authorization"));
    }
    const JSONValue update = JSONParser::parse(log[1].body);
    EXPECT_EQ(*update["displayName"], JSONValue("Ada"));
    EXPECT_FALSE(update["idToken"]->stringValue()->empty());
    EXPECT_EQ(*update["returnSecureToken"], JSONValue(true));
    // The name is not in the sign-up body; it travels in the update.
    EXPECT_EQ(JSONParser::parse(log[0].body),
              JSONParser::parse(R"({"email":")" + email + R"(","password":"secret-1","returnSecureToken":true})"));
    // The refresh sends a form, so its token is encoded to keep reserved characters from splitting
    // the field. renamed was copied from signedIn, so the token is the same.
    EXPECT_EQ(log[3].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[3].body, "grant_type=refresh_token&refresh_token=" + formEncoded(signedIn.refreshToken));
    EXPECT_EQ(JSONParser::parse(log[7].body), (JSONValue(JSONObject{{"idToken", refreshed.idToken}})));
}

TEST(FirebaseAuthRESTLive, BlankDisplayNameSendsNoUpdate) {
    IdentityEmulator identity;
    const AuthSession session =
        identity.run(identity.auth.signUp(testsupport::freshEmail("blank"), "secret-1", std::string("  \t ")));
    EXPECT_FALSE(session.displayName);
    // One call, the sign-up: a name of spaces and tabs trims to nothing and is treated as not
    // given.
    ASSERT_EQ(identity.proxy.log().size(), 1u);
}

TEST(FirebaseAuthRESTLive, GoogleCredential) {
    IdentityEmulator identity;
    // The emulator takes an unsigned credential: its claims as JSON. The "&" would add a field unencoded.
    const std::string credential =
        R"({"sub":"g-)" + std::to_string(std::rand()) + R"(","email":"g&x@example.com","name":"Gee"})";
    const AuthSession session = identity.run(identity.auth.signInWithGoogle(credential));
    EXPECT_EQ(session.provider, "google.com");
    // The address comes back whole, so the "&" did not cut the credential short on its way.
    EXPECT_EQ(session.email, "g&x@example.com");
    EXPECT_EQ(session.displayName, "Gee");
    EXPECT_FALSE(session.uid.empty());
    // The address is the same in each run, so the account is not left behind in the emulator.
    identity.run(identity.auth.deleteAccount(session.idToken));
}

}  // namespace
}  // namespace morvane
