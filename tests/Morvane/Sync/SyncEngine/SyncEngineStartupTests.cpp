// Start-up: what load() returns and leaves behind for each state of the cloud and the folder.

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

std::string classesOf(const SyncEngine& engine) {
    const auto classes = engine.data()["classes"];
    return classes ? compact(*classes) : "<none>";
}

// A device that synced [{"id":"c1","name":"Biology"}] once and was then closed.
void syncedBefore(Device& device, MemoryCloud& cloud, MainLoop& loop) {
    // The field is plain text with no "crypto" beside it, so the first load needs no key and
    // leaves Biology as the value later edits and cloud changes are compared with.
    cloud.setFields({{"classes", JSONValue(R"([{"id":"c1","name":"Biology"}])")}});
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    // Virtual time has to move before the reopen, so that work the first load put on a timer of up
    // to a second runs in the first run and not in the one under test.
    loop.advance(1s);
    device.reopen();
    // Events of the first run are dropped here, so that callers can compare the whole event list
    // with what the second run alone reports.
    device.events.clear();
}

// Each row prepares the store and the cloud through setUp, runs one load on a new rig, and lists
// everything the load must leave: its result, readiness, status, visible classes, events, the
// unsent flag and whether a locked document is held. A new outcome of load() needs a row here with
// all of these filled in.
TEST(SyncEngineLoad, ResultsAndWhatTheyLeaveBehind) {
    const struct Row {
        const char* name;
        std::function<void(Device&, MemoryCloud&, MainLoop&)> setUp;
        LoadResult result;
        bool ready;
        Status status;
        const char* classes;
        std::vector<Event> events;
        bool pending;
        bool lockedDoc;
    } rows[] = {
        {"document applied",
         [](Device&, MemoryCloud& cloud, MainLoop&) {
             cloud.setFields({{"classes", JSONValue(R"([{"id":"c1","name":"Biology"}])")}});
         },
         LoadResult::ok,
         true,
         Status::synced,
         R"([{"id":"c1","name":"Biology"}])",
         {},
         false,
         false},
        {"offline edits waiting",
         [](Device& device, MemoryCloud& cloud, MainLoop& loop) {
             // The earlier sync leaves "Biology" as the common state. The cache is then replaced
             // by "Biology 2" and marked pending directly in the store, which is how a run that
             // closed before its upload would leave the folder.
             syncedBefore(device, cloud, loop);
             PlannerData edited;
             edited.set("classes", json(R"([{"id":"c1","name":"Biology 2"}])"));
             device.store->saveCache(edited);
             device.store->setPending(true);
             // Without the hold the commit would be finished when startAndLoad returns, as the
             // next test shows, and the row would find synced with nothing pending.
             cloud.hold(Op::commit);  // to see the state while the upload is under way
         },
         LoadResult::ok,
         true,
         Status::syncing,
         R"([{"id":"c1","name":"Biology 2"}])",
         {Event::syncingOfflineChanges},
         true,
         false},
        {"locked, read succeeded",
         [](Device&, MemoryCloud& cloud, MainLoop&) {
             // The device has no key, so the read succeeds but the field cannot be opened: the
             // classes stay "[]" and the sealed document is kept as lockedDoc.
             cloud.setFields({{"crypto", sealing().record.json()}, {"classes", sealed(R"([{"id":"c1"}])")}});
         },
         LoadResult::locked,
         false,
         Status::idle,
         "[]",
         {},
         false,
         true},
        {"locked, read failed",
         [](Device& device, MemoryCloud& cloud, MainLoop&) {
             PlannerData cached;
             cached.set("classes", json(R"([{"id":"c1"}])"));
             device.store->saveCache(cached);
             // The stored crypto base is what tells the device that its planner is encrypted when
             // the cloud cannot be read. With no device key the load ends locked, still showing
             // the cached c1, and there is no lockedDoc because no document arrived.
             device.store->setBaseCrypto(syncStable(sealing().record.json()));
             cloud.failNext(Op::get, kOffline);
         },
         LoadResult::locked,
         false,
         Status::offline,
         R"([{"id":"c1"}])",
         {Event::workingOffline},
         false,
         false},
        {"gone",
         [](Device& device, MemoryCloud& cloud, MainLoop& loop) {
             syncedBefore(device, cloud, loop);
             // A missing document means gone only because this device synced before. The "empty"
             // row also finds no document, but on a new device, and there the engine becomes
             // ready.
             cloud.removeDocument();
         },
         LoadResult::gone,
         false,
         Status::error,
         R"([{"id":"c1","name":"Biology"}])",
         {},
         false,
         false},
        {"gone: fields all empty text",
         [](Device& device, MemoryCloud& cloud, MainLoop& loop) {
             syncedBefore(device, cloud, loop);
             // The document itself still exists here, so this row reaches gone through its
             // contents, where the row above reaches it through its absence.
             cloud.setFields({{"classes", JSONValue("")}, {"assignments", JSONValue("")}});
         },
         LoadResult::gone,
         false,
         Status::error,
         R"([{"id":"c1","name":"Biology"}])",
         {},
         false,
         false},
        {"empty",
         [](Device&, MemoryCloud&, MainLoop&) {},
         LoadResult::empty,
         true,
         Status::synced,
         "[]",
         {},
         false,
         false},
        {"empty: only a crypto base stored",
         [](Device& device, MemoryCloud&, MainLoop&) { device.store->setBaseCrypto("null"); },
         LoadResult::empty,
         true,
         Status::synced,
         "[]",
         {},
         false,
         false},
        {"unreachable",
         [](Device&, MemoryCloud& cloud, MainLoop&) { cloud.failNext(Op::get, kOffline); },
         LoadResult::unreachable,
         false,
         Status::offline,
         "[]",
         {},
         false,
         false},
        {"error",
         [](Device& device, MemoryCloud& cloud, MainLoop& loop) {
             syncedBefore(device, cloud, loop);
             // The planner cached by the earlier sync keeps the engine ready and Biology visible.
             // A server failure sets Status::error, while kOffline in the rows above gives
             // Status::offline.
             cloud.failNext(Op::get, CloudError::server(500, "boom"));
         },
         LoadResult::error,
         true,
         Status::error,
         R"([{"id":"c1","name":"Biology"}])",
         {Event::workingOffline},
         false,
         false},
        {"error: a failure that is not the cloud's",
         [](Device& device, MemoryCloud& cloud, MainLoop& loop) {
             syncedBefore(device, cloud, loop);
             // An exception of a type the cloud layer does not define must end the same way as the
             // server error above: load() returns a result and falls back to the cache, and the
             // exception does not escape.
             cloud.failNext(Op::get, std::make_exception_ptr(std::runtime_error("disk on fire")));
         },
         LoadResult::error,
         true,
         Status::error,
         R"([{"id":"c1","name":"Biology"}])",
         {Event::workingOffline},
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig and device for each row keep one row's cloud contents, held calls and files
        // from reaching the next.
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        row.setUp(device, *rig.cloud, rig.loop);
        // The loop is not advanced after this call, so the checks below see the state at the
        // moment the load returns.
        EXPECT_EQ(device.startAndLoad(), row.result);
        SyncEngine& engine = *device.engine;
        // An edit made while the engine is not ready is not saved, so this flag separates the
        // results after which work can go on (ok, empty, error) from those where it cannot
        // (locked, gone, unreachable).
        EXPECT_EQ(peer(engine).ready(), row.ready);
        EXPECT_EQ(engine.status(), row.status);
        EXPECT_EQ(classesOf(engine), row.classes);
        EXPECT_EQ(device.events, row.events);
        EXPECT_EQ(engine.hasUnsentChanges(), row.pending);
        EXPECT_EQ(peer(engine).lockedDoc().has_value(), row.lockedDoc);
        // The one error a load records: the planner gone from the cloud, and the way back.
        const std::string error = engine.lastError() ? engine.lastError()->what() : "";
        if (row.result == LoadResult::gone) {
            EXPECT_NE(error.find("deleted or emptied"), std::string::npos) << error;
        } else {
            // This covers the rows with Status::error after a failed read too: they report through
            // the status and the workingOffline event and leave lastError unset.
            EXPECT_EQ(error, "");
        }
    }
}

// Uses three runs: one that syncs, one offline that takes an edit it cannot send, and one that
// must send that edit by loading alone.
TEST(SyncEngineLoad, PendingEditsFromAnEarlierRunAreUploadedWithNoNewEdit) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    syncedBefore(device, *rig.cloud, rig.loop);
    // Offline: the edit is saved, the flush fails.
    rig.cloud->failNext(Op::get, kOffline);
    // The result is error, not unreachable, because a cached planner exists. The engine is
    // therefore ready and the edit below is saved.
    ASSERT_EQ(device.startAndLoad(), LoadResult::error);
    device.edit([](PlannerData& data) { *data.mutableValue("classes") = json(R"([{"id":"c1","name":"Bio"}])"); });
    // A flush reads the cloud before it commits, so failing the next read is enough to stop the
    // upload. The failure set earlier was used up by the load.
    rig.cloud->failNext(Op::get, kOffline);
    rig.loop.advance(1s);
    ASSERT_TRUE(device.engine->hasUnsentChanges());

    device.reopen();
    device.events.clear();
    // The log is cleared so that the commit counted below can only come from the third run.
    rig.cloud->clearLog();
    EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
    EXPECT_EQ(device.events, std::vector<Event>{Event::syncingOfflineChanges});
    // No edit was made and the loop was not advanced in this run, so the single commit comes from
    // the load itself.
    EXPECT_EQ(rig.cloud->count(Op::commit), 1u);
    EXPECT_EQ(openedField(rig.cloud->document(), "classes"), R"([{"id":"c1","name":"Bio"}])");
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_FALSE(device.engine->hasUnsentChanges());
}

