/*
 * Checks the document client's requests and error mapping against scripted answers, with no real
 * service behind them. The Scripted fixture sends identity and document calls to one proxy and
 * tells them apart by path. Tests queue answers, start a call through perform() or on the client
 * directly, and then read the proxy's log to see what was sent. Most cases build a new fixture,
 * because the log, the queued answers and the current token carry over from call to call.
 */
#include "Morvane/Cloud/FirestoreREST.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "Morvane/Cloud/CloudError.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using testsupport::FaultProxy;
using Step = FaultProxy::Step;

constexpr double kNow = 1'800'000'000'000;
// Reads and deletes address the document itself, while commits and patches both post to the commit
// path below.
constexpr const char* kDocPath = "/v1/projects/demo-x/databases/(default)/documents/users/u1";
constexpr const char* kCommitPath = "/v1/projects/demo-x/databases/(default)/documents:commit";
constexpr const char* kTokenPath = "/securetoken.googleapis.com/v1/token";
// The service's report of a landed commit.
constexpr const char* kCommitted = R"({"writeResults":[{"updateTime":"t2"}],"commitTime":"t2"})";

// A client whose identity and document calls both go to one scripted proxy, signed in with
// token "t0" for another hour; a refresh answers "t1".
struct Scripted {
    // Declaration order is initialisation order: the proxy must have its port before the
    // configuration is made, and the token provider must exist before the client.
    MainLoop loop{MainLoop::Clock::virtualTime};
    FaultProxy proxy;
    FirebaseConfig config = testsupport::emulatorConfig("demo-x", proxy.port(), proxy.port());
    HTTPClient http{HTTPClient::sharedSession(), 1000ms};
    // The session expires 3'600'000 ms after kNow and the clock stands still at kNow, so "t0" does
    // not run out by itself. A refresh in these tests comes from a 401.
    std::shared_ptr<TokenProvider> tokens = std::make_shared<TokenProvider>(
        FirebaseAuthREST(config, http, [] { return kNow; }), std::nullopt,
        AuthSession{"u1", std::nullopt, std::nullopt, "password", "t0", "r0", kNow + 3600'000, true, std::nullopt});
    FirestoreREST client{config, "u1", tokens, http};

    Scripted() {
        // Tied to the token path, so a document request can't use up this answer and a refresh
        // doesn't take one queued for a document.
        proxy.script(Step::answer(200, R"({"id_token":"t1","refresh_token":"r1","user_id":"u1","expires_in":"3600"})"),
                     kTokenPath);
    }
    // Leaves token refreshes out, so the count tells how often the document request itself was
    // tried.
    std::vector<FaultProxy::Request> documentRequests() const {
        std::vector<FaultProxy::Request> found;
        for (const auto& request : proxy.log()) {
            if (request.path() != kTokenPath) found.push_back(request);
        }
        return found;
    }
};

// The order matters: the numeric values index the table of HTTP methods further down.
enum class Call { get, commit, patch, remove };
const Call kAllCalls[] = {Call::get, Call::commit, Call::patch, Call::remove};

// Gives the four operations one shape, so tests can loop over them. The commit is a create, since
// its base is missing, and the document from get() is dropped. The client is held by reference and
// must outlive the task.
Task<void> perform(FirestoreREST& client, Call call) {
    FieldWrites writes{{"a", FieldWrite::value(1)}};
    switch (call) {
        case Call::get:
            co_await client.get();
            break;
        case Call::commit:
            co_await client.commit(std::move(writes), RemoteDocument::missing());
            break;
        case Call::patch:
            co_await client.patch(std::move(writes));
            break;
        case Call::remove:
            co_await client.deleteDocument();
            break;
    }
}

// What the call failed with, as a CloudError, or no value.
std::optional<CloudError> cloudFailure(Scripted& scripted, Call call) {
    // An HTTPClient::Failure is not caught here and passes on to the test.
    try {
        testsupport::runTask(scripted.loop, perform(scripted.client, call));
    } catch (const CloudError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(FirestoreREST, ARefusedTokenIsRefreshedOnceAndTheRequestRepeated) {
    for (const Call call : kAllCalls) {
        SCOPED_TRACE(static_cast<int>(call));
        // A new fixture for each call starts again with "t0" and an empty log.
        Scripted scripted;
        scripted.proxy.script(Step::answer(401, R"({"error":{"status":"UNAUTHENTICATED","message":"no"}})"));
        // Both a document and the report of a commit, so that every call takes it.
        scripted.proxy.script(
            Step::answer(200, R"({"name":"projects/demo-x/databases/(default)/documents/users/u1","updateTime":"t",)"
                              R"("writeResults":[{}],"commitTime":"t"})"));
        EXPECT_FALSE(cloudFailure(scripted, call));
        const auto log = scripted.proxy.log();
        // The refused request, the refresh and the repeat, in that order.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].header("Authorization"), "Bearer t0");
        EXPECT_EQ(log[1].path(), kTokenPath);
        EXPECT_EQ(log[2].header("Authorization"), "Bearer t1");
        // The repeat differs in its token, while method and body are the same as before.
        EXPECT_EQ(log[2].method, log[0].method);
        EXPECT_EQ(log[2].body, log[0].body);
        for (const auto& request : {log[0], log[2]}) EXPECT_EQ(request.header("Content-Type"), "application/json");
        // Indexed by Call, in its declared order.
        constexpr const char* kMethods[] = {"GET", "POST", "POST", "DELETE"};
        EXPECT_EQ(log[0].method, kMethods[static_cast<int>(call)]);
        EXPECT_EQ(log[0].target, call == Call::get || call == Call::remove ? kDocPath : kCommitPath);
    }
}

TEST(FirestoreREST, AnswersBecomeCloudErrors) {
    using CE = CloudError;
    struct Case {
        // One step for each document request the client is expected to make, so the length is also
        // the expected count: two for the repeated 401, one elsewhere.
        std::vector<Step> steps;
        // No value means the call succeeds.
        std::optional<CE> get, commit, remove;
    };
    const std::string page = "<html>bad gateway</html>";
    const CE denied(CE::PermissionDenied{});
    const CE conflict(CE::Conflict{});
    const CE unreadable = CE::server(200, "unreadable document");
    const CE unconfirmed = CE::server(200, "unconfirmed commit");
    // Either the HTTP status or the status named in the body can decide. A bare 403 is a denial,
    // and so is a 400 whose body says PERMISSION_DENIED; a 409 is a conflict even when its body is
    // not JSON. Otherwise it is a server error with the body's message, or the raw body when that
    // can't be parsed. A delete has nothing to read from a 200, so it succeeds where get and
    // commit report an unusable answer.
    const Case cases[] = {
        {{Step::answer(401, ""), Step::answer(401, "")},
         CE(CE::Unauthenticated{}),
         CE(CE::Unauthenticated{}),
         CE(CE::Unauthenticated{})},
        {{Step::answer(403, "")}, denied, denied, denied},
        {{Step::answer(404, R"({"error":{"status":"PERMISSION_DENIED","message":"m"}})")}, denied, denied, denied},
        {{Step::answer(400, R"({"error":{"status":"PERMISSION_DENIED","message":"m"}})")}, denied, denied, denied},
        {{Step::answer(409, "not json", "text/plain")}, conflict, conflict, conflict},
        {{Step::answer(400, R"({"error":{"status":"FAILED_PRECONDITION","message":"stale"}})")},
         conflict,
         conflict,
         conflict},
        {{Step::answer(400, R"({"error":{"status":"ABORTED"}})")}, conflict, conflict, conflict},
        {{Step::answer(400, R"({"error":{"status":"ALREADY_EXISTS"}})")}, conflict, conflict, conflict},
        {{Step::answer(500, R"({"error":{"status":"INTERNAL","message":"boom"}})")},
         CE::server(500, "boom"),
         CE::server(500, "boom"),
         CE::server(500, "boom")},
        {{Step::answer(502, page, "text/html")}, CE::server(502, page), CE::server(502, page), CE::server(502, page)},
        // A 200 that is not what was asked for: not the document, not the report of a commit.
        {{Step::answer(200, "[]")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, "not json")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, "")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, page, "text/html")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, "{}")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, R"({"fields":5})")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, R"({"name":"projects/demo-x/databases/(default)/documents/users/u1","fields":5})")},
         unreadable,
         unconfirmed,
         std::nullopt},
        {{Step::answer(200, R"({"name":"projects/demo-x/databases/(default)/documents/users/u2","fields":{}})")},
         unreadable,
         unconfirmed,
         std::nullopt},
        {{Step::answer(200, R"({"commitTime":"t2"})")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, R"({"commitTime":"t2","writeResults":[]})")}, unreadable, unconfirmed, std::nullopt},
        {{Step::answer(200, R"({"commitTime":5,"writeResults":[{}]})")}, unreadable, unconfirmed, std::nullopt},
        {{Step::closeWithoutAnswer()}, CE(CE::Offline{}), CE(CE::Offline{}), CE(CE::Offline{})},
        {{Step::stall()}, CE(CE::Offline{}), CE(CE::Offline{}), CE(CE::Offline{})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.front().body + " " + std::to_string(c.steps.front().status));
        const std::pair<Call, std::optional<CE>> calls[] = {
            {Call::get, c.get}, {Call::commit, c.commit}, {Call::remove, c.remove}};
        for (const auto& [call, expected] : calls) {
            // The proxy log and the token state must not leak from one call into the next.
            Scripted scripted;
            for (const Step& step : c.steps) scripted.proxy.script(step);
            EXPECT_EQ(cloudFailure(scripted, call), expected) << static_cast<int>(call);
            // Only a first 401 is repeated.
            EXPECT_EQ(scripted.documentRequests().size(), c.steps.size());
        }
    }
}

