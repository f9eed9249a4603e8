// What a flush writes and records: the field texts of a commit, which fields are rewritten,
// key-record changes, a vanished document, and the three repairs of lost or stuck flushes.

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using namespace testsupport;

// An encrypted account this device holds the key of, with sealed "reminders" ([]).
void encryptedAccount(Device& device, MemoryCloud& cloud) {
    cloud.setFields({{"crypto", sealing().record.json()}, {"reminders", sealed("[]")}});
    device.store->saveDeviceKey(sealing().masterKey);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    ASSERT_TRUE(device.engine->isEncrypted());
}

std::string fieldKind(const RemoteDocument& document, const std::string& name) {
    const auto found = document.fields.find(name);
    if (found == document.fields.end()) return "missing";
    if (!found->second.stringValue()) return found->second.isObject() ? "object" : "other";
    return PlannerCrypto::isEncrypted(*found->second.stringValue()) ? "sealed" : "plain";
}

TEST(SyncEngineFlush, TheCommitOfOneEditOfTheSampleEqualsTheGoldenFieldTexts) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    encryptedAccount(device, *rig.cloud);
    rig.cloud->clearLog();
    const JSONValue sample = json(readFile(fixture("sync/engine_sample.json")));
    device.edit([&](PlannerData& data) {
        for (const auto& [key, value] : *sample.objectValue()) data.applyLoaded(key, value);
    });
    rig.loop.advance(1s);
    ASSERT_EQ(rig.cloud->count(Op::commit), 1u);

    // Each written field as [sealed, its JSON text]: sealed texts are opened first.
    JSONObject written;
    std::optional<JSONValue> lineages;
    for (const auto& [name, write] : rig.cloud->lastWrites(Op::commit)) {
        if (name == SyncFields::kLineagesField) {
            lineages = *write.newValue();
            continue;
        }
        const std::string& text = *write.newValue()->stringValue();
        written.set(name,
                    JSONValue(JSONValue::Array{JSONValue(PlannerCrypto::isEncrypted(text)),
                                               JSONValue(PlannerCrypto::decryptField(text, sealing().masterKey))}));
    }
    const JSONValue golden = json(readFile(fixture("sync/engine_commit_golden.json")));
    EXPECT_EQ(JSONValue(written), golden) << compact(JSONValue(written));
    // Each part the cloud lacked begins a lineage of its own; "reminders", found there, stays on none.
    ASSERT_TRUE(lineages && lineages->objectValue());
    for (const auto& [name, write] : rig.cloud->lastWrites(Op::commit)) {
        if (name == SyncFields::kLineagesField) continue;
        const auto tag = (*lineages)[name];
        if (name == "reminders") {
            EXPECT_FALSE(tag);
        } else {
            // A device with no base forks from nothing: "Tag.1", checked with the text's digest and
            // the planner key's MAC.
            ASSERT_TRUE(tag && tag->stringValue()) << name;
            EXPECT_EQ(tag->stringValue()->size(), 40u) << name;
            EXPECT_EQ(tag->stringValue()->substr(12, 3), ".1!") << name;
        }
    }
    EXPECT_EQ(fieldKind(rig.cloud->document(), "crypto"), "object");
    EXPECT_EQ(fieldKind(rig.cloud->document(), "classes"), "plain") << "named in plainKeys";
    EXPECT_EQ(fieldKind(rig.cloud->document(), "pushSubscriptions"), "plain");
    EXPECT_EQ(fieldKind(rig.cloud->document(), "settings"), "sealed");
    EXPECT_EQ(device.engine->status(), Status::synced);
}