// The three sides are the base [c1 Biology], this device's [c1 Biology, c3 Maths] and the cloud's
// [c1 Biology II, c2 Art].
TEST(SyncEngineLoad, AnEditDuringTheReadIsMergedThreeWaysWithTheCloudsChange) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    syncedBefore(device, *rig.cloud, rig.loop);
    // Meanwhile another device renamed the class and added one.
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1","name":"Biology II"},{"id":"c2","name":"Art"}])")}});
    // Holding the read keeps load() suspended, which leaves room for an edit between its start and
    // its answer. That is also why start() and load() are called separately here.
    rig.cloud->hold(Op::get);
    device.engine->start();
    auto loading = spawn(device.engine->load());
    rig.loop.runUntilIdle();
    // The edit lands on the planner hydrated from the cache, so c1 still has its old name at this
    // point.
    device.edit([](PlannerData& data) {
        data.mutableValue("classes")->mutableArray()->push_back(json(R"({"id":"c3","name":"Maths"})"));
    });
    rig.cloud->release(Op::get);
    rig.loop.runUntilIdle();
    EXPECT_TRUE(loading.isDone());
    // Only the cloud changed the name of c1, so "Biology II" wins. Both additions survive, with
    // the local c3 in its place and the cloud's c2 after it.
    EXPECT_EQ(classesOf(*device.engine),
              R"([{"id":"c1","name":"Biology II"},{"id":"c3","name":"Maths"},{"id":"c2","name":"Art"}])");
    EXPECT_TRUE(device.peer().ready());
    // The merged list differs from the cloud's, which lacks c3, so it still has to be uploaded;
    // the second lets that flush run.
    rig.loop.advance(1s);
    EXPECT_EQ(openedField(rig.cloud->document(), "classes"),
              R"([{"id":"c1","name":"Biology II"},{"id":"c3","name":"Maths"},{"id":"c2","name":"Art"}])");
    EXPECT_FALSE(device.engine->hasUnsentChanges());
}

