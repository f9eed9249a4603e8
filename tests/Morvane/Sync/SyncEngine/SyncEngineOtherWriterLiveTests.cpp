// Another writer that holds the account's token and nothing more (a forger, or a student's other
// device) against an encrypted planner's device: what it leaves in the cloud, and what the device
// keeps, says and sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using namespace livetest;

// An account whose planner device A synced encrypted (or plain), with two assignments; the
// account's direct client is the writer that holds the account's token and nothing more.
struct EncryptedAccount : Account {
    explicit EncryptedAccount(MainLoop& loop, const std::string& name, bool encrypted = true)
        : Account(loop, name), a(aHolding({"a1", "a2"})) {
        if (encrypted) encrypt("first passphrase");
    }
    void addAssignment() { add(a, "a" + std::to_string(++added), "Essay draft"); }
    // Held: its key, its planner, the word of it, and nothing sent since the cloud read `left`.
    void expectHeld(const RemoteDocument& left, int assignments) {
        EXPECT_TRUE(cloud() == left) << "something was sent";
        EXPECT_TRUE(a.engine->isEncrypted());
        EXPECT_EQ(a.store->loadDeviceKey(), key);
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::encryptionOffElsewhere), 1);
        EXPECT_TRUE(a.says("turned off elsewhere")) << a.state();
        EXPECT_EQ(arrayOf(a.engine->data(), "assignments").size(), std::size_t(assignments));
        EXPECT_TRUE(a.engine->hasUnsentChanges());
    }

    Phone& a;
    int added = 2;
};

// The ids of the assignments a field holds, opened with the key; none when it does not open.
std::optional<std::vector<std::string>> assignmentIds(const RemoteDocument& cloud,
                                                      const std::optional<SymmetricKey>& key) {
    const CloudFields fields = fieldsOf(cloud, key);
    const auto field = fields.find("assignments");
    if (field == fields.end() || !field->second.opened || !field->second.opened->arrayValue()) return std::nullopt;
    std::vector<std::string> ids;
    for (const JSONValue& item : *field->second.opened->arrayValue()) ids.push_back(textOf(item, "id"));
    return ids;
}

std::vector<std::string> assignmentIds(const PlannerData& data) {
    std::vector<std::string> ids;
    for (const JSONValue& item : arrayOf(data, "assignments")) ids.push_back(textOf(item, "id"));
    return ids;
}

// Every document key's field sealed, and opening under the key.
void expectSealedUnder(const RemoteDocument& cloud, const SymmetricKey& key) {
    const CloudFields fields = fieldsOf(cloud, key);
    EXPECT_EQ(plainPlannerFields(fields), std::vector<std::string>());
    for (std::string_view name : PlannerData::keys) {
        const auto field = fields.find(std::string(name));
        if (field != fields.end() && name != "pushSubscriptions") {
            EXPECT_TRUE(field->second.opened) << name;
        }
    }
}

// The unlock's failure, if any.
std::optional<SyncEngine::UnlockError::Case> unlockFailure(MainLoop& loop, SyncEngine& engine,
                                                           const std::string& secret, bool recovery = false) {
    try {
        runTask(loop, engine.unlock(secret, recovery));
    } catch (const SyncEngine::UnlockError& error) {
        return error.value();
    }
    return std::nullopt;
}

// A new device of the student's opens the planner with the secret, holds those assignments and
// has nothing left to send.
void expectNewDeviceOpens(EncryptedAccount& account, const std::string& device, const std::string& secret,
                          bool recovery, const std::vector<std::string>& ids) {
    MainLoop& loop = account.loop;
    Phone& other = account.device(device);
    ASSERT_EQ(other.open(), LoadResult::locked);
    EXPECT_EQ(unlockFailure(loop, *other.engine, secret, recovery), std::nullopt);
    loop.advance(3s);
    EXPECT_EQ(assignmentIds(other.engine->data()), ids);
    EXPECT_TRUE(other.quiet()) << other.state();
}

