/*
 * Checks when a token provider refreshes its session, who shares that refresh and what ends up on
 * disk, by counting the requests that pass a proxy. Some cases sign an account up at the identity
 * emulator behind the proxy; the others use a hand-made session with a scripted answer or a
 * refused port. Expiry is steered by editing expiresAt, not by waiting. A single call runs to its
 * end through runTask, while overlapping calls are spawned first and then driven together by
 * runUntilIdle, so their results may be read only after that returns.
 */
#include "Morvane/Cloud/TokenProvider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <variant>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/Cloud/CloudError.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/Emulators.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testsupport::FaultProxy;
using Step = FaultProxy::Step;
namespace fs = std::filesystem;

// What one idToken call ended with.
using Result = std::variant<std::string, std::exception_ptr>;

// Turns either ending of the call into a value, so that a spawned task has a result to inspect and
// no exception leaves it. The provider and the result are held by reference: both must outlive the
// task, which is why callers run the loop until idle before these go out of scope.
Task<void> collect(TokenProvider& provider, bool force, Result& into) {
    try {
        into = co_await provider.idToken(force);
    } catch (...) {
        into = std::current_exception();
    }
}

// A coroutine only so that it can be spawned behind a refresh that has already started; the
// sign-out itself happens in one step, without waiting.
Task<void> signOut(TokenProvider& provider) {
    provider.set(std::nullopt);
    co_return;
}

// Counts the token requests among everything the proxy logged, sign-up calls included; the
// comparison adds 1 for a match and 0 otherwise.
std::size_t refreshesIn(const FaultProxy& proxy) {
    std::size_t count = 0;
    for (const auto& request : proxy.log()) count += request.path() == "/securetoken.googleapis.com/v1/token";
    return count;
}

// Returns a path with nothing at it. The folder is not created here, so a test that later finds a
// file below it also shows that the provider made the missing parents.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / testsupport::freshEmail(name);
    fs::remove_all(folder);
    return folder;
}

// A provider against the identity emulator, through a proxy, with a signed-up account.
struct SignedUp {
    // Members are initialised in the order of declaration, and the later ones depend on it: auth
    // needs the proxy's port and the clock, and the sign-up needs the loop, auth and email.
    // Reordering them would use members before they exist.
    const testsupport::Emulators& emulators = testsupport::Emulators::get();
    MainLoop loop{MainLoop::Clock::virtualTime};
    FaultProxy proxy{emulators.authPort};
    testsupport::MovableClock clock;
    FirebaseAuthREST auth{testsupport::emulatorConfig(emulators.project, proxy.port()), HTTPClient(), clock.clock()};
    std::string email = testsupport::freshEmail("tokens");
    AuthSession session = testsupport::runTask(loop, auth.signUp(email, "secret-1", std::string("Tok")));
    // Read after the sign-up, so that its traffic can be told apart from what a test causes.
    std::size_t callsBefore = proxy.log().size();

    // The session with `seconds` left on its token.
    AuthSession expiringIn(double seconds) const {
        AuthSession copy = session;
        // expiresAt is in milliseconds: 299 seconds left adds 299,000 to the clock, and a negative
        // argument gives a token that has already expired.
        copy.expiresAt = clock.now() + seconds * 1000;
        return copy;
    }
};