TEST(SyncEngineFlush, OnlyFieldsInTheWrongFormOrWithAChangedValueAreRewritten) {
    const struct {
        const char* name;
        const char* field;
        JSONValue (*cloudValue)();
        bool rewritten;
        // Nothing was read from the field as a value (or a writer without the key unsealed it): what
        // goes over it begins a lineage of its own. Either way the commit writes the record of lineages.
        bool newLineage;
    } cases[] = {
        {"sealed, same value", "notes", [] { return sealed("{}"); }, false, false},
        {"plain where it should be sealed", "notes", [] { return JSONValue("{}"); }, true, true},
        {"sealed where it should be plain", "pushSubscriptions", [] { return sealed("[]"); }, true, false},
        {"plain text that is not JSON", "quickLinks", [] { return JSONValue("{oops"); }, true, true},
        {"an array, not text", "archived", [] { return json("[]"); }, true, true},
        {"false", "commitments", [] { return JSONValue(false); }, true, true},
        {"zero", "calFeeds", [] { return JSONValue(0.0); }, true, true},
        {"empty text", "calEvents", [] { return JSONValue(""); }, true, true},
        {"null", "activity", [] { return JSONValue(); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        encryptedAccount(device, *rig.cloud);
        rig.loop.advance(1s);
        // The engine's own flush wrote every key in the right form; now another writer
        // changes one field.
        device.edit([](PlannerData& data) { data.set("reminders", json("[]")); });
        rig.loop.advance(1s);
        rig.cloud->setField(c.field, c.cloudValue());
        rig.cloud->clearLog();
        device.peer().requestFlush();
        rig.loop.runUntilIdle();
        EXPECT_EQ(rig.cloud->count(Op::get), 1u);
        const bool committed = rig.cloud->count(Op::commit) == 1;
        EXPECT_EQ(committed, c.rewritten);
        if (committed) {
            FieldWrites writes = rig.cloud->lastWrites(Op::commit);
            const auto lineages = writes.find(SyncFields::kLineagesField);
            ASSERT_NE(lineages, writes.end());
            const auto lineage = (*lineages->second.newValue())[c.field];
            ASSERT_TRUE(lineage && lineage->stringValue());
            // Counted up from the engine's own "Tag.1", or begun afresh, forked from its base.
            EXPECT_EQ(lineage->stringValue()->find(".1~") == 12, c.newLineage) << *lineage->stringValue();
            writes.erase(lineages);
            EXPECT_EQ(writes.size(), 1u);
            EXPECT_TRUE(writes.contains(c.field));
        }
        EXPECT_EQ(device.engine->status(), Status::synced);
        EXPECT_FALSE(device.engine->hasUnsentChanges());
    }
}

TEST(SyncEngineFlush, NothingChangedSendsOneGetNoCommitAndClearsThePendingMarker) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    device.peer().requestFlush();  // writes the keys the cloud lacks
    rig.loop.runUntilIdle();
    device.edit([](PlannerData&) {});
    rig.cloud->clearLog();
    rig.loop.advance(1s);
    EXPECT_EQ(rig.cloud->count(Op::get), 1u);
    EXPECT_EQ(rig.cloud->count(Op::commit), 0u);
    EXPECT_FALSE(device.engine->hasUnsentChanges());
    EXPECT_EQ(device.engine->status(), Status::synced);
}

// bases.json holds every key's text, so it is written once per flush or apply whatever
// the number of keys, and not at all when no key's agreed text changed.
TEST(SyncEngineFlush, TheStoredBasesAreWrittenOncePerFlushOrApply) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}, {"notes", JSONValue(R"({"n":0})")}});
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    rig.loop.advance(1s);
    // Each write moves a new file into place. The temporary files it makes first keep the
    // kernel from merging two replacements in a row into one event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, device.accountFolder().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const auto basesWrites = [&] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += (event->mask & IN_MOVED_TO) && std::string_view(event->name) == "bases.json";
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };

    const struct {
        const char* name;
        std::function<void()> act;
        int writes;
    } steps[] = {
        {"an edit of three keys",
         [&] {
             device.edit([](PlannerData& data) {
                 data.set("notes", json(R"({"n":1})"));
                 data.set("reminders", json(R"([{"id":"r1"}])"));
                 data.set("quickLinks", json(R"([{"id":"q1"}])"));
             });
             rig.loop.advance(1s);
         },
         1},
        {"an edit that changes nothing",
         [&] {
             device.edit([](PlannerData&) {});
             rig.loop.advance(1s);
         },
         0},
        {"a received change of two keys",
         [&] {
             rig.cloud->setField("classes", JSONValue(R"([{"id":"c2"}])"));
             rig.cloud->setField("notes", JSONValue(R"({"n":2})"));
             runTask(rig.loop, device.engine->poll());
         },
         1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        (void)basesWrites();
        step.act();
        EXPECT_EQ(basesWrites(), step.writes);
    }
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"n":2})");
    EXPECT_EQ(*device.store->base("classes"), R"([{"id":"c2"}])");
    ::close(watch);
}