// The key record removed or set to null by another writer while every field is still sealed is
// no switch-off: the fields stay sealed, the record comes back with the next flush and the
// device says so, also after a restart; a new device still needs the passphrase. What the web
// page leaves when it switches encryption off stops the device until its student turns
// encryption off there too.
TEST(SyncEngineLive, AKeyRecordLostWhileFieldsAreSealedComesBackAndOnlyARealSwitchOffEndsEncryption) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    EncryptedAccount account(loop, "record");
    Phone& a = account.a;
    const JSONValue& record = account.record;

    const auto expectSealedWithRecord = [&] {
        const RemoteDocument cloud = account.cloud();
        ASSERT_TRUE(cloud.fields.contains("crypto"));
        EXPECT_TRUE(cloud.fields.at("crypto") == record) << compact(cloud.fields.at("crypto"));
        EXPECT_EQ(plainPlannerFields(fieldsOf(cloud, std::nullopt)), std::vector<std::string>());
        EXPECT_TRUE(a.engine->isEncrypted());
        EXPECT_TRUE(a.store->loadDeviceKey());
    };
    const auto saysRecordLost = [&] { return a.says("key record"); };
    const auto lastErrorText = [&] { return a.engine->lastError() ? a.engine->lastError()->what() : "none"; };
    // A busy emulator can answer a request after the quick time-out; the engine then retries
    // after five seconds and longer, so the checks wait for its own retries. Gives their count.
    const auto flushSettles = [&] {
        loop.advance(3s);
        int retries = 0;
        for (; retries < 4 && a.engine->lastError() && a.engine->lastError()->is<CloudError::Offline>(); ++retries)
            loop.advance(10s);
        return retries;
    };
    const std::pair<const char*, FieldWrite> removals[] = {{"deleted", FieldWrite::deleteField()},
                                                           {"set to null", FieldWrite::value(JSONValue())}};
    for (const auto& [how, removal] : removals) {
        SCOPED_TRACE(how);
        account.patch({{"crypto", removal}});
        runTask(loop, a.engine->poll());
        flushSettles();
        EXPECT_TRUE(saysRecordLost()) << lastErrorText();
        account.addAssignment();
        // The word stays through later flushes, unless a failed one replaced it.
        if (flushSettles() == 0) {
            EXPECT_TRUE(saysRecordLost()) << lastErrorText();
        }
        expectSealedWithRecord();
        EXPECT_FALSE(a.engine->hasUnsentChanges()) << lastErrorText();
    }

    // Lost while the program was closed: the restart keeps the key and the next poll mends it.
    account.patch({{"crypto", FieldWrite::deleteField()}});
    EXPECT_EQ(a.open(), LoadResult::ok);
    EXPECT_TRUE(a.engine->isEncrypted());
    runTask(loop, a.engine->poll());
    flushSettles();
    expectSealedWithRecord();
    EXPECT_TRUE(saysRecordLost()) << lastErrorText();

    Phone& b = account.device("B");
    EXPECT_EQ(b.open(), LoadResult::locked);
    EXPECT_TRUE(b.engine->isLocked());

    // What the web page's switch-off leaves: every field plain, encryption "off", no record.
    const std::optional<SymmetricKey> key = a.store->loadDeviceKey();
    FieldWrites plain{{"crypto", FieldWrite::deleteField()}};
    for (const auto& [name, field] : account.cloud().fields) {
        if (!field.stringValue() || !PlannerCrypto::isEncrypted(*field.stringValue())) continue;
        JSONValue value = *SyncFields::decode(OptionalRef<const JSONValue>(&field), key);
        if (name == "settings") value.mutableObject()->set("encryption", JSONValue("off"));
        plain.emplace(name, FieldWrite::value(JSONValue(compact(value))));
    }
    account.patch(plain);
    const RemoteDocument off = account.cloud();
    runTask(loop, a.engine->poll());
    loop.advance(3s);
    account.addAssignment();
    flushSettles();
    EXPECT_TRUE(a.engine->isEncrypted());
    EXPECT_TRUE(a.store->loadDeviceKey());
    EXPECT_TRUE(account.cloud() == off) << "nothing sent before the student here says so";
    EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::encryptionOffElsewhere), 1);
    EXPECT_TRUE(runTask(loop, a.engine->disableEncryption()));
    flushSettles();
    EXPECT_FALSE(a.engine->isEncrypted());
    EXPECT_FALSE(a.store->loadDeviceKey());
    EXPECT_TRUE(a.quiet()) << a.state();
    const RemoteDocument cloud = account.cloud();
    EXPECT_FALSE(JS::truthy(cloud.fields.contains("crypto") ? cloud.fields.at("crypto") : JSONValue()));
    // Read as a device without the key would: the planner is plain now.
    account.key.reset();
    const JSONValue::Array assignments = account.cloudList();
    EXPECT_EQ(assignments.size(), 5u);
}