TEST(TokenProviderLive, ConcurrentCallsAtExpiryShareOneRefreshAndSaveItOwnerOnly) {
    // The saved file must be owner-only whatever the process mask is. With mask 000 nothing is
    // stripped from the mode a file is created with, so that round fails if the provider leans on
    // the mask.
    for (const mode_t mask : {mode_t{022}, mode_t{000}}) {
        SCOPED_TRACE(mask);
        SignedUp account;
        const fs::path file = freshFolder("session") / "deeper" / "session.json";
        // 299 seconds is one second inside the 300-second margin, so even the unforced calls need
        // a refresh.
        TokenProvider provider(account.auth, file, account.expiringIn(299));
        // The delay keeps the refresh in flight while the remaining calls arrive and join it.
        account.proxy.script(Step::forward(300ms), "/securetoken");
        std::vector<Result> results(100);
        // The mask belongs to the whole process, so it is put back as soon as the loop is idle,
        // before a failed assertion could leave the test.
        const mode_t previous = ::umask(mask);
        // Call 50 asks for a forced refresh in the middle of the crowd; it too must join the one
        // under way, or the count below would be 2.
        for (std::size_t i = 0; i < results.size(); ++i) spawn(collect(provider, i == 50, results[i]));
        account.loop.runUntilIdle();
        ::umask(previous);

        EXPECT_EQ(refreshesIn(account.proxy), 1u);
        ASSERT_TRUE(provider.session());
        const std::string fresh = provider.session()->idToken;
        EXPECT_NE(fresh, account.session.idToken);
        for (const Result& result : results) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result));
            EXPECT_EQ(std::get<std::string>(result), fresh);
        }
        EXPECT_EQ(provider.session()->email, account.email);
        EXPECT_EQ(provider.session()->displayName, "Tok");
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(TokenProvider::loadSaved(file, account.auth.config()), provider.session());
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++files;
        EXPECT_EQ(files, 1u);  // no temporary left behind
        fs::remove_all(file.parent_path().parent_path());
    }
}

TEST(TokenProviderLive, WithinTheMarginNothingIsSent) {
    SignedUp account;
    TokenProvider provider(account.auth, std::nullopt, account.expiringIn(600));
    // With 600 seconds left, twice the margin, a thousand calls answer from the session and leave
    // the proxy's log as it was. Only the forced call afterwards goes out.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(testsupport::runTask(account.loop, provider.idToken()), account.session.idToken);
    }
    EXPECT_EQ(account.proxy.log().size(), account.callsBefore);
    const std::string forced = testsupport::runTask(account.loop, provider.idToken(true));
    EXPECT_EQ(refreshesIn(account.proxy), 1u);
    EXPECT_EQ(forced, provider.session()->idToken);
}

TEST(TokenProviderLive, MarginIsExactlyThreeHundredSeconds) {
    FaultProxy proxy;
    MainLoop loop(MainLoop::Clock::virtualTime);
    const double now = 1'800'000'000'000;
    const FirebaseAuthREST auth(testsupport::emulatorConfig("demo-x", proxy.port()), HTTPClient(),
                                [now] { return now; });
    // Only one answer is scripted, because only the second provider should ask for one.
    proxy.script(Step::answer(200, R"({"id_token":"new","refresh_token":"r2","user_id":"u","expires_in":"3600"})"));
    AuthSession session{"u", std::nullopt, std::nullopt, "password", "old", "r", now + 300'000, true, std::nullopt};
    TokenProvider atMargin(auth, std::nullopt, session);
    EXPECT_EQ(testsupport::runTask(loop, atMargin.idToken()), "old");
    // Exactly 300,000 ms left still gives the old token; 1,000 ms less leaves 299 seconds and
    // brings the refresh.
    session.expiresAt -= 1000;
    TokenProvider inside(auth, std::nullopt, session);
    EXPECT_EQ(testsupport::runTask(loop, inside.idToken()), "new");
    // The lifetime arrives as the string "3600" in seconds and is stored as the clock plus
    // 3,600,000 ms.
    EXPECT_EQ(inside.session()->expiresAt, now + 3600'000);
    EXPECT_EQ(proxy.log().size(), 1u);
}

TEST(TokenProviderLive, SignOutDuringARefreshKeepsTheCallersToken) {
    SignedUp account;
    const fs::path folder = freshFolder("signout");
    const fs::path file = folder / "session.json";
    TokenProvider provider(account.auth, file, account.expiringIn(10));
    account.proxy.script(Step::forward(300ms), "/securetoken");
    Result result;
    spawn(collect(provider, false, result));
    spawn(signOut(provider));  // runs while the refresh is on the wire
    account.loop.runUntilIdle();
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    // The waiting caller still gets the refreshed token, but the late answer must not bring the
    // session or its file back after the sign-out.
    EXPECT_NE(std::get<std::string>(result), account.session.idToken);
    EXPECT_FALSE(provider.session());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(refreshesIn(account.proxy), 1u);
    fs::remove_all(folder);
}

TEST(TokenProviderLive, RefusedRefreshTranslatesForItsStarterOnly) {
    SignedUp account;
    // With the account gone, the emulator turns the refresh down, while the provider still holds
    // the session.
    testsupport::runTask(account.loop, account.auth.deleteAccount(account.session.idToken));
    const AuthSession stale = account.expiringIn(-5);
    TokenProvider provider(account.auth, std::nullopt, stale);
    account.proxy.script(Step::forward(300ms), "/securetoken");
    Result starter;
    Result joiner;
    spawn(collect(provider, false, starter));
    spawn(collect(provider, false, joiner));
    account.loop.runUntilIdle();
    EXPECT_EQ(refreshesIn(account.proxy), 1u);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(starter));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(joiner));
    // Both calls fail from the same single request, but differently: the one that started it gets
    // the general CloudError, the one that joined gets the AuthError as it came. A catch of the
    // other type would let the exception escape and fail the test.
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(starter));
    } catch (const CloudError& error) {
        EXPECT_TRUE(error.is<CloudError::Unauthenticated>());
    }
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(joiner));
    } catch (const AuthError& error) {
        EXPECT_TRUE(error.isSignedOut()) << error.code;
    }
    // A refused refresh does not sign the user out: the stale session stays as it was.
    EXPECT_EQ(provider.session(), stale);
}