// The same answer means three things: a read returns the missing document, a delete counts as
// done, and a patch fails.
TEST(FirestoreREST, NotFound) {
    Scripted scripted;
    // One answer for each of the three calls below.
    for (int i = 0; i < 3; ++i)
        scripted.proxy.script(Step::answer(404, R"({"error":{"status":"NOT_FOUND","message":"no doc"}})"));
    EXPECT_EQ(testsupport::runTask(scripted.loop, scripted.client.get()), RemoteDocument::missing());
    testsupport::runTask(scripted.loop, scripted.client.deleteDocument());
    try {
        testsupport::runTask(scripted.loop, perform(scripted.client, Call::patch));
        FAIL() << "a patch of a missing document succeeded";
    } catch (const HTTPClient::Failure& failure) {
        // This 404 leaves the client as the HTTP failure itself, with its status, code and
        // message, and not as a CloudError.
        EXPECT_EQ(failure, HTTPClient::Failure(HTTPClient::Failure::Status{404, "NOT_FOUND", "no doc"}));
    }
}

TEST(FirestoreREST, NothingIsSentForEmptyWritesUnsafeIdentifiersOrOversizedBodies) {
    Scripted scripted;
    // An empty set of writes completes at once. For the commit this holds even with a base that
    // exists, so its condition goes untested by the service.
    testsupport::runTask(scripted.loop, scripted.client.patch({}));
    testsupport::runTask(scripted.loop, scripted.client.commit({}, RemoteDocument{true, {}, "t"}));
    EXPECT_TRUE(scripted.proxy.log().empty());

    // The uid becomes a segment of the URL path, where a slash, "..", "?", "#" or "%" would change
    // which resource is addressed. An empty uid, a space and a length of 129 are refused too.
    for (const std::string& uid :
         std::vector<std::string>{"", "a/b", "../x", "a?b", "a#b", "a%2F", "u 1", std::string(129, 'a')}) {
        SCOPED_TRACE(uid);
        FirestoreREST client(scripted.config, uid, scripted.tokens, scripted.http);
        for (const Call call : kAllCalls) {
            try {
                testsupport::runTask(scripted.loop, perform(client, call));
                ADD_FAILURE() << "sent";
            } catch (const CloudError& error) {
                EXPECT_TRUE(error.is<CloudError::Server>());
                // Status 0 marks a refusal made by the client itself, before there was an HTTP
                // answer.
                EXPECT_EQ(std::get<CloudError::Server>(error.value()).status, 0);
            }
        }
    }
    // Nor a body the service would refuse for its size.
    FieldWrites large;
    // Five values of 1,000,000 bytes make a body of over 5,000,000, which the client refuses from
    // its size alone.
    for (const char* name : {"a", "b", "c", "d", "e"})
        large.emplace(name, FieldWrite::value(std::string(1'000'000, 'x')));
    for (const Call call : {Call::commit, Call::patch}) {
        try {
            testsupport::runTask(scripted.loop, call == Call::commit
                                                    ? scripted.client.commit(large, RemoteDocument::missing())
                                                    : scripted.client.patch(large));
            ADD_FAILURE() << "sent";
        } catch (const CloudError& error) {
            EXPECT_EQ(error, CloudError::server(0, "request too large"));
        }
    }
    // The log has been empty since the start, so this covers the refused identifiers as well as
    // the large bodies.
    EXPECT_TRUE(scripted.proxy.log().empty());

    // The project id is part of the same path and is held to a check as well.
    FirebaseConfig badProject = scripted.config;
    badProject.projectId = "p/../q";
    FirestoreREST client(badProject, "u1", scripted.tokens, scripted.http);
    EXPECT_THROW(testsupport::runTask(scripted.loop, client.get()), CloudError);
    EXPECT_TRUE(scripted.proxy.log().empty());
}