// Another writer deletes the assignments' field and nothing else while device A runs: A's next
// poll writes it back from A's copy, and A says "synced" only once the cloud holds it again. A new
// device of the student's then opens every assignment, and its own one goes up beside them.
TEST(SyncEngineLive, AFieldDeletedInTheCloudWhileADeviceRunsIsWrittenBackBeforeItSaysSynced) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "lost", encrypted);
        Phone& a = account.a;
        account.patch({{"assignments", FieldWrite::deleteField()}});
        std::vector<Status> statuses;
        a.engine->setObserver([&](std::string_view field) {
            if (field == "status") statuses.push_back(a.engine->status());
        });
        runTask(loop, a.engine->poll());
        loop.advance(3s);
        a.engine->setObserver({});
        EXPECT_EQ(statuses, (std::vector<Status>{Status::syncing, Status::synced}));
        EXPECT_EQ(assignmentIds(account.cloud(), account.key), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_TRUE(a.quiet()) << a.state();
        if (encrypted) expectSealedUnder(account.cloud(), *account.key);

        Phone& b = account.device("B");
        if (encrypted) {
            ASSERT_EQ(b.open(), LoadResult::locked);
            runTask(loop, b.engine->unlock("first passphrase", false));
        } else {
            ASSERT_EQ(b.open(), LoadResult::ok);
        }
        EXPECT_EQ(assignmentIds(b.engine->data()), (std::vector<std::string>{"a1", "a2"}));
        b.engine->mutate([](PlannerData& data) {
            JSONValue::Array list = arrayOf(data, "assignments");
            list.emplace_back(JSONObject{{"id", "b1"}, {"title", "Lab report"}});
            data.set("assignments", JSONValue(std::move(list)));
        });
        loop.advance(3s);
        EXPECT_TRUE(b.quiet()) << b.state();
        runTask(loop, a.engine->poll());
        loop.advance(3s);
        EXPECT_EQ(assignmentIds(a.engine->data()), (std::vector<std::string>{"a1", "a2", "b1"}));
        EXPECT_EQ(a.open(), LoadResult::ok);
        EXPECT_EQ(assignmentIds(a.engine->data()), (std::vector<std::string>{"a1", "a2", "b1"}));
    }
}

// Another writer spoils the assignments' field (the record and every other field stay) and the
// program restarts before it deletes that field. The device keeps its assignments, shows why,
// sends nothing over the field, and writes them back once it is gone.
TEST(SyncEngineLive, AFieldThisDeviceCannotOpenAtStartUpKeepsItsCopyUntilItCanBeWrittenBack) {
    const SymmetricKey foreignKey = SymmetricKey::generate();
    const struct {
        const char* name;
        std::function<std::string(const std::string& sealed)> spoil;
        bool keyForgotten;  // the restart finds no key on the device: the passphrase opens it
    } shapes[] = {
        {"sealed under a foreign key",
         [&](const std::string&) { return PlannerCrypto::encryptField(R"([{"id":"forged"}])", foreignKey); }, false},
        {"cut to the envelope's prefix", [](const std::string& sealed) { return sealed.substr(0, 5); }, false},
        {"sealed under a foreign key, the device's key forgotten",
         [&](const std::string&) { return PlannerCrypto::encryptField("[]", foreignKey); }, true},
        {"cut to the envelope's prefix, the device's key forgotten",
         [](const std::string& sealed) { return sealed.substr(0, 5); }, true},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "unreadable");
        Phone& a = account.a;
        const std::string sealed = *account.cloud().fields.at("assignments").stringValue();
        account.patch({{"assignments", FieldWrite::value(JSONValue(shape.spoil(sealed)))}});
        const RemoteDocument spoilt = account.cloud();

        if (shape.keyForgotten) {
            a.engine->forgetDevice();
            ASSERT_EQ(a.open(), LoadResult::locked);
            runTask(loop, a.engine->unlock("first passphrase", false));
        } else {
            ASSERT_EQ(a.open(), LoadResult::ok);
        }
        EXPECT_EQ(assignmentIds(a.engine->data()), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(a.engine->status(), Status::error);
        EXPECT_TRUE(a.says("couldn't be opened")) << a.state();
        account.addAssignment();
        loop.advance(3min);
        EXPECT_TRUE(account.cloud() == spoilt) << "sent over the field";
        EXPECT_TRUE(a.says("couldn't be opened")) << a.state();

        account.patch({{"assignments", FieldWrite::deleteField()}});
        runTask(loop, a.engine->poll());
        loop.advance(3min);
        const RemoteDocument cloud = account.cloud();
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2", "a3"}));
        expectSealedUnder(cloud, *account.key);
        EXPECT_TRUE(cloud.fields.at("crypto") == account.record);
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(a.engine->lastError(), std::nullopt);

        expectNewDeviceOpens(account, "B", "first passphrase", false, {"a1", "a2", "a3"});
    }
}

