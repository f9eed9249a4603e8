/*
 * Runs the document client against real emulators to check conditional commits, patches, deletes,
 * access rules and how values survive storage. The fixture signs up an account on the identity
 * emulator and gives the client that account's id and tokens. Document requests pass through a
 * proxy, which forwards them unless a test scripts a fault. Tests read the document back after a
 * write, because the update time of that read is the base for the next conditional commit.
 */
#include "Morvane/Cloud/FirestoreREST.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/services/CloudAccounts.h"
#include "tests/support/services/Emulators.h"
#include "tests/support/services/FaultProxy.h"

namespace morvane {
namespace {

using testsupport::FaultProxy;
using Step = FaultProxy::Step;

// A signed-up account of the identity emulator whose document client talks to the document
// emulator through a proxy.
struct DocumentAccount {
    // Members are initialised in this order, and later ones use earlier ones: the proxy's port
    // goes into the configuration, and the sign-up runs on the loop while the fixture is still
    // being built. Reordering them would read members that don't exist yet.
    const testsupport::Emulators& emulators = testsupport::Emulators::get();
    MainLoop loop{MainLoop::Clock::virtualTime};
    FaultProxy proxy{emulators.firestorePort};
    // The identity port is the emulator's own, so a fault scripted on the proxy can hit document
    // requests but not the sign-up or a token refresh.
    FirebaseConfig config = testsupport::emulatorConfig(emulators.project, emulators.authPort, proxy.port());
    FirebaseAuthREST auth{config};
    AuthSession session = testsupport::runTask(loop, auth.signUp(testsupport::freshEmail("doc"), "secret-1"));
    std::shared_ptr<TokenProvider> tokens = std::make_shared<TokenProvider>(auth, std::nullopt, session);
    FirestoreREST client{config, session.uid, tokens};

