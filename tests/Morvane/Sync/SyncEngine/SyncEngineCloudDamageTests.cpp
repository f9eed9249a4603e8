// What another writer holding the account's token can do to the cloud's copy while a device runs:
// a field deleted, one field sealed under another key, the passphrase copy of the key record
// replaced, every field sealed under a record of its own. The device loses nothing, says what
// happened, and never answers with a plain upload.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;
using Fields = std::unordered_map<std::string, JSONValue>;

constexpr const char* kTwo = R"([{"id":"a1"},{"id":"a2"}])";

// A device in sync with the cloud over two assignments, plain or sealed under the test key.
struct Synced : EngineRig {
    explicit Synced(bool encrypted) : encrypted(encrypted) {
        Fields fields{
            {"assignments", field(kTwo)}, {"notes", field(R"({"n":1})")}, {"settings", field(R"({"theme":"dark"})")}};
        if (encrypted) {
            fields.emplace("crypto", sealing().record.json());
            device.store->saveDeviceKey(sealing().masterKey);
        }
        cloud->setFields(std::move(fields));
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        loop.advance(1s);
        EXPECT_EQ(device.engine->status(), Status::synced);
        cloud->clearLog();
    }
    JSONValue field(std::string_view text) const { return encrypted ? sealed(text) : JSONValue(std::string(text)); }
    // The cloud's field, opened: "<none>" when it is not there.
    std::string cloudField(const std::string& name) const {
        return openedField(cloud->document(), name,
                           encrypted ? std::optional<SymmetricKey>(sealing().masterKey) : std::nullopt);
    }
    std::string local(std::string_view key) const {
        const auto value = device.engine->data()[key];
        return value ? compact(*value) : "<none>";
    }
    void poll() { runTask(loop, device.engine->poll()); }
    void addAssignment(std::string id) {
        device.edit([&](PlannerData& data) {
            JSONValue list = *data["assignments"];
            list.mutableArray()->emplace_back(JSONObject{{"id", id}});
            data.set("assignments", std::move(list));
        });
    }
    std::string lastError() const { return device.engine->lastError() ? device.engine->lastError()->what() : "none"; }

    bool encrypted;
    Device device{loop, cloud};
};

// A field another writer deletes (or empties) while the device runs is written back from the
// device's copy at the next poll, as at a restart; until it is back, the device says it is
// syncing and has something to send, never "synced".
TEST(SyncEngineCloudDamage, AFieldDeletedInTheCloudIsWrittenBackAndNeverShownSynced) {
    const std::pair<const char*, std::optional<JSONValue>> removals[] = {
        {"deleted", std::nullopt}, {"set to null", JSONValue()}, {"emptied", JSONValue("")}};
    for (const bool encrypted : {false, true}) {
        for (const auto& [how, removal] : removals) {
            SCOPED_TRACE(std::string(encrypted ? "encrypted, " : "plain, ") + how);
            Synced t(encrypted);
            t.cloud->setField("assignments", removal);
            t.cloud->hold(Op::commit);
            t.poll();
            t.loop.runUntilIdle();
            EXPECT_NE(t.device.engine->status(), Status::synced);
            EXPECT_TRUE(t.device.engine->hasUnsentChanges());
            EXPECT_EQ(t.cloud->count(Op::commit), 1u);
            t.cloud->release(Op::commit);
            t.loop.advance(1s);
            EXPECT_EQ(t.cloudField("assignments"), kTwo);
            EXPECT_EQ(t.local("assignments"), kTwo);
            EXPECT_EQ(t.device.engine->status(), Status::synced);
            EXPECT_FALSE(t.device.engine->hasUnsentChanges());
            if (encrypted) {
                EXPECT_TRUE(PlannerCrypto::isEncrypted(*t.cloud->document().fields.at("assignments").stringValue()));
            }

            // A later poll finds all well and sends nothing.
            t.cloud->clearLog();
            t.poll();
            t.loop.advance(1s);
            EXPECT_EQ(t.cloud->count(Op::commit), 0u);
        }
    }
}

// Deleted while the program was closed: the restart writes it back, as the poll does.
TEST(SyncEngineCloudDamage, AFieldDeletedWhileClosedIsWrittenBackAtTheRestart) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        Synced t(encrypted);
        t.cloud->setField("assignments", std::nullopt);
        t.device.reopen();
        EXPECT_EQ(t.device.startAndLoad(), LoadResult::ok);
        t.loop.advance(1s);
        EXPECT_EQ(t.cloudField("assignments"), kTwo);
        EXPECT_EQ(t.local("assignments"), kTwo);
        EXPECT_EQ(t.device.engine->status(), Status::synced);
    }
}