// Another writer replaces the settings' field with text sealed under a key of its own, the record
// and every other field kept, while the device runs or before a restart. The device keeps its
// settings and sends nothing over them, its new assignment still goes up, and it names the part.
TEST(SyncEngineLive, OneFieldSealedUnderAnotherKeyLeavesTheRestSyncing) {
    const SymmetricKey foreignKey = SymmetricKey::generate();
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at a restart" : "while running");
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "spoilt");
        Phone& a = account.a;
        const JSONValue spoilt(PlannerCrypto::encryptField(R"({"theme":"forged"})", foreignKey));
        account.patch({{"settings", FieldWrite::value(spoilt)}});
        if (restart) {
            ASSERT_EQ(a.open(), LoadResult::ok);
        } else {
            runTask(loop, a.engine->poll());
        }
        loop.advance(3s);
        account.addAssignment();
        loop.advance(10min);
        const RemoteDocument cloud = account.cloud();
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2", "a3"}));
        EXPECT_TRUE(cloud.fields.at("settings") == spoilt) << "sent over the part it cannot open";
        EXPECT_TRUE(cloud.fields.at("crypto") == account.record);
        for (const auto& [name, field] : cloud.fields) {
            if (name == "crypto" || name == "pushSubscriptions" || name == SyncFields::kLinesField) continue;
            EXPECT_TRUE(field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) << name;
        }
        EXPECT_EQ(a.engine->status(), Status::error);
        EXPECT_TRUE(a.says("Your synced settings couldn't be opened")) << a.state();
        EXPECT_TRUE(a.says("put this device's copy back")) << a.state();
        EXPECT_EQ(textOf(*a.engine->data()["settings"], "encryption"), "on");

        EXPECT_TRUE(runTask(loop, a.engine->restoreOwnEncryption())) << a.state();
        loop.advance(3s);
        const RemoteDocument restored = account.cloud();
        expectSealedUnder(restored, *account.key);
        const std::optional<JSONValue> settings =
            SyncFields::open(*restored.fields.at("settings").stringValue(), account.key);
        ASSERT_TRUE(settings);
        EXPECT_EQ(textOf(*settings, "encryption"), "on");
        EXPECT_TRUE(a.quiet()) << a.state();
    }
}

// A writer with the account's token puts a key record of its own making in the cloud, with the
// sealed fields gone and a plain one written, or with the sealed fields left as they were. The
// device that holds the key writes its own record back and says so; the student's passphrase
// and recovery code go on opening the planner on other devices.
TEST(SyncEngineLive, AKeyRecordThatDoesNotSealThisPlannerIsWrittenOverAndSaidSo) {
    using Forge = std::function<FieldWrites(const RemoteDocument&, const JSONValue& record)>;
    const Forge sealedRemoved = [](const RemoteDocument& cloud, const JSONValue& record) {
        FieldWrites writes{{"crypto", FieldWrite::value(record)}};
        for (const auto& [name, field] : cloud.fields) {
            if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue()))
                writes.emplace(name, FieldWrite::deleteField());
        }
        writes.insert_or_assign("notes", FieldWrite::value(JSONValue(R"({"forged":true})")));
        return writes;
    };
    const Forge recordOnly = [](const RemoteDocument&, const JSONValue& record) {
        return FieldWrites{{"crypto", FieldWrite::value(record)}};
    };
    const struct {
        const char* name;
        Forge forge;
        bool restart;
    } shapes[] = {
        {"sealed fields removed, one written plain, then a restart", sealedRemoved, true},
        {"sealed fields removed, one written plain, while running", sealedRemoved, false},
        {"only the record replaced, then a restart", recordOnly, true},
        {"only the record replaced, while running", recordOnly, false},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "replaced");
        Phone& a = account.a;
        const CryptoRecord::Created forged = CryptoRecord::create("forger's passphrase", kIterations);
        account.patch(shape.forge(account.cloud(), forged.record.json()));
        if (shape.restart) {
            EXPECT_EQ(a.open(), LoadResult::ok);
        } else {
            runTask(loop, a.engine->poll());
        }
        loop.advance(1min);

        const RemoteDocument cloud = account.cloud();
        EXPECT_TRUE(cloud.fields.at("crypto") == account.record) << compact(cloud.fields.at("crypto"));
        expectSealedUnder(cloud, *account.key);
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2"}));
        const std::optional<JSONValue> notes = SyncFields::open(*cloud.fields.at("notes").stringValue(), account.key);
        ASSERT_TRUE(notes);
        EXPECT_FALSE((*notes)["forged"]) << compact(*notes);
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::keyRecordReplaced), 1);
        EXPECT_TRUE(a.says("record was replaced")) << a.state();
        EXPECT_TRUE(a.engine->isEncrypted());
        EXPECT_EQ(a.store->loadDeviceKey(), account.key);
        EXPECT_FALSE(a.engine->hasUnsentChanges()) << a.state();

        for (const bool recovery : {false, true}) {
            expectNewDeviceOpens(account, recovery ? "C" : "B", recovery ? account.recoveryCode : "first passphrase",
                                 recovery, {"a1", "a2"});
        }
    }
}

