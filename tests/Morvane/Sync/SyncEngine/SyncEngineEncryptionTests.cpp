// End-to-end encryption on this device: setting it up, a new passphrase, switching it off, the
// key derivation on a worker, and a key record garbled in the cloud giving way to the good one.

#include <chrono>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

// Device a starts from a plain document that it has loaded and settled, so the tests begin with a
// synced, unencrypted planner. The rig is a base class, so its loop and cloud exist before a is
// built and outlive it.
class Encryption : public ::testing::Test, protected EngineRig {
protected:
    Encryption() {
        cloud->setFields(plainFields(kPlanned));
        EXPECT_EQ(a.startAndLoad(), LoadResult::ok);
        // One round keeps the derivations in these tests quick. The test of a real derivation
        // builds its own rig instead, to keep the engine's own count.
        a.engine->setKeyIterations(1);
        loop.advance(5s);
    }
    // GoogleTest's hook is spelled SetUp, so this one runs only where a test calls it. It returns
    // the recovery code after five more seconds on the loop, by when the sealed planner and its
    // record are in the cloud.
    std::string setUp() {
        std::string code = runTask(loop, a.engine->setUpEncryption("correct horse battery"));
        loop.advance(5s);
        return code;
    }
    Device a{loop, cloud};
};

TEST_F(Encryption, SetUpSealsEveryKeyButThePlainOnesAndAnotherDeviceStartsLocked) {
    cloud->clearLog();
    const std::string code = setUp();
    EXPECT_EQ(code.size(), 23u);
    EXPECT_TRUE(a.engine->isEncrypted());
    ASSERT_EQ(cloud->count(Op::commit), 1u);
    EXPECT_TRUE(cloud->document().fields.at("crypto").isObject());
    // Looking up with at() also proves that each key is still in the document: a missing one would
    // throw. With the key record itself, pushSubscriptions is what stays readable.
    for (std::string_view key : PlannerData::keys) {
        const auto& text = *cloud->document().fields.at(std::string(key)).stringValue();
        EXPECT_EQ(PlannerCrypto::isEncrypted(text), key != "pushSubscriptions") << key;
    }
    EXPECT_THROW(runTask(loop, a.engine->setUpEncryption("again")), SyncEngine::EncryptionAlreadySetUp)
        << "a second record would strand the fields sealed under the first key";

    Device b(loop, cloud);
    EXPECT_EQ(b.startAndLoad(), LoadResult::locked);
    // A default-constructed directory_iterator, here the braces, is the end of the range, so the
    // distance is the number of entries in b's folder. It is taken before the failed unlocks and
    // compared after them.
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(b.accountFolder()), {});
    // The secrets are tried both as passphrase and as recovery code. "----" is a code with nothing
    // left once its dashes are dropped, and it has to fail like any other wrong one.
    for (const auto& [secret, recovery] :
         {std::pair{"wrong", false}, std::pair{"", false}, std::pair{"", true}, std::pair{"----", true}}) {
        try {
            runTask(loop, b.engine->unlock(secret, recovery));
            ADD_FAILURE() << "unlocked with " << secret;
        } catch (const SyncEngine::UnlockError& error) {
            EXPECT_EQ(error.value(), SyncEngine::UnlockError::wrongSecret);
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(b.accountFolder()), {}), filesBefore)
        << "no file written";
    std::string typed;
    // The code as a careless student might type it: each dash doubled and letters in lower case,
    // so "AB-C" becomes "ab--c". Unlocking has to accept it all the same.
    for (char ch : code) typed += ch == '-' ? std::string("--") : std::string(1, char(std::tolower(ch)));
    runTask(loop, b.engine->unlock(typed, true));
    EXPECT_TRUE(b.engine->isEncrypted());
    EXPECT_TRUE(b.peer().ready());
    EXPECT_EQ(b.engine->data(), a.engine->data());
}

TEST_F(Encryption, ANewPassphraseSendsOnlyTheRecordAndTheOtherDeviceSyncsOn) {
    setUp();
    Device b(loop, cloud);
    // With a's key already in its store, b opens the sealed planner without a passphrase.
    // Otherwise the load would end locked, as for other new devices here.
    b.store->saveDeviceKey(*a.store->loadDeviceKey());
    ASSERT_EQ(b.startAndLoad(), LoadResult::ok);
    cloud->clearLog();
    runTask(loop, a.engine->changePassphrase("new passphrase"));
    loop.advance(5s);
    ASSERT_EQ(cloud->count(Op::commit), 1u);
    // The log was cleared just before, and the commit is its second entry, after one other
    // request.
    const auto& writes = cloud->calls()[1].writes;
    // A new passphrase wraps the same master key again, so the sealed fields stay valid and need
    // not be sent. This is also why b, holding only the key, can carry on.
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes.contains("crypto"));

    // b reads the new record before it edits. The last check of this test then shows that b's
    // commit left a's record in place and did not bring back the older one.
    runTask(loop, b.engine->poll());
    b.edit([](PlannerData& data) { data.set("notes", json(R"({"from":"b"})")); });
    loop.advance(5s);
    EXPECT_EQ(b.engine->status(), Status::synced);
    EXPECT_EQ(openedField(cloud->document(), "notes", a.store->loadDeviceKey()), R"({"from":"b"})");
    EXPECT_TRUE(cloud->document().fields.at("crypto") == a.peer().cryptoRecord()->json());
}

