// Session reminders in plain fields, end-to-end encryption, and removing or restoring the
// account's cloud document.

#include <chrono>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

// An open assignment with one session tomorrow at 10:00 UTC and a push subscription: one
// reminder, at 09:50.
constexpr const char* kPlanned = R"({
    "classes": [{"id":"c1","name":"Biology"}],
    "assignments": [{"id":"a1","title":"Lab report","classId":"c1"}],
    "plan": {"sessions":[{"id":"s1","assignmentId":"a1","classId":"c1","dayKey":"2026-03-05","start":600,"end":650}]},
    "pushSubscriptions": [{"endpoint":"https://push.example.net/e1"}]})";

std::unordered_map<std::string, JSONValue> plainFields(std::string_view document) {
    std::unordered_map<std::string, JSONValue> fields;
    const JSONValue parsed = json(document);
    for (const auto& [key, value] : *parsed.objectValue()) fields[key] = JSONValue(compact(value));
    return fields;
}

class Pushes : public ::testing::Test, protected EngineRig {
protected:
    Pushes() {
        cloud->setFields(plainFields(kPlanned));
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        device.engine->setLog([this](const std::string& line) { log.push_back(line); });
        loop.advance(5s);
        cloud->clearLog();
    }
    void touch() {
        const std::string note = R"({"n":")" + std::to_string(++edits) + R"("})";
        device.edit([&](PlannerData& data) { data.set("notes", json(note)); });
    }
    std::string pushedTitle() const {
        const JSONValue list = json(openedField(cloud->document(), "sessionPushes"));
        return list.arrayValue() && !list.arrayValue()->empty() ? compact(*(*list.arrayValue())[0]["title"]) : "<none>";
    }
    Device device{loop, cloud};
    std::vector<std::string> log;
    int edits = 0;
};

TEST_F(Pushes, SavesInQuickSuccessionUploadOnceAfterTheLastAndOnlyWhenTheListChanged) {
    touch();
    loop.advance(400ms);
    touch();
    loop.advance(400ms);
    touch();
    loop.advance(5s);
    EXPECT_EQ(cloud->times(Op::patch), std::vector<std::int64_t>{5000 + 800 + 1500});
    EXPECT_EQ(pushedTitle(), R"("Lab report in 10 min")");
    ASSERT_TRUE(cloud->document().fields.contains("sessionPushAt"));
    EXPECT_EQ(cloud->document().fields.at("sessionPushAt"), JSONValue(1772704200000.0));
    touch();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 1u) << "same list: nothing sent";
}

TEST_F(Pushes, RemindersOffDeleteBothFieldsOnceAndAFailedUploadIsLoggedAndSentAgain) {
    cloud->failNext(Op::patch, kOffline);
    touch();
    loop.advance(5s);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Talvor Planner: study session reminders not scheduled: offline");
    touch();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 2u) << "the signature was not stored";

    device.edit(
        [](PlannerData& data) { *data.mutableValue("settings")->mutableMember("notifications") = JSONValue(false); });
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 3u);
    const auto& writes = cloud->calls().back().writes;
    EXPECT_TRUE(writes.at("sessionPushAt").isDelete());
    EXPECT_TRUE(writes.at("sessionPushes").isDelete());
    touch();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 3u);
}

TEST_F(Pushes, NothingIsSentWhenStoppedSuspendedOrLocked) {
    touch();
    loop.advance(1s);
    device.engine->stop();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "stopped during the wait";
    device.engine->resume();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "resume does not schedule the upload";
    device.engine->suspend();
    runTask(loop, device.engine->syncSessionPushes());
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "suspended";
    device.engine->resume();
    RemoteDocument sealedDoc;
    sealedDoc.exists = true;
    sealedDoc.fields = {{"crypto", json(R"({"v":1})")}, {"classes", JSONValue("ENC1:AAAA:BBBB")}};
    ASSERT_FALSE(device.peer().handleCrypto(sealedDoc));
    runTask(loop, device.engine->syncSessionPushes());
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "locked";
}