// Another writer seals the account's planner under a key of its own (as a student's other device
// would after switching encryption off and on again): the device keeps its planner readable,
// says why its passphrase no longer opens it, and sends nothing until its student decides.
TEST(SyncEngineLive, APlannerSealedUnderAnotherKeyStaysReadableUntilItsStudentDecides) {
    for (const bool switchOff : {false, true}) {
        SCOPED_TRACE(switchOff ? "encryption turned off here" : "unlocked with the new passphrase");
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "rekeyed");
        Phone& a = account.a;
        const CryptoRecord::Created other = CryptoRecord::create("new passphrase", kIterations);
        FieldWrites writes{{"crypto", FieldWrite::value(other.record.json())}};
        for (const auto& [name, field] : account.cloud().fields) {
            if (!field.stringValue() || !PlannerCrypto::isEncrypted(*field.stringValue())) continue;
            JSONValue value = *SyncFields::open(*field.stringValue(), account.key);
            if (name == "assignments") value = JSONValue(JSONValue::Array{JSONObject{{"id", "elsewhere"}}});
            writes.emplace(name,
                           FieldWrite::value(JSONValue(PlannerCrypto::encryptField(compact(value), other.masterKey))));
        }
        account.patch(writes);
        runTask(loop, a.engine->poll());
        loop.advance(3s);
        EXPECT_TRUE(a.engine->isLocked());
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::encryptionChangedElsewhere), 1);

        EXPECT_EQ(a.open(), LoadResult::locked);
        EXPECT_EQ(assignmentIds(a.engine->data()), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(a.engine->status(), Status::error);
        EXPECT_TRUE(a.says("changed elsewhere")) << a.state();
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::encryptionChangedElsewhere), 2);
        EXPECT_EQ(unlockFailure(loop, *a.engine, "first passphrase"), SyncEngine::UnlockError::changedElsewhere);
        EXPECT_EQ(unlockFailure(loop, *a.engine, account.recoveryCode, true),
                  SyncEngine::UnlockError::changedElsewhere);
        EXPECT_EQ(unlockFailure(loop, *a.engine, "not it"), SyncEngine::UnlockError::wrongSecret);
        account.addAssignment();
        loop.advance(3min);

        account.patch({{"assignments", FieldWrite::deleteField()}});
        const RemoteDocument deleted = account.cloud();
        EXPECT_EQ(a.open(), LoadResult::locked);
        loop.advance(3min);
        EXPECT_TRUE(account.cloud() == deleted) << "sent before the student decided";
        EXPECT_EQ(assignmentIds(a.engine->data()), (std::vector<std::string>{"a1", "a2", "a3"}));
        EXPECT_TRUE(a.says("changed elsewhere")) << a.state();

        Phone& b = account.device("B");
        if (switchOff) {
            EXPECT_TRUE(runTask(loop, a.engine->disableEncryption()));
            loop.advance(3s);
            EXPECT_FALSE(a.engine->isEncrypted());
            EXPECT_FALSE(a.store->loadDeviceKey());
            const RemoteDocument cloud = account.cloud();
            EXPECT_FALSE(cloud.fields.contains("crypto"));
            for (const auto& [name, field] : cloud.fields) {
                EXPECT_FALSE(field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) << name;
            }
            EXPECT_EQ(assignmentIds(cloud, std::nullopt), (std::vector<std::string>{"a1", "a2", "a3"}));
            ASSERT_EQ(b.open(), LoadResult::ok);
        } else {
            runTask(loop, a.engine->unlock("new passphrase", false));
            loop.advance(3s);
            const RemoteDocument cloud = account.cloud();
            EXPECT_TRUE(cloud.fields.at("crypto") == other.record.json());
            expectSealedUnder(cloud, other.masterKey);
            EXPECT_EQ(assignmentIds(cloud, other.masterKey), (std::vector<std::string>{"a1", "a2", "a3"}));
            ASSERT_EQ(b.open(), LoadResult::locked);
            EXPECT_EQ(unlockFailure(loop, *b.engine, "new passphrase"), std::nullopt);
            loop.advance(3s);
        }
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(a.engine->lastError(), std::nullopt);
        EXPECT_EQ(assignmentIds(b.engine->data()), (std::vector<std::string>{"a1", "a2", "a3"}));
        EXPECT_TRUE(b.quiet()) << b.state();
    }
}