TEST_F(Encryption, SwitchingOffIsOneCommitAndOfflineLeavesTheSettingsAsTheyWere) {
    setUp();
    const std::string settingsBefore = compact(*a.engine->data()["settings"]);
    // The failed attempt must change nothing: it returns false, and the settings and the encrypted
    // state are the same as before it.
    cloud->setOffline(true);
    EXPECT_FALSE(runTask(loop, a.engine->disableEncryption()));
    EXPECT_EQ(compact(*a.engine->data()["settings"]), settingsBefore);
    EXPECT_TRUE(a.engine->isEncrypted());
    cloud->setOffline(false);

    cloud->clearLog();
    EXPECT_TRUE(runTask(loop, a.engine->disableEncryption()));
    // The record's deletion and the readable fields travel in one commit, so no reader can find
    // sealed fields in the cloud with no record to open them.
    EXPECT_EQ(cloud->count(Op::commit), 1u);
    EXPECT_TRUE(cloud->calls()[1].writes.at("crypto").isDelete());
    EXPECT_FALSE(cloud->document().fields.contains("crypto"));
    for (std::string_view key : PlannerData::keys) {
        EXPECT_FALSE(PlannerCrypto::isEncrypted(*cloud->document().fields.at(std::string(key)).stringValue())) << key;
    }
    // The key has to go both from the running peer and from the device's store, or a later start
    // would find one for a planner that is no longer sealed.
    EXPECT_FALSE(a.peer().hasMasterKey());
    EXPECT_FALSE(a.store->loadDeviceKey());
    // compact() gives JSON text, so the expected string carries its own quotes.
    EXPECT_EQ(compact(*(*a.engine->data()["settings"])["encryption"]), R"("off")");
}

// A key record made or rewrapped here lives on this device until it reaches the cloud: a
// restart before then (the cloud unreachable at start-up, or reachable) keeps the planner
// encrypted and the new passphrase the one that opens it.
TEST_F(Encryption, ARecordThatHasNotReachedTheCloudSurvivesARestart) {
    cloud->setOffline(true);
    (void)runTask(loop, a.engine->setUpEncryption("correct horse battery"));
    loop.advance(1s);
    a.reopen();
    // The load fails because the cloud is unreachable, yet the engine already knows that it is
    // encrypted, which it can only have from this device's store.
    EXPECT_EQ(a.startAndLoad(), LoadResult::error);
    EXPECT_TRUE(a.engine->isEncrypted());
    cloud->setOffline(false);
    // No poll or edit is made here: the engine has to retry by itself within these ten seconds.
    loop.advance(10s);
    EXPECT_TRUE(a.engine->isEncrypted());
    ASSERT_TRUE(cloud->document().fields.contains("crypto"));
    EXPECT_TRUE(cloud->document().fields.at("crypto") == a.peer().cryptoRecord()->json());
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*cloud->document().fields.at("assignments").stringValue()));

    // Second half: now the cloud holds a good but older record, and the restart finds it
    // reachable. The load must not take that record over the rewrapped one still waiting on this
    // device.
    cloud->setOffline(true);
    runTask(loop, a.engine->changePassphrase("a new passphrase"));
    loop.advance(1s);
    // The loop is not advanced between this and the reopen, so the new record is left for the
    // restarted engine to send.
    cloud->setOffline(false);
    a.reopen();
    EXPECT_EQ(a.startAndLoad(), LoadResult::ok);
    loop.advance(5s);
    EXPECT_TRUE(cloud->document().fields.at("crypto") == a.peer().cryptoRecord()->json());
    Device b(loop, cloud);
    ASSERT_EQ(b.startAndLoad(), LoadResult::locked);
    runTask(loop, b.engine->unlock("a new passphrase", false));
    EXPECT_EQ(b.engine->data(), a.engine->data());
}