// The reminder body names the class: an encrypted planner hides the list unless both the
// assignments and the classes are plain anyway.
TEST(SyncEnginePushes, HiddenUnlessAssignmentsAndClassesArePlain) {
    const struct {
        const char* name;
        bool encrypted;
        const char* plainKeys;
        const char* title;
    } cases[] = {
        {"plain planner", false, "[]", R"("Lab report in 10 min")"},
        {"encrypted", true, "[]", R"("Study session in 10 min")"},
        {"encrypted, assignments plain", true, R"(["assignments"])", R"("Study session in 10 min")"},
        {"encrypted, assignments and classes plain", true, R"(["assignments","classes"])", R"("Lab report in 10 min")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        auto fields = plainFields(kPlanned);
        fields["settings"] = JSONValue(std::string(R"({"plainKeys":)") + c.plainKeys + "}");
        if (c.encrypted) {
            fields["crypto"] = sealing().record.json();
            device.store->saveDeviceKey(sealing().masterKey);
        }
        rig.cloud->setFields(fields);
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        runTask(rig.loop, device.engine->syncSessionPushes());
        const JSONValue list = json(openedField(rig.cloud->document(), "sessionPushes"));
        ASSERT_TRUE(list.arrayValue() && !list.arrayValue()->empty()) << compact(list);
        EXPECT_EQ(compact(*(*list.arrayValue())[0]["title"]), c.title);
    }
}

class Encryption : public ::testing::Test, protected EngineRig {
protected:
    Encryption() {
        cloud->setFields(plainFields(kPlanned));
        EXPECT_EQ(a.startAndLoad(), LoadResult::ok);
        a.engine->setKeyIterations(1);
        loop.advance(5s);
    }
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
    for (std::string_view key : PlannerData::keys) {
        const auto& text = *cloud->document().fields.at(std::string(key)).stringValue();
        EXPECT_EQ(PlannerCrypto::isEncrypted(text), key != "pushSubscriptions") << key;
    }
    EXPECT_THROW(runTask(loop, a.engine->setUpEncryption("again")), SyncEngine::EncryptionAlreadySetUp)
        << "a second record would strand the fields sealed under the first key";

    Device b(loop, cloud);
    EXPECT_EQ(b.startAndLoad(), LoadResult::locked);
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(b.accountFolder()), {});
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
    for (char ch : code) typed += ch == '-' ? std::string("--") : std::string(1, char(std::tolower(ch)));
    runTask(loop, b.engine->unlock(typed, true));
    EXPECT_TRUE(b.engine->isEncrypted());
    EXPECT_TRUE(b.peer().ready());
    EXPECT_EQ(b.engine->data(), a.engine->data());
}

TEST_F(Encryption, ANewPassphraseSendsOnlyTheRecordAndTheOtherDeviceSyncsOn) {
    setUp();
    Device b(loop, cloud);
    b.store->saveDeviceKey(*a.store->loadDeviceKey());
    ASSERT_EQ(b.startAndLoad(), LoadResult::ok);
    cloud->clearLog();
    runTask(loop, a.engine->changePassphrase("new passphrase"));
    loop.advance(5s);
    ASSERT_EQ(cloud->count(Op::commit), 1u);
    const auto& writes = cloud->calls()[1].writes;
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes.contains("crypto"));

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
    cloud->setOffline(true);
    EXPECT_FALSE(runTask(loop, a.engine->disableEncryption()));
    EXPECT_EQ(compact(*a.engine->data()["settings"]), settingsBefore);
    EXPECT_TRUE(a.engine->isEncrypted());
    cloud->setOffline(false);

    cloud->clearLog();
    EXPECT_TRUE(runTask(loop, a.engine->disableEncryption()));
    EXPECT_EQ(cloud->count(Op::commit), 1u);
    EXPECT_TRUE(cloud->calls()[1].writes.at("crypto").isDelete());
    EXPECT_FALSE(cloud->document().fields.contains("crypto"));
    for (std::string_view key : PlannerData::keys) {
        EXPECT_FALSE(PlannerCrypto::isEncrypted(*cloud->document().fields.at(std::string(key)).stringValue())) << key;
    }
    EXPECT_FALSE(a.peer().hasMasterKey());
    EXPECT_FALSE(a.store->loadDeviceKey());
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
    EXPECT_EQ(a.startAndLoad(), LoadResult::error);
    EXPECT_TRUE(a.engine->isEncrypted());
    cloud->setOffline(false);
    loop.advance(10s);
    EXPECT_TRUE(a.engine->isEncrypted());
    ASSERT_TRUE(cloud->document().fields.contains("crypto"));
    EXPECT_TRUE(cloud->document().fields.at("crypto") == a.peer().cryptoRecord()->json());
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*cloud->document().fields.at("assignments").stringValue()));

    cloud->setOffline(true);
    runTask(loop, a.engine->changePassphrase("a new passphrase"));
    loop.advance(1s);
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
        EXPECT_EQ(error.value(), SyncEngine::UnlockError::noRecord);
    }
    EXPECT_FALSE(runTask(loop, b.engine->disableEncryption()));
}