TEST(SyncEngineFlush, FailedCommitsKeepTheEditPendingAndRetry) {
    const struct {
        const char* name;
        std::exception_ptr failure;
        Status status;
        CloudError lastError;
    } cases[] = {
        {"404", std::make_exception_ptr(CloudError::server(404, "Not found")), Status::error,
         CloudError::server(404, "Not found")},
        {"not a cloud failure", std::make_exception_ptr(std::runtime_error("socket gone")), Status::error,
         CloudError::server(0, "socket gone")},
        {"permission", std::make_exception_ptr(kPermissionDenied), Status::error, kPermissionDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        ASSERT_EQ(device.startAndLoad(), LoadResult::empty);
        rig.cloud->failNext(Op::commit, c.failure);
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
        rig.loop.advance(500ms);
        EXPECT_EQ(device.engine->status(), c.status);
        EXPECT_EQ(device.engine->lastError(), std::optional(c.lastError));
        EXPECT_TRUE(device.engine->hasUnsentChanges());
        EXPECT_EQ(device.peer().retryDelay(), 5000);
        rig.loop.advance(5s);
        EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"n":1})");
        EXPECT_FALSE(device.engine->hasUnsentChanges());
    }
}

TEST(SyncEngineFlush, ADocumentGoneAfterItWasSeenEndsInAccountGone) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    device.store->setSessionPushSignature("sig");
    rig.cloud->removeDocument();
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    rig.loop.advance(1s);
    EXPECT_EQ(rig.cloud->count(Op::commit), 0u);
    EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});
    EXPECT_FALSE(device.peer().ready());
    namespace fs = std::filesystem;
    // Bases and the unsent edit's marker stay, so that a restart finds the account gone again.
    EXPECT_TRUE(fs::exists(device.accountFolder() / "bases.json"));
    EXPECT_TRUE(fs::exists(device.accountFolder() / "pending"));
    EXPECT_FALSE(fs::exists(device.accountFolder() / "session-push.sig"));
    EXPECT_TRUE(fs::exists(device.accountFolder() / "cache.json"));
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"n":1})") << "the edit stays on the device";
}