TEST_F(Encryption, ALockedEngineCannotChangeThePassphrase) {
    setUp();
    Device b(loop, cloud);
    ASSERT_EQ(b.startAndLoad(), LoadResult::locked);
    try {
        runTask(loop, b.engine->changePassphrase("x"));
        ADD_FAILURE();
    } catch (const SyncEngine::UnlockError& error) {
        // noRecord, not wrongSecret: a locked engine has no opened record to rewrap, whatever
        // passphrase is given. Switching off reports the same state by returning false instead of
        // throwing.
        EXPECT_EQ(error.value(), SyncEngine::UnlockError::noRecord);
    }
    EXPECT_FALSE(runTask(loop, b.engine->disableEncryption()));
}

// The derivation runs on a worker: meanwhile the loop keeps taking edits, saving them and
// sending them. The commit of the edit carries no record, so it was worked out before set-up
// took its result.
TEST(SyncEngineEncryption, AnEditDuringARealDerivationIsSentBeforeSetUpEnds) {
    // A plain TEST, because the fixture would cut the derivation to one round and leave no time
    // for an edit during it. The record's count of 600000, checked below, confirms that the full
    // one ran.
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    rig.loop.advance(5s);
    rig.cloud->clearLog();

    const auto started = std::chrono::steady_clock::now();
    const TaskHandle<std::string> settingUp = spawn(device.engine->setUpEncryption("correct horse battery"));
    std::optional<std::chrono::steady_clock::duration> sentAfter;
    // Starts as true, so the check below can pass only if the observer really saw the edit go out
    // before set-up was done.
    bool setUpDoneWhenSent = true;
    device.engine->setObserver([&](std::string_view field) {
        // Only the first change of lastSynced counts. Set-up's own commit may change it again
        // later, and that must not overwrite the time taken for the edit.
        if (field != "lastSynced" || sentAfter) return;
        sentAfter = std::chrono::steady_clock::now() - started;
        setUpDoneWhenSent = settingUp.isDone() || device.peer().hasCryptoRecord();
    });
    // Posted, so the edit is made from the loop once set-up has been started. The flush sends it
    // at once instead of leaving it to the usual delay.
    rig.loop.post([&] {
        device.engine->mutate([](PlannerData& data) { data.set("notes", json(R"({"during":"derivation"})")); });
        device.peer().flushIfPending();
    });
    rig.loop.runUntilIdle();
    const auto setUpTook = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(settingUp.isDone());
    ASSERT_TRUE(sentAfter) << "the edit was not sent";
    EXPECT_FALSE(setUpDoneWhenSent);
    EXPECT_LT(*sentAfter, setUpTook);
    ASSERT_GE(rig.cloud->count(Op::commit), 1u);
    const FieldWrites& first = rig.cloud->calls()[1].writes;
    EXPECT_FALSE(first.contains("crypto"));
    ASSERT_TRUE(first.contains("notes"));
    // Built from text, this JSONValue is a string: a planner field is stored as its JSON text. It
    // is still readable here, and the checks after the next five seconds find it sealed.
    EXPECT_EQ(*first.at("notes").newValue(), JSONValue(R"({"during":"derivation"})"));
    EXPECT_EQ(compact(*(*device.peer().cryptoRecord()->json()["kdf"])["iters"]), "600000");

    rig.loop.advance(5s);
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*rig.cloud->document().fields.at("notes").stringValue()));
    EXPECT_EQ(openedField(rig.cloud->document(), "notes", device.store->loadDeviceKey()), R"({"during":"derivation"})");
}

// Both pass the first check; the one whose derivation ends second must not replace the record
// the first one has already sealed the document under.
TEST_F(Encryption, OfTwoSetUpsStartedTogetherTheLaterIsRefusedAfterItsDerivation) {
    // This edit is not yet sent when the set-ups start. It has to end up sealed under the key of
    // whichever one wins.
    a.edit([](PlannerData& data) { data.set("notes", json(R"({"kept":true})")); });
    std::vector<std::string> codes;
    int refused = 0;
    // The lambda captures nothing: a coroutine keeps its parameters in its own frame, but captures
    // would stay in the lambda object. The two references are to locals that outlive the run of
    // the loop.
    auto attempt = [](Task<std::string> setUp, std::vector<std::string>& codes, int& refused) -> Task<void> {
        try {
            codes.push_back(co_await std::move(setUp));
        } catch (const SyncEngine::EncryptionAlreadySetUp& error) {
            EXPECT_STREQ(error.what(), "Encryption is already set up for this account.");
            ++refused;
        }
    };
    (void)spawn(attempt(a.engine->setUpEncryption("first passphrase"), codes, refused));
    (void)spawn(attempt(a.engine->setUpEncryption("second passphrase"), codes, refused));
    loop.runUntilIdle();
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_EQ(refused, 1);
    loop.advance(5s);

    // Ties three things together: the code handed out opens the record in force, and the key
    // inside is the one this device stored. A code from the refused set-up would fail here.
    const auto key = a.store->loadDeviceKey();
    ASSERT_TRUE(key && *key == *a.peer().cryptoRecord()->unlock(codes.at(0), CryptoRecord::Which::recovery))
        << "the recovery code handed out opens the record in force";
    EXPECT_TRUE(cloud->document().fields.at("crypto") == a.peer().cryptoRecord()->json());
    EXPECT_EQ(openedField(cloud->document(), "notes", key), R"({"kept":true})");
    Device b(loop, cloud);
    ASSERT_EQ(b.startAndLoad(), LoadResult::locked);
    runTask(loop, b.engine->unlock(codes.at(0), true));
    EXPECT_EQ(b.engine->data(), a.engine->data());
}