// The cloud's fields with each sealed one changed (none: removed) and the record removed or kept.
using Fields = std::unordered_map<std::string, JSONValue>;
Fields unsealed(const Fields& fields, bool keepRecord,
                const std::function<std::optional<JSONValue>(const std::string&)>& to) {
    Fields out;
    for (const auto& [name, field] : fields) {
        if (name == "crypto" && !keepRecord) continue;
        if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) {
            if (std::optional<JSONValue> value = to(name)) out.emplace(name, std::move(*value));
            continue;
        }
        out.emplace(name, field);
    }
    return out;
}

JSONValue emptyOf(const std::string& name) {
    return JSONValue(name == "settings" || name == "plan" || name == "focus" ? "{}" : "[]");
}

// An encrypted planner this device synced, with the key.
void encryptedPlanner(EngineRig& rig, Device& device) {
    rig.cloud->setFields(plainFields(kPlanned));
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    device.engine->setKeyIterations(1);
    (void)runTask(rig.loop, device.engine->setUpEncryption("correct horse battery"));
    rig.loop.advance(5s);
    ASSERT_TRUE(device.engine->isEncrypted());
    ASSERT_EQ(device.engine->status(), Status::synced);
}

// Whoever holds the account's token can leave what a switch-off elsewhere leaves: no record,
// nothing sealed. A device that holds the key takes none of it in and sends nothing, across
// edits, polls and a restart, and says so once; only its student turning encryption off here
// goes on, and then sends the planner plain.
TEST(SyncEngineEncryption, ASwitchOffReadFromTheCloudSendsNothingUntilTheStudentTurnsItOffHere) {
    const struct {
        const char* name;
        std::function<Fields(const Fields&)> forge;
    } forgeries[] = {
        {"record and sealed fields removed, settings written plain",
         [](const Fields& fields) {
             Fields out = unsealed(fields, false, [](const std::string&) { return std::nullopt; });
             out["settings"] = JSONValue(R"({"theme":"forged"})");
             return out;
         }},
        {"record removed, every sealed field a plain empty value",
         [](const Fields& fields) { return unsealed(fields, false, emptyOf); }},
    };
    for (const auto& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        encryptedPlanner(rig, device);
        const std::optional<SymmetricKey> key = device.store->loadDeviceKey();
        const PlannerData before = device.engine->data();

        rig.cloud->setFields(forgery.forge(rig.cloud->document().fields));
        const RemoteDocument forged = rig.cloud->document();
        rig.cloud->clearLog();
        device.events.clear();
        runTask(rig.loop, device.engine->poll());
        rig.loop.advance(5s);
        EXPECT_EQ(device.events, std::vector<Event>{Event::encryptionOffElsewhere});
        ASSERT_TRUE(device.engine->lastError());
        EXPECT_NE(std::string(device.engine->lastError()->what()).find("turned off elsewhere"), std::string::npos);
        EXPECT_EQ(device.engine->status(), Status::error);
        EXPECT_EQ(device.engine->data(), before) << "nothing read is taken in";
        EXPECT_TRUE(device.engine->isEncrypted());
        EXPECT_EQ(device.store->loadDeviceKey(), key);
        const std::size_t calls = rig.cloud->calls().size();
        rig.loop.advance(10min);
        EXPECT_EQ(rig.cloud->calls().size(), calls) << "nothing retried on its own";

        device.edit([](PlannerData& data) { data.set("notes", json(R"({"kept":"here"})")); });
        rig.loop.advance(5s);
        runTask(rig.loop, device.engine->poll());
        rig.loop.advance(1min);
        EXPECT_EQ(device.events, std::vector<Event>{Event::encryptionOffElsewhere}) << "said once";
        device.reopen();
        EXPECT_EQ(device.startAndLoad(), LoadResult::error);
        rig.loop.advance(1min);
        EXPECT_EQ(device.events, (std::vector<Event>{Event::encryptionOffElsewhere, Event::encryptionOffElsewhere}));
        EXPECT_TRUE(device.engine->isEncrypted());
        EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"kept":"here"})");
        EXPECT_EQ(compact(*device.engine->data()["assignments"]), compact(*before["assignments"]));
        EXPECT_EQ(rig.cloud->count(Op::commit), 0u);
        EXPECT_EQ(rig.cloud->count(Op::patch), 0u);
        EXPECT_TRUE(rig.cloud->document() == forged);

        EXPECT_TRUE(runTask(rig.loop, device.engine->disableEncryption()));
        rig.loop.advance(5s);
        EXPECT_FALSE(device.engine->isEncrypted());
        EXPECT_FALSE(device.store->loadDeviceKey());
        EXPECT_EQ(device.engine->lastError(), std::nullopt);
        EXPECT_EQ(device.engine->status(), Status::synced);
        EXPECT_FALSE(rig.cloud->document().fields.contains("crypto"));
        for (const auto& [name, field] : rig.cloud->document().fields) {
            EXPECT_FALSE(field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) << name;
        }
        EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"kept":"here"})");
    }
}