// The counterpart of the test above: with no cache there is no earlier planner to merge against,
// so the cloud's document simply replaces what is in memory.
TEST(SyncEngineLoad, AnEditDuringTheReadWithoutACacheIsNotKept) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
    rig.cloud->hold(Op::get);
    device.engine->start();
    auto loading = spawn(device.engine->load());
    rig.loop.runUntilIdle();
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":"lost"})")); });
    EXPECT_FALSE(device.engine->hasUnsentChanges()) << "nothing saved before the engine is ready";
    rig.cloud->release(Op::get);
    rig.loop.runUntilIdle();
    // The notes are back at their default "{}", which shows that the edit was dropped and not
    // merged in.
    EXPECT_EQ(compact(*device.engine->data()["notes"]), "{}");
    EXPECT_EQ(classesOf(*device.engine), R"([{"id":"c1"}])");
}

TEST(SyncEngineLoad, KeysAndDeviceKeys) {
    const auto& created = sealing();
    // One sealed text serves the blocks below that need an encrypted document; only the key stored
    // on the device differs between them.
    const std::string text = PlannerCrypto::encryptField(R"([{"id":"c1"}])", created.masterKey);
    {
        SCOPED_TRACE("the device key opens the document");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields({{"crypto", created.record.json()}, {"classes", JSONValue(text)}});
        device.store->saveDeviceKey(created.masterKey);
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        EXPECT_TRUE(device.engine->isEncrypted());
        EXPECT_EQ(classesOf(*device.engine), R"([{"id":"c1"}])");
    }
    {
        SCOPED_TRACE("a device key that does not open it is kept as the old key");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields({{"crypto", created.record.json()}, {"classes", JSONValue(text)}});
        // A newly generated key is well formed but does not match the record, so the load must end
        // locked and yet keep the key at hand as oldKey.
        const SymmetricKey other = SymmetricKey::generate();
        device.store->saveDeviceKey(other);
        EXPECT_EQ(device.startAndLoad(), LoadResult::locked);
        EXPECT_TRUE(device.engine->isLocked());
        EXPECT_EQ(device.peer().oldKey(), std::optional(other));
    }
    {
        SCOPED_TRACE("a short device key counts as none");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields({{"crypto", created.record.json()}, {"classes", JSONValue(text)}});
        // The file is written directly because saveDeviceKey takes a whole SymmetricKey. Unlike
        // the wrong key above, this one is not kept as oldKey.
        std::ofstream(device.accountFolder() / "device.key") << "short";
        EXPECT_EQ(device.startAndLoad(), LoadResult::locked);
        EXPECT_EQ(device.peer().oldKey(), std::nullopt);
    }
    {
        SCOPED_TRACE("a plain document makes the store forget the device key");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
        // A key left over from an encrypted planner. Once a plain document is read it is removed
        // from the store, and it is not kept as oldKey either.
        device.store->saveDeviceKey(created.masterKey);
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        EXPECT_EQ(device.store->loadDeviceKey(), std::nullopt);
        EXPECT_EQ(device.peer().oldKey(), std::nullopt);
    }
    {
        SCOPED_TRACE("offline with no crypto base: the device key is taken unchecked");
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        // Even a default planner counts as a cache, which is why the failed read gives error here
        // and not unreachable.
        device.store->saveCache(PlannerData());
        device.store->saveDeviceKey(created.masterKey);
        rig.cloud->failNext(Op::get, kOffline);
        EXPECT_EQ(device.startAndLoad(), LoadResult::error);
        // The engine can hold a master key without a crypto record, so code that finds a key must
        // not assume that a record is there too.
        EXPECT_TRUE(device.peer().hasMasterKey());
        EXPECT_FALSE(device.peer().hasCryptoRecord());
    }
}