// A key record garbled in the cloud (a copy or the salt missing, a round count out of range)
// or replaced by something that is no record never takes the place of the good one: the device
// goes on sealing under it, and says so all along, and its next commit writes it back, also
// after a restart. New devices then unlock with the passphrase and with the recovery code.
TEST_F(Encryption, AGarbledKeyRecordGivesWayToTheLastGoodOne) {
    const std::string code = setUp();
    const JSONValue good = cloud->document().fields.at("crypto");
    const SymmetricKey key = *a.store->loadDeviceKey();
    JSONValue noSalt = good;
    (void)noSalt.mutableMember("kdf")->mutableObject()->removeValue("salt");
    // One round above the highest count accepted, so the record is well formed but out of range.
    JSONValue tooManyRounds = good;
    *tooManyRounds.mutableMember("kdf")->mutableMember("iters") = JSONValue(PlannerCrypto::maxIterations + 1.0);
    JSONValue oneCopy = good;
    (void)oneCopy.mutableMember("wrapped")->mutableObject()->removeValue("recovery");
    const JSONValue garbled[] = {json(R"({"v":1})"), JSONValue(42), JSONValue("garbage"), json("[]"), noSalt,
                                 tooManyRounds,      oneCopy};
    std::vector<std::string> unsealedAt;
    int notes = 0;
    // Called again after each reopen, since the observer was set on the engine that ran before it.
    const auto watch = [&] {
        a.engine->setObserver([&](std::string_view field) {
            if (!a.engine->isEncrypted()) unsealedAt.emplace_back(field);
        });
    };
    for (const bool restart : {false, true}) {
        for (const JSONValue& record : garbled) {
            SCOPED_TRACE(compact(record) + (restart ? " (restarted)" : ""));
            cloud->setField("crypto", record);
            watch();
            // The number rises through both passes, 1 to 7 and then 8 to 14, so each round's note
            // differs from the last and there is always an edit to commit.
            const std::string note = R"({"n":)" + std::to_string(++notes) + "}";
            if (restart) {
                // The commit that would write the good record back is lost, and the program
                // restarts before its retry.
                cloud->failNext(Op::commit, kOffline);
                a.edit([&](PlannerData& data) { data.set("notes", json(note)); });
                loop.advance(1s);
                ASSERT_TRUE(a.store->pending());
                // Cleared after the lost commit, so the single commit counted below is the one
                // made after the restart.
                cloud->clearLog();
                a.reopen();
                ASSERT_EQ(a.startAndLoad(), LoadResult::ok);
                watch();
                loop.advance(1s);
            } else {
                cloud->clearLog();
                a.edit([&](PlannerData& data) { data.set("notes", json(note)); });
                loop.advance(1s);
            }
            ASSERT_EQ(cloud->count(Op::commit), 1u);
            EXPECT_TRUE(cloud->document().fields.at("crypto") == good);
            EXPECT_EQ(openedField(cloud->document(), "notes", key), note);
            EXPECT_EQ(a.engine->status(), Status::synced);
            EXPECT_TRUE(a.engine->isEncrypted());
            // The status is synced and yet the error stands: the planner went up, but the student
            // is still told that the record had been replaced.
            ASSERT_TRUE(a.engine->lastError());
            EXPECT_NE(std::string(a.engine->lastError()->what()).find("record was replaced"), std::string::npos)
                << a.engine->lastError()->what();
        }
    }
    EXPECT_EQ(unsealedAt, std::vector<std::string>()) << "said it was not encrypted while it sealed";
    for (const bool recovery : {false, true}) {
        Device fresh(loop, cloud);
        ASSERT_EQ(fresh.startAndLoad(), LoadResult::locked);
        runTask(loop, fresh.engine->unlock(recovery ? code : "correct horse battery", recovery));
        loop.advance(5s);
        EXPECT_TRUE(fresh.engine->isEncrypted());
        EXPECT_EQ(fresh.engine->data(), a.engine->data());
    }
}

}  // namespace
}  // namespace morvane