// Under a record that stays, what a writer without the key unsealed (a plain value, a plain
// settings naming every key plain, a field removed) is not taken in, while running or read at
// start-up: the planner stays as it was and goes up sealed again, every key of it.
TEST(SyncEngineEncryption, FieldsUnsealedUnderTheRecordAreSealedAgainAndNotTakenIn) {
    std::string everyKey;
    for (std::string_view key : PlannerData::keys) {
        everyKey += (everyKey.empty() ? "\"" : ",\"") + std::string(key) + "\"";
    }
    const struct {
        const char* name;
        std::function<Fields(const Fields&)> forge;
    } forgeries[] = {
        {"every sealed field a plain empty value",
         [](const Fields& fields) { return unsealed(fields, true, emptyOf); }},
        {"a plain settings naming every key plain",
         [&](const Fields& fields) {
             Fields out = fields;
             out["settings"] = JSONValue(R"({"plainKeys":[)" + everyKey + "]}");
             return out;
         }},
        {"one sealed field removed",
         [](const Fields& fields) {
             Fields out = fields;
             out.erase("classes");
             return out;
         }},
    };
    for (const bool restart : {false, true}) {
        for (const auto& forgery : forgeries) {
            SCOPED_TRACE(std::string(forgery.name) + (restart ? ", read at start-up" : ""));
            EngineRig rig;
            Device device(rig.loop, rig.cloud);
            encryptedPlanner(rig, device);
            const SymmetricKey key = *device.store->loadDeviceKey();
            const PlannerData before = device.engine->data();
            const JSONValue record = rig.cloud->document().fields.at("crypto");

            rig.cloud->setFields(forgery.forge(rig.cloud->document().fields));
            device.events.clear();
            if (restart) {
                device.reopen();
                EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
            } else {
                runTask(rig.loop, device.engine->poll());
            }
            rig.loop.advance(5s);
            EXPECT_TRUE(device.events.empty());
            EXPECT_EQ(device.engine->data(), before) << "nothing unsealed is taken in";
            device.edit([](PlannerData& data) { data.set("reminders", json(R"([{"id":"r1","text":"call"}])")); });
            rig.loop.advance(5s);
            EXPECT_EQ(device.engine->status(), Status::synced);
            EXPECT_TRUE(device.engine->isEncrypted());
            const RemoteDocument& cloud = rig.cloud->document();
            EXPECT_TRUE(cloud.fields.at("crypto") == record);
            for (std::string_view name : PlannerData::keys) {
                if (name == "pushSubscriptions") continue;
                const std::string field(name);
                ASSERT_TRUE(cloud.fields.contains(field)) << name;
                EXPECT_TRUE(PlannerCrypto::isEncrypted(*cloud.fields.at(field).stringValue())) << name;
                EXPECT_EQ(openedField(cloud, field, key), compact(*device.engine->data()[name])) << name;
            }
        }
    }
}