// Another writer copies the key record, keeps its salt and recovery copy and replaces the
// passphrase copy, alone or with the assignments' field deleted too. The device takes it and says
// so; the planner stays sealed and whole in the cloud; the recovery code still opens it on a new
// device, and once the student sets the passphrase again on the device, or puts the device's own
// encryption back (also after a restart), so does the passphrase.
TEST(SyncEngineLive, AReplacedPassphraseCopyIsSaidAndTheStudentCanSetTheirsAgain) {
    enum class Mend { passphraseSetAgain, ownEncryptionRestored, ownEncryptionRestoredAfterARestart };
    const struct {
        const char* name;
        bool fieldDeleted;
        Mend mend;
    } shapes[] = {
        {"alone, the passphrase set again", false, Mend::passphraseSetAgain},
        {"with the assignments deleted, the passphrase set again", true, Mend::passphraseSetAgain},
        {"alone, this device's encryption put back", false, Mend::ownEncryptionRestored},
        {"with the assignments deleted, put back after a restart", true, Mend::ownEncryptionRestoredAfterARestart},
    };
    for (const auto& [name, fieldDeleted, mend] : shapes) {
        SCOPED_TRACE(name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "rewrapped");
        Phone& a = account.a;
        const CryptoRecord forged = CryptoRecord::from(account.record)->rewrapped("forger's passphrase", *account.key);
        FieldWrites writes{{"crypto", FieldWrite::value(forged.json())}};
        if (fieldDeleted) writes.emplace("assignments", FieldWrite::deleteField());
        account.patch(writes);
        runTask(loop, a.engine->poll());
        loop.advance(3s);
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::passphraseChangedElsewhere), 1);
        EXPECT_TRUE(a.says("the passphrase was changed on another device")) << a.state();
        const RemoteDocument cloud = account.cloud();
        EXPECT_TRUE(cloud.fields.at("crypto") == forged.json());
        expectSealedUnder(cloud, *account.key);
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_TRUE(a.quiet()) << a.state();

        Phone& b = account.device("B");
        ASSERT_EQ(b.open(), LoadResult::locked);
        EXPECT_EQ(unlockFailure(loop, *b.engine, "first passphrase"), SyncEngine::UnlockError::wrongSecret);
        EXPECT_EQ(unlockFailure(loop, *b.engine, account.recoveryCode, true), std::nullopt);
        loop.advance(3s);
        EXPECT_EQ(assignmentIds(b.engine->data()), (std::vector<std::string>{"a1", "a2"}));

        if (mend == Mend::passphraseSetAgain) {
            runTask(loop, a.engine->changePassphrase("first passphrase"));
        } else {
            if (mend == Mend::ownEncryptionRestoredAfterARestart) {
                EXPECT_EQ(a.open(), LoadResult::ok);
            }
            EXPECT_TRUE(runTask(loop, a.engine->restoreOwnEncryption())) << a.state();
            EXPECT_TRUE(account.cloud().fields.at("crypto") == account.record);
            EXPECT_EQ(a.engine->lastError(), std::nullopt);
        }
        loop.advance(3s);
        EXPECT_TRUE(a.quiet()) << a.state();
        expectNewDeviceOpens(account, "C", "first passphrase", false, {"a1", "a2"});
    }
}

// Another writer rewraps the key record (its salt and recovery copy kept, the passphrase copy its
// own: over this planner's key, as the student's other device would, or over a key of its own, as
// a writer holding just the token can), cuts it short or puts an older one back, and deletes every
// sealed field. No field proves that record: the device that holds its key writes its planner back
// sealed under that key with its own record, says what happened and what to do, and says "synced"
// only once the cloud holds it again; a restart changes none of that. The passphrase and the
// recovery code then open every item on a new device.
TEST(SyncEngineLive, AForgedRewrapWithTheSealedFieldsDeletedIsWrittenBackAndSaid) {
    using Forge = std::function<JSONValue(EncryptedAccount&)>;
    const Forge overOwnKey = [](EncryptedAccount& account) {
        return CryptoRecord::from(account.record)->rewrapped("forger's passphrase", *account.key).json();
    };
    const Forge overAnotherKey = [](EncryptedAccount& account) {
        return CryptoRecord::from(account.record)->rewrapped("forger's passphrase", SymmetricKey::generate()).json();
    };
    const Forge cutShort = [](EncryptedAccount& account) { return JSONValue(compact(account.record).substr(0, 60)); };
    // The record from before the student set a new passphrase on this device.
    const Forge replayed = [](EncryptedAccount& account) {
        const JSONValue old = account.record;
        runTask(account.loop, account.a.engine->changePassphrase("second passphrase"));
        account.loop.advance(3s);
        EXPECT_TRUE(account.a.quiet()) << account.a.state();
        account.record = account.cloud().fields.at("crypto");
        return old;
    };
    const struct {
        const char* name;
        Forge forge;
        bool restart;
        const char* passphrase = "first passphrase";
    } shapes[] = {
        {"rewrapped over this planner's key, while running", overOwnKey, false},
        {"rewrapped over another key, while running", overAnotherKey, false},
        {"rewrapped over another key, then a restart", overAnotherKey, true},
        {"cut short, then a restart", cutShort, true},
        {"an older one put back, while running", replayed, false, "second passphrase"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "rewrapped-emptied");
        Phone& a = account.a;
        FieldWrites writes{{"crypto", FieldWrite::value(shape.forge(account))}};
        for (const auto& [name, field] : account.cloud().fields) {
            if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue()))
                writes.emplace(name, FieldWrite::deleteField());
        }
        account.patch(writes);
        std::vector<Status> statuses;
        if (shape.restart) {
            EXPECT_EQ(a.open(), LoadResult::ok);
            if (a.engine->status() == Status::synced) {
                EXPECT_EQ(assignmentIds(account.cloud(), account.key), (std::vector<std::string>{"a1", "a2"}))
                    << "synced before the write-back";
            }
        } else {
            a.engine->setObserver([&](std::string_view field) {
                if (field == "status") statuses.push_back(a.engine->status());
            });
            runTask(loop, a.engine->poll());
        }
        loop.advance(1min);
        a.engine->setObserver({});
        if (!shape.restart) {
            EXPECT_EQ(statuses, (std::vector<Status>{Status::syncing, Status::synced}));
        }
        // Nothing goes round again in a quiet minute.
        const std::size_t requests = a.docs.log().size();
        loop.advance(1min);
        EXPECT_EQ(a.docs.log().size(), requests);

        const RemoteDocument cloud = account.cloud();
        expectSealedUnder(cloud, *account.key);
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_TRUE(a.says("wrote its planner back")) << a.state();
        EXPECT_TRUE(a.says("set it again here")) << a.state();
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::keyRecordReplaced), 1);
        EXPECT_TRUE(cloud.fields.at("crypto") == account.record) << compact(cloud.fields.at("crypto"));
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(a.store->loadDeviceKey(), account.key);

        // An edit made now goes up, also after a restart.
        EXPECT_EQ(a.open(), LoadResult::ok);
        account.addAssignment();
        loop.advance(1min);
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(assignmentIds(account.cloud(), account.key), (std::vector<std::string>{"a1", "a2", "a3"}));

        for (const bool recovery : {false, true}) {
            expectNewDeviceOpens(account, recovery ? "C" : "B", recovery ? account.recoveryCode : shape.passphrase,
                                 recovery, {"a1", "a2", "a3"});
        }
    }
}