// One field sealed under a key the record does not hold, beside fields that open: the device
// keeps its own copy of that part and sends nothing over it, the other parts go on syncing, and
// the message names the part and what the student can do. Never anything plain.
TEST(SyncEngineCloudDamage, OneFieldThatDoesNotOpenLeavesTheOthersSyncing) {
    const SymmetricKey foreignKey = SymmetricKey::generate();
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at a restart" : "while running");
        Synced t(true);
        const std::string settings = t.local("settings");
        const JSONValue spoilt = sealed(R"({"theme":"forged"})", foreignKey);
        t.cloud->setField("settings", spoilt);
        if (restart) {
            t.device.reopen();
            ASSERT_EQ(t.device.startAndLoad(), LoadResult::ok);
        } else {
            t.poll();
        }
        t.loop.advance(1s);
        t.addAssignment("a3");
        t.loop.advance(1min);
        EXPECT_EQ(t.cloudField("assignments"), R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])");
        EXPECT_TRUE(t.cloud->document().fields.at("settings") == spoilt) << "sent over the part it cannot open";
        EXPECT_EQ(t.local("settings"), settings);
        for (const auto& [name, field] : t.cloud->document().fields) {
            if (name == "crypto" || name == "pushSubscriptions" || name == SyncFields::kLineagesField) continue;
            EXPECT_TRUE(PlannerCrypto::isEncrypted(*field.stringValue())) << name;
        }
        EXPECT_EQ(t.device.engine->status(), Status::error);
        EXPECT_TRUE(t.device.engine->hasUnsentChanges());
        EXPECT_NE(t.lastError().find("Your synced settings couldn't be opened"), std::string::npos) << t.lastError();
        EXPECT_NE(t.lastError().find("put this device's copy back"), std::string::npos) << t.lastError();

        // Another device's change to a part that opens still comes in.
        t.cloud->setField("notes", sealed(R"({"n":2})"));
        t.poll();
        t.loop.advance(1s);
        EXPECT_EQ(t.local("notes"), R"({"n":2})");
        EXPECT_EQ(t.local("assignments"), R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])");
    }
}

// The key record's passphrase copy replaced, its salt and recovery copy kept: the same key
// rewrapped, as a passphrase change elsewhere leaves it, and as anyone holding the account's token
// can forge it. Taken, never silently: an event and a line the student sees, which stays through
// the flush that follows; setting the passphrase again here puts a copy the student knows back.
TEST(SyncEngineCloudDamage, APassphraseCopyReplacedElsewhereIsTakenAndSaid) {
    const CryptoRecord rewrapped = sealing().record.rewrapped("someone else's", sealing().masterKey);
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at a restart" : "while running");
        Synced t(true);
        t.device.engine->setKeyIterations(1);
        t.cloud->setField("crypto", rewrapped.json());
        if (restart) {
            t.device.reopen();
            ASSERT_EQ(t.device.startAndLoad(), LoadResult::ok);
            t.device.engine->setKeyIterations(1);
        } else {
            t.poll();
        }
        t.loop.advance(1s);
        EXPECT_EQ(std::count(t.device.events.begin(), t.device.events.end(), Event::passphraseChangedElsewhere), 1);
        EXPECT_NE(t.lastError().find("the passphrase was changed on another device"), std::string::npos)
            << t.lastError();
        ASSERT_TRUE(t.device.peer().cryptoRecord());
        EXPECT_TRUE(*t.device.peer().cryptoRecord() == rewrapped);
        EXPECT_TRUE(t.device.engine->isEncrypted());
        EXPECT_EQ(t.cloudField("assignments"), kTwo);
        EXPECT_TRUE(PlannerCrypto::isEncrypted(*t.cloud->document().fields.at("assignments").stringValue()));

        runTask(t.loop, t.device.engine->changePassphrase("correct horse"));
        t.loop.advance(1s);
        const std::optional<CryptoRecord> cloud = CryptoRecord::from(t.cloud->document().fields.at("crypto"));
        ASSERT_TRUE(cloud);
        EXPECT_EQ(cloud->unlock("correct horse", CryptoRecord::Which::passphrase), sealing().masterKey);
        EXPECT_EQ(std::count(t.device.events.begin(), t.device.events.end(), Event::passphraseChangedElsewhere), 1)
            << "its own change is no news";
        EXPECT_EQ(t.device.engine->status(), Status::synced);
    }
}