// What peers write plain while encryption is on is still read: a key that a sealed settings
// names plain, and the always plain push subscriptions.
TEST(SyncEngineEncryption, PlainFieldsThatPeersWriteWhileEncryptedAreStillRead) {
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    device.engine->setKeyIterations(1);
    (void)runTask(rig.loop, device.engine->setUpEncryption("correct horse battery"));
    rig.loop.advance(5s);
    const SymmetricKey key = *device.store->loadDeviceKey();

    JSONValue settings = json(openedField(rig.cloud->document(), "settings", key));
    settings.mutableObject()->set("plainKeys", json(R"(["notes"])"));
    rig.cloud->setField("settings", sealed(compact(settings), key));
    rig.cloud->setField("notes", JSONValue(R"({"from":"peer"})"));
    rig.cloud->setField("pushSubscriptions", JSONValue(R"([{"endpoint":"https://push.example.net/e2"}])"));
    runTask(rig.loop, device.engine->poll());
    rig.loop.advance(5s);
    EXPECT_EQ(device.events, std::vector<Event>{Event::updatedFromAnotherDevice});
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"from":"peer"})");
    EXPECT_EQ(compact(*device.engine->data()["pushSubscriptions"]), R"([{"endpoint":"https://push.example.net/e2"}])");

    device.edit([](PlannerData& data) { data.set("reminders", json(R"([{"id":"r1","text":"call"}])")); });
    rig.loop.advance(5s);
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_EQ(device.engine->lastError(), std::nullopt);
    EXPECT_EQ(*rig.cloud->document().fields.at("notes").stringValue(), R"({"from":"peer"})");
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*rig.cloud->document().fields.at("reminders").stringValue()));
}

