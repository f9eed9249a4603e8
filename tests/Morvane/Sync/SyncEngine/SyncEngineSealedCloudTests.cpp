// What a writer without the key leaves of an encrypted planner in the cloud (plain fields, a
// switch-off, a key record without salt or turned into a text), and what the device takes of it.

#include <chrono>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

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

}  // namespace
}  // namespace morvane