// Another writer seals every field under a key of its own, with its record. The device that
// still holds its key is offered first to put its own record and planner back; that sends nothing
// plain, keeps the edit made meanwhile, and the student's passphrase and recovery code open the
// planner on a new device again.
TEST(SyncEngineLive, APlannerResealedByAnotherWriterIsPutBackUnderThisDevicesKey) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "held at a restart" : "held while running");
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "resealed");
        Phone& a = account.a;
        const CryptoRecord::Created forged = CryptoRecord::create("forger's passphrase", kIterations);
        FieldWrites writes{{"crypto", FieldWrite::value(forged.record.json())}};
        for (const auto& [name, field] : account.cloud().fields) {
            if (!field.stringValue() || !PlannerCrypto::isEncrypted(*field.stringValue())) continue;
            const std::string value = name == "assignments" ? R"([{"id":"forged"}])" : "{}";
            writes.emplace(name, FieldWrite::value(JSONValue(PlannerCrypto::encryptField(value, forged.masterKey))));
        }
        account.patch(writes);
        if (restart) {
            EXPECT_EQ(a.open(), LoadResult::locked);
        } else {
            runTask(loop, a.engine->poll());
            loop.advance(3s);
        }
        EXPECT_EQ(std::count(a.events.begin(), a.events.end(), SyncEngine::Event::encryptionChangedElsewhere), 1);
        EXPECT_TRUE(a.says("put this device's encryption back")) << a.state();
        EXPECT_FALSE(a.says("turn encryption off")) << a.state();
        account.addAssignment();
        loop.advance(1min);
        const RemoteDocument resealed = account.cloud();
        EXPECT_EQ(assignmentIds(resealed, forged.masterKey), (std::vector<std::string>{"forged"}));

        EXPECT_TRUE(runTask(loop, a.engine->restoreOwnEncryption())) << a.state();
        loop.advance(3s);
        const RemoteDocument cloud = account.cloud();
        EXPECT_TRUE(cloud.fields.at("crypto") == account.record);
        expectSealedUnder(cloud, *account.key);
        EXPECT_EQ(assignmentIds(cloud, account.key), (std::vector<std::string>{"a1", "a2", "a3"}));
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(a.engine->lastError(), std::nullopt);
        EXPECT_EQ(a.store->loadDeviceKey(), account.key);

        for (const bool recovery : {false, true}) {
            expectNewDeviceOpens(account, recovery ? "C" : "B", recovery ? account.recoveryCode : "first passphrase",
                                 recovery, {"a1", "a2", "a3"});
        }
    }
}