// The derivation runs on a worker: meanwhile the loop keeps taking edits, saving them and
// sending them. The commit of the edit carries no record, so it was worked out before set-up
// took its result.
TEST(SyncEngineEncryption, AnEditDuringARealDerivationIsSentBeforeSetUpEnds) {
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    rig.loop.advance(5s);
    rig.cloud->clearLog();

    const auto started = std::chrono::steady_clock::now();
    const TaskHandle<std::string> settingUp = spawn(device.engine->setUpEncryption("correct horse battery"));
    std::optional<std::chrono::steady_clock::duration> sentAfter;
    bool setUpDoneWhenSent = true;
    device.engine->setObserver([&](std::string_view field) {
        if (field != "lastSynced" || sentAfter) return;
        sentAfter = std::chrono::steady_clock::now() - started;
        setUpDoneWhenSent = settingUp.isDone() || device.peer().hasCryptoRecord();
    });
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
    a.edit([](PlannerData& data) { data.set("notes", json(R"({"kept":true})")); });
    std::vector<std::string> codes;
    int refused = 0;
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

// Odd cloud contents and answers end in a failure the owner can show; an edit made meanwhile
// stays saved on this device and goes out once the cloud reads properly again.
TEST(SyncEngineBadInput, AKeyRecordWithoutSaltRefusesANewPassphraseAndStaysInForce) {
    EngineRig rig;
    JSONValue record = sealing().record.json();
    ASSERT_TRUE(record.mutableMember("kdf")->mutableObject()->removeValue("salt"));
    std::unordered_map<std::string, JSONValue> fields;
    for (const auto& [key, value] : plainFields(kPlanned)) {
        fields[key] = key == "pushSubscriptions" ? value : sealed(*value.stringValue());
    }
    fields["crypto"] = record;
    rig.cloud->setFields(fields);
    Device device(rig.loop, rig.cloud);
    device.store->saveDeviceKey(sealing().masterKey);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    ASSERT_TRUE(device.engine->isEncrypted());
    rig.loop.advance(5s);
    rig.cloud->clearLog();

    try {
        runTask(rig.loop, device.engine->changePassphrase("new passphrase"));
        ADD_FAILURE() << "a record without salt took a new passphrase";
    } catch (const PlannerCrypto::Failure& failure) {
        EXPECT_EQ(failure, PlannerCrypto::Failure(PlannerCrypto::Failure::badRecord));
    }
    EXPECT_TRUE(device.peer().cryptoRecord()->json() == record);
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"after":"refusal"})")); });
    rig.loop.advance(5s);
    ASSERT_EQ(rig.cloud->count(Op::commit), 1u);
    EXPECT_FALSE(rig.cloud->lastWrites(Op::commit).contains("crypto"));
    EXPECT_EQ(openedField(rig.cloud->document(), "notes", sealing().masterKey), R"({"after":"refusal"})");
    EXPECT_TRUE(rig.cloud->document().fields.at("crypto") == record);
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
    JSONValue tooManyRounds = good;
    *tooManyRounds.mutableMember("kdf")->mutableMember("iters") = JSONValue(PlannerCrypto::maxIterations + 1.0);
    JSONValue oneCopy = good;
    (void)oneCopy.mutableMember("wrapped")->mutableObject()->removeValue("recovery");
    const JSONValue garbled[] = {json(R"({"v":1})"), JSONValue(42), JSONValue("garbage"), json("[]"), noSalt,
                                 tooManyRounds,      oneCopy};
    std::vector<std::string> unsealedAt;
    int notes = 0;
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
            const std::string note = R"({"n":)" + std::to_string(++notes) + "}";
            if (restart) {
                // The commit that would write the good record back is lost, and the program
                // restarts before its retry.
                cloud->failNext(Op::commit, kOffline);
                a.edit([&](PlannerData& data) { data.set("notes", json(note)); });
                loop.advance(1s);
                ASSERT_TRUE(a.store->pending());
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

// A record turned into a text in the cloud: a device that never held the record stays locked
// and writes nothing, not even an empty planner over the real one, until a device that held it
// writes it back; one that held it but forgot its key unlocks with the record it kept.
TEST(SyncEngineBadInput, ARecordStoredAsTextKeepsANewDeviceLockedUntilTheGoodOneIsBack) {
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device a(rig.loop, rig.cloud);
    ASSERT_EQ(a.startAndLoad(), LoadResult::ok);
    a.engine->setKeyIterations(1);
    (void)runTask(rig.loop, a.engine->setUpEncryption("correct horse battery"));
    rig.loop.advance(5s);
    const JSONValue record = rig.cloud->document().fields.at("crypto");
    const auto key = a.store->loadDeviceKey();
    const PlannerData before = a.engine->data();
    rig.cloud->setField("crypto", JSONValue(compact(record)));
    rig.cloud->clearLog();

    Device b(rig.loop, rig.cloud);
    EXPECT_EQ(b.startAndLoad(), LoadResult::locked);
    EXPECT_TRUE(b.engine->data().assignments().empty());
    try {
        runTask(rig.loop, b.engine->unlock("correct horse battery", false));
        ADD_FAILURE() << "unlocked a record that is a text";
    } catch (const SyncEngine::UnlockError& error) {
        EXPECT_EQ(error.value(), SyncEngine::UnlockError::noRecord);
    }
    b.edit([](PlannerData& data) { data.set("reminders", json(R"([{"id":"r1","text":"call"}])")); });
    rig.loop.advance(1min);
    EXPECT_EQ(rig.cloud->count(Op::commit), 0u);
    EXPECT_FALSE(b.store->hasCache()) << "an empty view is not saved as the planner";

    a.engine->forgetDevice();
    const auto cached = a.store->loadCache();
    a.reopen();
    EXPECT_EQ(a.startAndLoad(), LoadResult::locked);
    a.edit([](PlannerData& data) { data.set("reminders", json(R"([{"id":"r1","text":"call"}])")); });
    EXPECT_TRUE(a.store->loadCache() == cached) << "an empty view is not saved as the planner";
    EXPECT_EQ(rig.cloud->count(Op::commit), 0u);
    runTask(rig.loop, a.engine->unlock("correct horse battery", false));
    EXPECT_EQ(compact(*a.engine->data()["assignments"]), compact(*before["assignments"]));
    a.edit([](PlannerData& data) { data.set("notes", json(R"({"while":"garbled"})")); });
    rig.loop.advance(5s);
    EXPECT_EQ(a.engine->status(), Status::synced);
    EXPECT_TRUE(a.engine->isEncrypted());
    EXPECT_TRUE(rig.cloud->document().fields.at("crypto") == record);
    EXPECT_EQ(openedField(rig.cloud->document(), "notes", key), R"({"while":"garbled"})");

    b.reopen();
    EXPECT_EQ(b.startAndLoad(), LoadResult::locked);
    runTask(rig.loop, b.engine->unlock("correct horse battery", false));
    rig.loop.advance(5s);
    EXPECT_EQ(b.engine->data(), a.engine->data());
    EXPECT_EQ(openedField(rig.cloud->document(), "assignments", key), compact(*before["assignments"]));
}

TEST(SyncEngineBadInput, AnUnreadableAnswerIsAnErrorAndTheEditIsSentOnRetry) {
    const CloudError unreadable = CloudError::server(200, "unreadable document");
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    rig.loop.advance(5s);

    rig.cloud->failNext(Op::get, unreadable);
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    rig.loop.advance(1s);
    EXPECT_EQ(device.engine->status(), Status::error);
    EXPECT_EQ(device.engine->lastError(), unreadable);
    EXPECT_TRUE(device.store->pending());
    rig.loop.advance(5s);
    EXPECT_EQ(device.engine->status(), Status::synced) << "retried after 5 s";
    EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"n":1})");

    rig.cloud->failNext(Op::get, unreadable);
    runTask(rig.loop, device.engine->poll());
    EXPECT_EQ(device.engine->status(), Status::error);
    EXPECT_EQ(device.engine->lastError(), unreadable);
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"n":1})");

    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":2})")); });
    device.reopen();
    rig.cloud->failNext(Op::get, unreadable);
    EXPECT_EQ(device.startAndLoad(), LoadResult::error);
    EXPECT_EQ(device.events, std::vector<Event>{Event::workingOffline});
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"n":2})");
    runTask(rig.loop, device.engine->poll());
    rig.loop.advance(5s);
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"n":2})");
}