TEST(TokenProviderLive, NoSessionOrNoNetwork) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    const testsupport::RefusedPort refused;
    const FirebaseAuthREST auth(testsupport::emulatorConfig("demo-x", refused.port()));
    TokenProvider signedOut(auth, std::nullopt);
    try {
        testsupport::runTask(loop, signedOut.idToken());
        ADD_FAILURE() << "a token without a session";
    } catch (const CloudError& error) {
        EXPECT_TRUE(error.is<CloudError::Unauthenticated>());
    }
    // An expiry of 0 is long past, so the call has to try the network.
    AuthSession session{"u", std::nullopt, std::nullopt, "password", "old", "r", 0, true, std::nullopt};
    TokenProvider offline(auth, std::nullopt, session);
    try {
        testsupport::runTask(loop, offline.idToken());
        ADD_FAILURE() << "refreshed through a refused port";
    } catch (const CloudError& error) {
        EXPECT_TRUE(error.is<CloudError::Offline>());
    }
    EXPECT_EQ(offline.session(), session);
}

TEST(TokenProviderLive, SavedSessionsLoadOnlyUnderTheirKindOfConfiguration) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    const fs::path folder = freshFolder("saved");
    const fs::path file = folder / "session.json";
    const testsupport::RefusedPort refused;
    const FirebaseConfig emulator = testsupport::emulatorConfig("demo-x", refused.port());
    const AuthSession session{"u", "a@b.co", std::nullopt, "password", "i", "r", 1'800'000'000'000, true, std::nullopt};
    // This provider lives for one statement; set has written the file by the time it returns.
    TokenProvider(FirebaseAuthREST(emulator), file).set(session);
    EXPECT_EQ(TokenProvider::loadSaved(file, emulator), session);
    // A session saved under the emulator configuration is not offered to production, and asking
    // for it leaves the file in place.
    EXPECT_FALSE(TokenProvider::loadSaved(file, FirebaseConfig::production()));
    EXPECT_TRUE(fs::exists(file));
    const char* unreadable[] = {"", "not json", "[]",
                                R"({"uid":"u","provider":"p","idToken":"i","refreshToken":"r","expiresAt":1})"};
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        // The temporary stream replaces the old contents and closes at the end of the statement,
        // so the loads below see the whole text.
        std::ofstream(file) << text;
        EXPECT_FALSE(TokenProvider::loadSaved(file, emulator));
        EXPECT_FALSE(TokenProvider::loadSaved(file, FirebaseConfig::production()));
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(TokenProvider::loadSaved(folder / "missing.json", emulator));
    TokenProvider provider(FirebaseAuthREST(emulator), file, session);
    provider.set(std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    provider.set(std::nullopt);  // nothing to delete: still fine
    fs::remove_all(folder);
}

}  // namespace
}  // namespace morvane