    template <class T>
    T run(Task<T> task) {
        return testsupport::runTask(loop, std::move(task));
    }
    // The CloudError the task failed with, by its text: a case name ("conflict") or a server message.
    std::string failure(Task<void> task) {
        // Another kind of exception is let through and fails the test. The "server: " prefix keeps
        // a server's message from being taken for a case name.
        try {
            run(std::move(task));
        } catch (const CloudError& error) {
            return error.is<CloudError::Server>() ? "server: " + std::string(error.what()) : error.what();
        }
        return "(succeeded)";
    }
};

TEST(FirestoreRESTLive, ConditionalCommitsPatchesAndDeletes) {
    DocumentAccount account;
    EXPECT_EQ(account.run(account.client.get()), RemoteDocument::missing());
    account.run(
        account.client.commit({{"a", FieldWrite::value(1)}, {"b", FieldWrite::value("x")}}, RemoteDocument::missing()));
    const RemoteDocument first = account.run(account.client.get());
    EXPECT_TRUE(first.exists);
    ASSERT_TRUE(first.updateTime);
    EXPECT_EQ(first.fields, (std::unordered_map<std::string, JSONValue>{{"a", 1}, {"b", "x"}}));

    // The base's update time is the condition. This commit succeeds and moves that time on, which
    // makes `first` stale for the commit after it.
    account.run(account.client.commit({{"a", FieldWrite::value(2)}}, first));
    const RemoteDocument second = account.run(account.client.get());
    EXPECT_NE(second.updateTime, first.updateTime);
    EXPECT_EQ(account.failure(account.client.commit({{"a", FieldWrite::value(3)}}, first)), "conflict");
    // A missing base demands that the document does not exist yet, so it conflicts too.
    EXPECT_EQ(account.failure(account.client.commit({{"a", FieldWrite::value(3)}}, RemoteDocument::missing())),
              "conflict");

    // A patch has no base and touches the named fields alone: "a" keeps 2, "b" goes and "c" is
    // added.
    account.run(account.client.patch({{"b", FieldWrite::deleteField()}, {"c", FieldWrite::value(true)}}));
    const RemoteDocument patched = account.run(account.client.get());
    EXPECT_EQ(patched.fields, (std::unordered_map<std::string, JSONValue>{{"a", 2}, {"c", true}}));

    account.run(account.client.deleteDocument());
    // Deleting a document that is already gone succeeds as well.
    account.run(account.client.deleteDocument());
    EXPECT_EQ(account.run(account.client.get()), RemoteDocument::missing());

    // Another account's document is out of reach.
    FirestoreREST other(account.config, "someone-else", account.tokens);
    const std::string denied = "permissionDenied";
    // get() yields a document, but failure() takes a Task<void>, so a small coroutine drops the
    // result. The client is passed as a parameter rather than captured, so the coroutine does not
    // depend on the lambda object staying alive.
    EXPECT_EQ(account.failure([](FirestoreREST& c) -> Task<void> { co_await c.get(); }(other)), denied);
    EXPECT_EQ(account.failure(other.patch({{"a", FieldWrite::value(1)}})), denied);
    EXPECT_EQ(account.failure(other.deleteDocument()), denied);
}

TEST(FirestoreRESTLive, ValuesAndFieldNamesSurviveTheService) {
    DocumentAccount account;
    JSONObject ordered;
    for (const char* key : {"b", "a", "10", "2"}) ordered.set(key, key);
    // The numbers straddle 9007199254740991, the largest integer a double holds without ambiguity,
    // and add values JSON can't write as numbers. The later names need quoting in a field path,
    // because of a leading digit, a dash, a dot, a backtick, a backslash, a space or a non-ASCII
    // letter.
    const std::vector<std::pair<std::string, JSONValue>> values = {
        {"maxSafe", 9007199254740991.0},
        {"beyond", 9007199254740992.0},
        {"big", 1e21},
        {"fraction", 0.1},
        {"nan", std::nan("")},
        {"inf", HUGE_VAL},
        {"minusInf", -HUGE_VAL},
        {"empty", ""},
        {"astral", "\xF0\x9F\x98\x80 \xE2\x80\xA8 \\ \" `"},
        {"nested", JSONParser::parse(R"({"a":[],"b":{},"c":[{"d":null,"e":[{}]}],"f":[1,"2",false]})")},
        {"ordered", ordered},
        {"2x", 1},
        {"a-b", 2},
        {"a.b", 3},
        {"c`d", 4},
        {"e\\f", 5},
        {" ", 6},
        {"\xC3\xA9", 7},
    };
    FieldWrites writes;
    for (const auto& [name, value] : values) writes.emplace(name, FieldWrite::value(value));
    account.run(account.client.commit(writes, RemoteDocument::missing()));
    const RemoteDocument back = account.run(account.client.get());
    // Equal sizes together with the lookups below rule out both lost and extra fields.
    ASSERT_EQ(back.fields.size(), values.size());
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(back.fields.contains(name));
        const JSONValue& stored = back.fields.at(name);
        // NaN is not equal to itself, so numbers are compared with a helper instead of ==.
        if (value.kind() == JSONValue::Kind::number) {
            EXPECT_TRUE(testsupport::sameDouble(JS::toNumber(stored), JS::toNumber(value)));
        } else {
            EXPECT_EQ(stored, value);
        }
    }
    // Object.keys order of the map, whatever order the service keeps.
    EXPECT_EQ(back.fields.at("ordered").objectValue()->keys(), (std::vector<std::string>{"2", "10", "a", "b"}));
}

TEST(FirestoreRESTLive, ADroppedAnswerIsOfflineAndTheCommitIsNotAppliedTwice) {
    DocumentAccount account;
    account.run(account.client.commit({{"n", FieldWrite::value(1)}}, RemoteDocument::missing()));
    const RemoteDocument base = account.run(account.client.get());
    // The emulator receives and applies the commit, but its answer is lost on the way back. The
    // client can't tell this from a request that never arrived, so it reports offline.
    account.proxy.script(Step::forwardThenDrop());
    const FieldWrites writes{{"n", FieldWrite::value(2)}};
    EXPECT_EQ(account.failure(account.client.commit(writes, base)), "offline");
    // The same base is now stale because the first attempt landed. The condition turns the repeat
    // into a conflict instead of a second write.
    EXPECT_EQ(account.failure(account.client.commit(writes, base)), "conflict");
    EXPECT_EQ(account.run(account.client.get()).fields.at("n"), JSONValue(2));
}

TEST(FirestoreRESTLive, ADocumentOverTheSizeLimitIsAServerError) {
    DocumentAccount account;
    // Firestore limits a document to 1 MiB, 1,048,576 bytes; 1,100,000 is over that, yet small
    // enough for the client to send. The refusal therefore comes from the service, and its wording
    // is left unchecked.
    const std::string large(1'100'000, 'x');
    const std::string failure =
        account.failure(account.client.commit({{"big", FieldWrite::value(large)}}, RemoteDocument::missing()));
    EXPECT_TRUE(failure.starts_with("server: ")) << failure;
    EXPECT_EQ(account.run(account.client.get()), RemoteDocument::missing());
}

}  // namespace
}  // namespace morvane