// The forger cannot seal, so it can only leave what a switch-off elsewhere leaves: no record
// and plain fields. The device that holds the key sends none of its planner up readable, not
// even an edit it held while the network was down, and keeps what it has.
TEST(SyncEngineLive, AForgedSwitchOffSendsNothingUp) {
    using Forge = std::function<FieldWrites(const RemoteDocument&)>;
    const Forge removeAndWriteSettings = [](const RemoteDocument& cloud) {
        FieldWrites writes{{"crypto", FieldWrite::deleteField()}};
        for (const auto& [name, field] : cloud.fields) {
            if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue()))
                writes.emplace(name, FieldWrite::deleteField());
        }
        writes.insert_or_assign("settings", FieldWrite::value(JSONValue(R"({"theme":"forged"})")));
        return writes;
    };
    const Forge plainEmptyValues = [](const RemoteDocument& cloud) {
        FieldWrites writes{{"crypto", FieldWrite::deleteField()}};
        for (const auto& [name, field] : cloud.fields) {
            if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) {
                const bool object = name == "settings" || name == "plan" || name == "focus";
                writes.emplace(name, FieldWrite::value(JSONValue(object ? "{}" : "[]")));
            }
        }
        return writes;
    };
    const struct {
        const char* name;
        Forge forge;
        bool outage;
    } forgeries[] = {
        {"record and sealed fields removed, settings written plain", removeAndWriteSettings, false},
        {"sealed fields replaced with plain empty values", plainEmptyValues, false},
        {"an edit held through an outage", removeAndWriteSettings, true},
    };
    for (const auto& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        EncryptedAccount account(loop, "forged");
        Phone& a = account.a;
        ASSERT_TRUE(a.quiet()) << a.state();
        if (forgery.outage) {
            a.docs.setFaultPlan({1, "", 0, 1.0, 0, 0});
            account.addAssignment();
            loop.advance(3s);
            EXPECT_EQ(a.engine->status(), Status::offline);
        }
        account.patch(forgery.forge(account.cloud()));
        const RemoteDocument forged = account.cloud();
        if (forgery.outage) {
            a.docs.stopFaults();
            loop.advance(30s);
        }
        runTask(loop, a.engine->poll());
        loop.advance(3s);
        account.addAssignment();
        loop.advance(3s);
        runTask(loop, a.engine->poll());
        loop.advance(3min);
        account.expectHeld(forged, forgery.outage ? 4 : 3);
        EXPECT_EQ(a.engine->status(), Status::error);
        EXPECT_EQ(a.open(), LoadResult::error);
        loop.advance(30s);
        EXPECT_TRUE(account.cloud() == forged) << "sent after a restart";
        EXPECT_TRUE(a.engine->isEncrypted());
        EXPECT_EQ(arrayOf(a.engine->data(), "assignments").size(), std::size_t(forgery.outage ? 4 : 3));
    }
}

// A real switch-off on another device stops this one, which sends nothing until its student
// turns encryption off here too; then its edit goes up, merged with what the other left.
TEST(SyncEngineLive, ASwitchOffOnAnotherDeviceStopsThisOneUntilItsStudentTurnsItOffToo) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    EncryptedAccount account(loop, "elsewhere");
    Phone& a = account.a;
    Phone& b = account.device("B");
    ASSERT_EQ(b.open(), LoadResult::locked);
    runTask(loop, b.engine->unlock("first passphrase", false));
    loop.advance(3s);
    b.engine->mutate([](PlannerData& data) { data.set("notes", JSONValue(JSONObject{{"from", "b"}})); });
    loop.advance(3s);
    ASSERT_TRUE(b.quiet()) << b.state();
    EXPECT_TRUE(runTask(loop, b.engine->disableEncryption()));
    loop.advance(3s);
    ASSERT_TRUE(b.quiet()) << b.state();
    const RemoteDocument off = account.cloud();

    runTask(loop, a.engine->poll());
    loop.advance(3s);
    account.addAssignment();
    loop.advance(3s);
    runTask(loop, a.engine->poll());
    loop.advance(1min);
    account.expectHeld(off, 3);

    EXPECT_TRUE(runTask(loop, a.engine->disableEncryption()));
    loop.advance(3s);
    EXPECT_TRUE(a.quiet()) << a.state();
    EXPECT_FALSE(a.engine->isEncrypted());
    EXPECT_FALSE(a.store->loadDeviceKey());
    EXPECT_EQ(a.engine->lastError(), std::nullopt);
    const RemoteDocument cloud = account.cloud();
    EXPECT_FALSE(cloud.fields.contains("crypto"));
    for (const auto& [name, field] : cloud.fields) {
        EXPECT_FALSE(field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue())) << name;
    }
    const auto assignments =
        SyncFields::decode(OptionalRef<const JSONValue>(&cloud.fields.at("assignments")), std::nullopt);
    ASSERT_TRUE(assignments && assignments->arrayValue());
    EXPECT_EQ(assignments->arrayValue()->size(), 3u);
    EXPECT_EQ(*cloud.fields.at("notes").stringValue(), R"({"from":"b"})");
    runTask(loop, b.engine->poll());
    loop.advance(3s);
    EXPECT_EQ(arrayOf(b.engine->data(), "assignments").size(), 3u);
    EXPECT_TRUE(b.quiet()) << b.state();
}

}  // namespace
}  // namespace morvane