TEST(SyncEngineLoad, BadFieldsAndFilesFallBackWithoutLosingAnything) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    // Cache that is no object, damaged bases.
    std::ofstream(device.accountFolder() / "cache.json") << "[1,2]";
    // With the bases unreadable the load has to go on as if none were stored; the ones checked
    // below come from this read.
    std::ofstream(device.accountFolder() / "bases.json") << "{not json";
    // Planner fields are expected as JSON text. A real array under "classes" is therefore not
    // taken in, although its content would be a valid list.
    rig.cloud->setFields({{"classes", json(R"([{"id":"c1"}])")},  // an array, not text
                          {"assignments", JSONValue("not json")},
                          {"reminders", JSONValue(false)},
                          {"grades", JSONValue(0.0)},
                          {"notes", JSONValue("")},
                          {"archived", JSONValue()},
                          {"quickLinks", JSONValue(R"([{"id":"q1"}])")},
                          {"settings", JSONValue(R"({"theme":"dark"})")}});
    EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
    SyncEngine& engine = *device.engine;
    EXPECT_EQ(classesOf(engine), "[]");
    EXPECT_EQ(compact(*engine.data()["assignments"]), "[]");
    EXPECT_EQ(compact(*engine.data()["quickLinks"]), R"([{"id":"q1"}])");
    // Cloud settings are laid over the defaults.
    EXPECT_EQ(compact(*(*engine.data()["settings"])["schoolName"]), R"("MyTalvor")");
    EXPECT_EQ(compact(*(*engine.data()["settings"])["theme"]), R"("dark")");
    // A base is recorded only for a field that could be read: quickLinks gets one, classes and
    // assignments do not.
    EXPECT_FALSE(peer(engine).bases().contains("classes"));
    EXPECT_FALSE(peer(engine).bases().contains("assignments"));
    EXPECT_TRUE(peer(engine).bases().contains("quickLinks"));
    // The next flush writes the unreadable fields from the local values.
    rig.loop.advance(1s);
    // Only the notes are edited, yet the flush this starts also writes classes and assignments, as
    // the checks below show.
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"x":1})")); });
    rig.loop.advance(1s);
    EXPECT_EQ(openedField(rig.cloud->document(), "classes"), "[]");
    EXPECT_EQ(openedField(rig.cloud->document(), "assignments"), "[]");
    EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"x":1})");
}

TEST(SyncEngineLoad, HydrateTakesOnlyTheKeysTheCacheHolds) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    // The cache has one planner key and one that is not among the planner's keys, "other".
    std::ofstream(device.accountFolder() / "cache.json") << R"({"classes":[{"id":"c1"}],"other":1})";
    // start() alone hydrates from the cache; load() is not called, so nothing from the cloud plays
    // a part in the result.
    device.engine->start();
    PlannerData expected;
    expected.set("classes", json(R"([{"id":"c1"}])"));
    // The expected planner is a default one with classes set, so equality also requires that the
    // keys missing from the cache keep their defaults.
    EXPECT_EQ(device.engine->data(), expected);
}

}  // namespace
}  // namespace morvane