// The update time becomes the condition when the base exists and has one. A base lacking either is
// treated as missing, so the commit demands that no document exists: {true, no time} and {false,
// "t"} both send exists:false.
TEST(FirestoreREST, PreconditionsFollowTheBase) {
    struct Case {
        RemoteDocument base;
        const char* currentDocument;
    };
    const Case cases[] = {
        {RemoteDocument{true, {}, "2026-01-01T00:00:00.5Z"},
         R"("currentDocument":{"updateTime":"2026-01-01T00:00:00.5Z"})"},
        {RemoteDocument::missing(), R"("currentDocument":{"exists":false})"},
        {RemoteDocument{true, {}, std::nullopt}, R"("currentDocument":{"exists":false})"},
        {RemoteDocument{false, {}, "t"}, R"("currentDocument":{"exists":false})"},
    };
    for (const Case& c : cases) {
        Scripted scripted;
        // Without a proper report of the commit the call would fail as unconfirmed before the body
        // is looked at.
        scripted.proxy.script(Step::answer(200, kCommitted));
        testsupport::runTask(scripted.loop, scripted.client.commit({{"a", FieldWrite::value(1)}}, c.base));
        EXPECT_NE(scripted.proxy.log().at(0).body.find(c.currentDocument), std::string::npos) << c.currentDocument;
    }
    Scripted scripted;
    scripted.proxy.script(Step::answer(200, kCommitted));
    testsupport::runTask(scripted.loop, scripted.client.patch({{"a", FieldWrite::value(1)}}));
    // A patch is unconditional, so the key is absent altogether.
    EXPECT_EQ(scripted.proxy.log().at(0).body.find("currentDocument"), std::string::npos);
}

}  // namespace
}  // namespace morvane