TEST(SyncEngineHandleCrypto, DecisionTable) {
    const SymmetricKey otherKey = SymmetricKey::generate();
    // Another key's record, as a writer with just the token or another device's new set-up makes it.
    static const CryptoRecord::Created other = CryptoRecord::create("another passphrase", 1);
    const struct Row {
        const char* name;
        bool encryptedEngine;  // else plain
        std::unordered_map<std::string, JSONValue> fields;
        bool result;
        bool ready, locked, encrypted, deviceKeyKept;
        std::vector<Event> events;
        std::optional<std::string> baseCrypto;
    } rows[] = {
        {"record the key opens",
         false,
         {{"crypto", sealing().record.json()}, {"classes", sealed("[]")}},
         true,
         true,
         false,
         true,
         true,
         {},
         syncStable(sealing().record.json())},
        {"record no key opens",
         true,
         {{"crypto", sealing().record.json()}, {"classes", sealed("[]", otherKey)}},
         false,
         false,
         true,
         false,
         true,
         {Event::needsUnlock},
         std::nullopt},
        {"no record and no data",
         true,
         {{"pushSubscriptions", JSONValue("[]")}},
         false,
         false,
         false,
         true,
         true,
         {Event::accountGone},
         std::nullopt},
        // A switch-off elsewhere, or a forger's: key, record and base stay, nothing is sent.
        {"no record, data, engine encrypted",
         true,
         {{"classes", JSONValue("[]")}, {"reminders", JSONValue("[]")}},
         false,
         true,
         false,
         true,
         true,
         {Event::encryptionOffElsewhere},
         syncStable(sealing().record.json())},
        // Fields still sealed: only another writer removes a record and leaves them so. The key
        // and the record stay, and stay the base: the next flush writes the record back.
        {"no record, sealed data, engine encrypted",
         true,
         {{"classes", sealed("[]")}},
         true,
         true,
         false,
         true,
         true,
         {},
         syncStable(sealing().record.json())},
        {"no record, data, engine plain",
         false,
         {{"classes", JSONValue("[]")}},
         true,
         true,
         false,
         false,
         true,
         {},
         "null"},
        // Sealed under the other record's key: held readable, as a switch-off elsewhere is.
        {"another key's record over fields sealed under it",
         true,
         {{"crypto", other.record.json()}, {"classes", sealed("[]", other.masterKey)}},
         false,
         false,
         true,
         false,
         true,
         {Event::encryptionChangedElsewhere},
         syncStable(sealing().record.json())},
        // Nothing sealed under it proves that record: the one in force stays and is written back.
        {"another key's record over fields sealed under this one",
         true,
         {{"crypto", other.record.json()}, {"classes", sealed("[]")}},
         true,
         true,
         false,
         true,
         true,
         {},
         syncStable(sealing().record.json())},
        // The record in force stays, and stays the base: the next flush writes it over the text.
        {"a record of the wrong kind",
         true,
         {{"crypto", JSONValue("text")}, {"classes", JSONValue("[]")}},
         true,
         true,
         false,
         true,
         true,
         {},
         syncStable(sealing().record.json())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        if (row.encryptedEngine) {
            encryptedAccount(device, *rig.cloud);
        } else {
            rig.cloud->setFields({{"classes", JSONValue("[]")}});
            ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
            // A key left on the device from an earlier encrypted period.
            if (row.result) device.store->saveDeviceKey(sealing().masterKey);
        }
        device.events.clear();
        RemoteDocument document;
        document.exists = true;
        document.fields = row.fields;
        document.updateTime = "t99";
        EXPECT_EQ(device.peer().handleCrypto(document), row.result);
        EXPECT_EQ(device.peer().ready(), row.ready);
        EXPECT_EQ(device.engine->isLocked(), row.locked);
        EXPECT_EQ(device.engine->isEncrypted(), row.encrypted);
        EXPECT_EQ(device.store->loadDeviceKey().has_value(), row.deviceKeyKept);
        EXPECT_EQ(device.events, row.events);
        if (row.baseCrypto) {
            EXPECT_EQ(device.peer().baseCrypto(), row.baseCrypto);
        }
        if (row.locked) {
            EXPECT_TRUE(device.peer().lockedMid());
            EXPECT_EQ(device.peer().lockedDoc(), std::optional(document));
        }
    }
}

// A commit that landed but whose answer was lost is not merged again as if it had not: the
// minutes it carried are counted once, also when the program restarts before the next read.
TEST(SyncEngineFaults, ALostAcknowledgementDoesNotCountFocusMinutesTwice) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted" : "running");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields(
            {{"focus",
              JSONValue(
                  R"({"days":{"2026-03-04":{"m":25,"c":{"c1":25}}},"streak":{"count":1,"lastDate":"2026-03-04"}})")}});
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        rig.cloud->landNextCommitThenFailOffline();
        device.edit([](PlannerData& data) {
            JSONValue* day = data.mutableValue("focus")->mutableMember("days")->mutableMember("2026-03-04");
            *day->mutableMember("m") = JSONValue(55.0);
            *day->mutableMember("c")->mutableMember("c1") = JSONValue(55.0);
        });
        rig.loop.advance(500ms);
        EXPECT_EQ(device.engine->status(), Status::offline);
        if (restart) {
            device.reopen();
            ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        }
        rig.loop.advance(5s);
        EXPECT_EQ(device.engine->status(), Status::synced);
        EXPECT_FALSE(device.engine->hasUnsentChanges());
        const std::string expected = R"({"m":55,"c":{"c1":55}})";
        EXPECT_EQ(compact(*(*(*device.engine->data()["focus"])["days"])["2026-03-04"]), expected);
        const JSONValue cloudFocus = json(openedField(rig.cloud->document(), "focus"));
        EXPECT_EQ(compact(*(*cloudFocus["days"])["2026-03-04"]), expected);
    }
}