// Every field sealed under a key of another writer's, with a record of its own: the device that
// still holds its key is first offered to put its own record and its own sealed planner back, as
// it does over a foreign record that seals nothing; that restore sends nothing plain, keeps what
// the student edited meanwhile, and the passphrase opens the planner again on a new device.
TEST(SyncEngineCloudDamage, APlannerResealedElsewhereIsPutBackUnderThisDevicesKey) {
    const CryptoRecord::Created forger = CryptoRecord::create("forger's passphrase", 1);
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "held at a restart" : "held while running");
        Synced t(true);
        Fields resealed{{"crypto", forger.record.json()}};
        for (const auto& [name, field] : t.cloud->document().fields) {
            if (name == "crypto") continue;
            const bool assignments = name == "assignments";
            resealed.emplace(name, sealed(assignments ? R"([{"id":"forged"}])" : "{}", forger.masterKey));
        }
        t.cloud->setFields(resealed);
        if (restart) {
            t.device.reopen();
            EXPECT_EQ(t.device.startAndLoad(), LoadResult::locked);
        } else {
            t.poll();
            t.loop.advance(1s);
        }
        ASSERT_TRUE(t.device.peer().changedElsewhere());
        EXPECT_EQ(std::count(t.device.events.begin(), t.device.events.end(), Event::encryptionChangedElsewhere), 1);
        const std::string advice = t.lastError();
        EXPECT_NE(advice.find("put this device's encryption back"), std::string::npos) << advice;
        EXPECT_EQ(advice.find("turn encryption off"), std::string::npos) << advice;
        t.addAssignment("a3");
        t.loop.advance(1min);
        ASSERT_TRUE(t.cloud->document().fields == resealed) << "sent before the student decided";

        t.cloud->clearLog();
        EXPECT_TRUE(runTask(t.loop, t.device.engine->restoreOwnEncryption()));
        t.loop.advance(1s);
        const RemoteDocument& cloud = t.cloud->document();
        EXPECT_TRUE(cloud.fields.at("crypto") == sealing().record.json());
        for (const auto& [name, field] : cloud.fields) {
            if (name == "crypto" || name == "pushSubscriptions" || name == SyncFields::kLineagesField) continue;
            EXPECT_TRUE(SyncFields::open(*field.stringValue(), sealing().masterKey)) << name;
        }
        EXPECT_EQ(t.cloudField("assignments"), R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])");
        EXPECT_EQ(t.cloud->count(Op::commit), 1u);
        EXPECT_TRUE(t.device.engine->isEncrypted());
        EXPECT_FALSE(t.device.peer().changedElsewhere());
        EXPECT_TRUE(t.device.peer().ready());
        EXPECT_EQ(t.device.engine->status(), Status::synced);
        EXPECT_FALSE(t.device.engine->hasUnsentChanges());
        EXPECT_EQ(t.lastError(), "none");

        Device b(t.loop, t.cloud);
        ASSERT_EQ(b.startAndLoad(), LoadResult::locked);
        runTask(t.loop, b.engine->unlock("correct horse", false));
        EXPECT_EQ(compact(*b.engine->data()["assignments"]), R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])");
    }
}

// The same restore over one part this device cannot open; on a plain planner there is nothing
// to restore, and nothing is read or sent.
TEST(SyncEngineCloudDamage, RestoringPutsThisDevicesCopyOverAPartItCannotOpen) {
    {
        Synced plain(false);
        EXPECT_FALSE(runTask(plain.loop, plain.device.engine->restoreOwnEncryption()));
        EXPECT_TRUE(plain.cloud->calls().empty());
    }
    Synced t(true);
    const std::string settings = t.local("settings");
    t.cloud->setField("settings", sealed(R"({"theme":"forged"})", SymmetricKey::generate()));
    t.poll();
    t.loop.advance(1s);
    ASSERT_EQ(t.device.engine->status(), Status::error);
    EXPECT_TRUE(runTask(t.loop, t.device.engine->restoreOwnEncryption()));
    t.loop.advance(1s);
    EXPECT_EQ(t.cloudField("settings"), settings);
    EXPECT_TRUE(t.cloud->document().fields.at("crypto") == sealing().record.json());
    EXPECT_EQ(t.device.engine->status(), Status::synced);
    EXPECT_FALSE(t.device.engine->hasUnsentChanges());
    EXPECT_EQ(t.lastError(), "none");
}

}  // namespace
}  // namespace morvane