TEST(SyncEngineAccount, DeleteRestoreAndForget) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields(plainFields(kPlanned));
    device.store->saveDeviceKey(sealing().masterKey);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    device.engine->setKeyIterations(1);
    (void)runTask(rig.loop, device.engine->setUpEncryption("pass"));
    rig.loop.advance(5s);
    const PlannerData before = device.engine->data();

    runTask(rig.loop, device.engine->deleteDocument());
    EXPECT_FALSE(rig.cloud->document().exists);
    EXPECT_EQ(device.engine->data(), before);
    EXPECT_TRUE(device.events.empty());
    runTask(rig.loop, device.engine->poll());
    EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});

    device.engine->restoreDeleted();
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.cloud->document().fields.at("crypto").isObject());
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*rig.cloud->document().fields.at("assignments").stringValue()));
    EXPECT_EQ(device.engine->data(), before);
    EXPECT_EQ(device.engine->status(), Status::synced);

    device.engine->forgetAccount();
    EXPECT_FALSE(std::filesystem::exists(device.accountFolder()));
    rig.cloud->clearLog();
    device.engine->mutate([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    device.peer().requestFlush();
    runTask(rig.loop, device.engine->poll());
    rig.loop.advance(10s);
    EXPECT_TRUE(rig.cloud->calls().empty());
}

// Until the owner restores or forgets it, the account stays gone: a restart finds it gone
// again (offline, at the first read) with the cached planner and its unsent edit intact, and
// the restore brings both back, sealed as before when the planner was encrypted.
TEST(SyncEngineAccount, GoneStaysGoneAcrossRestartsUntilRestored) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields(plainFields(kPlanned));
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        if (encrypted) {
            device.engine->setKeyIterations(1);
            (void)runTask(rig.loop, device.engine->setUpEncryption("pass"));
        }
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
        rig.loop.advance(5s);
        ASSERT_EQ(device.engine->status(), Status::synced);

        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":2})")); });
        rig.cloud->removeDocument();
        runTask(rig.loop, device.engine->poll());
        EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});
        const PlannerData planner = device.engine->data();

        device.events.clear();
        device.reopen();
        rig.cloud->failNext(Op::get, kOffline);
        EXPECT_EQ(device.startAndLoad(), LoadResult::error);
        rig.loop.advance(1s);
        EXPECT_EQ(device.events, (std::vector<Event>{Event::workingOffline, Event::accountGone}));
        EXPECT_FALSE(rig.cloud->document().exists) << "nothing is uploaded before the owner decides";

        device.reopen();
        EXPECT_EQ(device.startAndLoad(), LoadResult::gone);
        EXPECT_EQ(device.engine->data(), planner);
        EXPECT_TRUE(device.engine->hasUnsentChanges());
        EXPECT_FALSE(rig.cloud->document().exists);

        device.engine->restoreDeleted();
        rig.loop.runUntilIdle();
        const RemoteDocument& cloud = rig.cloud->document();
        const std::optional<SymmetricKey> key = device.store->loadDeviceKey();
        EXPECT_EQ(openedField(cloud, "notes", key), R"({"n":2})");
        EXPECT_EQ(cloud.fields.contains("crypto"), encrypted);
        EXPECT_EQ(PlannerCrypto::isEncrypted(*cloud.fields.at("assignments").stringValue()), encrypted);
        EXPECT_EQ(device.engine->status(), Status::synced);
        EXPECT_FALSE(device.engine->hasUnsentChanges());

        // Restored: a restart is an ordinary one again.
        device.reopen();
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        EXPECT_EQ(device.engine->data(), planner);
    }
}

}  // namespace
}  // namespace morvane