TEST(SyncEngineFaults, ALostAcknowledgementWithAnEditSinceIsRebasedOntoWhatLanded) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::empty);
    rig.cloud->landNextCommitThenFailOffline();
    device.edit([](PlannerData& data) { data.set("classes", json(R"([{"id":"c1"}])")); });
    rig.loop.advance(500ms);
    device.edit(
        [](PlannerData& data) { data.mutableValue("classes")->mutableArray()->push_back(json(R"({"id":"c2"})")); });
    rig.loop.advance(10s);
    EXPECT_EQ(openedField(rig.cloud->document(), "classes"), R"([{"id":"c1"},{"id":"c2"}])");
    EXPECT_EQ(compact(*device.engine->data()["classes"]), R"([{"id":"c1"},{"id":"c2"}])");
    EXPECT_EQ(device.engine->status(), Status::synced);
}

// A key that opens the first sealed field but not a later one once sent the flush round again at
// once, forever, and then stopped every upload. Each flush now sends what opens, leaves the field
// it cannot open as it is, and waits for the next change; the error stays.
TEST(SyncEngineFaults, AnEnvelopeThatNeverOpensDoesNotLoopTheFlush) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    const JSONValue spoilt = sealed("[]", SymmetricKey::generate());
    rig.cloud->setFields({{"crypto", sealing().record.json()}, {"classes", sealed("[]")}, {"assignments", spoilt}});
    device.store->saveDeviceKey(sealing().masterKey);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    // Start-up shows the field it cannot open at once, and flushes once.
    EXPECT_EQ(device.engine->status(), Status::error);
    rig.loop.advance(1s);
    EXPECT_EQ(rig.cloud->count(Op::get), 2u);
    rig.cloud->clearLog();
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    rig.loop.advance(500ms);
    EXPECT_EQ(rig.cloud->count(Op::get), 1u);
    ASSERT_EQ(rig.cloud->count(Op::commit), 1u);
    EXPECT_FALSE(rig.cloud->lastWrites(Op::commit).contains("assignments"));
    EXPECT_EQ(openedField(rig.cloud->document(), "notes", sealing().masterKey), R"({"n":1})");
    EXPECT_TRUE(rig.cloud->document().fields.at("assignments") == spoilt);
    EXPECT_EQ(device.engine->status(), Status::error);
    ASSERT_TRUE(device.engine->lastError());
    EXPECT_TRUE(device.engine->lastError()->is<CloudError::Server>());
    rig.loop.advance(30s);
    EXPECT_EQ(rig.cloud->count(Op::get), 1u) << "nothing sent round again";
    EXPECT_TRUE(device.engine->hasUnsentChanges());
}

// A device whose first edits were made offline has no agreed value for any key: the cloud's
// data must be merged with them, not overwritten.
TEST(SyncEngineFaults, ANeverSyncedDeviceMergesItsOfflineEditsWithTheCloud) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::empty);
    rig.cloud->failNext(Op::get, kOffline);
    device.edit([](PlannerData& data) { data.set("classes", json(R"([{"id":"mine"}])")); });
    rig.loop.advance(1s);
    ASSERT_TRUE(device.engine->hasUnsentChanges());
    // Meanwhile another device created the document.
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"theirs"}])")}});
    device.reopen();
    EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
    rig.loop.advance(1s);
    const JSONValue classes = json(openedField(rig.cloud->document(), "classes"));
    ASSERT_TRUE(classes.arrayValue());
    EXPECT_EQ(classes.arrayValue()->size(), 2u) << compact(classes);
    EXPECT_EQ(*device.engine->data()["classes"], classes);
}

TEST(SyncEngineObservation, ObserversSeeExactlyTheRealChanges) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::empty);
    std::vector<std::string> seen;
    device.engine->setObserver([&](std::string_view field) { seen.emplace_back(field); });
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":2})")); });
    rig.loop.advance(500ms);
    const auto told = [&](std::string_view field) { return std::count(seen.begin(), seen.end(), field); };
    EXPECT_EQ(told("status"), 2) << "syncing once, then synced";
    EXPECT_EQ(told("lastSynced"), 1);
    EXPECT_EQ(told("lastError"), 0);
    EXPECT_EQ(told("ready"), 0);
    seen.clear();
    device.peer().requestFlush();
    rig.loop.runUntilIdle();
    for (const char* field : {"status", "lastSynced", "lastError", "serverSeen", "hadDoc", "baseCrypto", "data"}) {
        EXPECT_EQ(told(field), 0) << field << ": same value, nobody told";
    }
    EXPECT_GT(told("bases"), 0) << "bases tell on every write";
}

}  // namespace
}  // namespace morvane
