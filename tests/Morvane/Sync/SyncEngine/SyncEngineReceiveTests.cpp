// Fetched copies of the cloud document: coalescing, the key-by-key apply, the notice to the
// student, and two devices that edit offline and meet again.

#include <functional>

#include <gtest/gtest.h>

#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/Logic/FocusLog.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using namespace testsupport;
using Fields = std::unordered_map<std::string, JSONValue>;

// Exercises how the engine takes in a newer copy of the cloud document and what it then saves,
// reports and sends back. Copies go in by three routes: applyRemote() on the engine's peer merges
// at once, receive() queues an apply on the loop, and poll() fetches from the in-memory cloud.
// Each key is merged from its base (the value last agreed with the cloud), the local value and the
// received one. Tests then compare the data, the bases, the recorded notices and whether a flush
// was asked for. A device must have loaded before a copy counts.
constexpr const char* kPlan = R"({"sessions":[{"id":"s1","done":false,"minutes":30,"classId":"c1"}]})";
// The day holds 25 minutes and the plan's open session is worth 30, so one tick gives 55 and the
// same tick added twice gives 85.
constexpr const char* kFocus =
    R"({"days":{"2026-03-04":{"m":25,"c":{"c1":25}}},"streak":{"count":1,"lastDate":"2026-03-04"}})";

// The encrypted document every apply case starts from; the device holds its key.
Fields startingFields() {
    // Sealing the same value again gives a different envelope, so a test that needs a field to
    // match its base takes it from the cloud's document and does not call this again.
    return {{"crypto", sealing().record.json()},
            {"classes", sealed(R"([{"id":"c1","name":"Biology"}])")},
            {"notes", sealed(R"({"n":"a"})")},
            {"plan", sealed(kPlan)},
            {"focus", sealed(kFocus)}};
}

std::string valueOf(const SyncEngine& engine, std::string_view key) {
    const auto value = engine.data()[key];
    return value ? compact(*value) : "<none>";
}

std::string baseOf(SyncEngine& engine, const std::string& key) {
    // A base keeps two forms: raw is the text as it stood in the cloud, val the opened value. This
    // compares val, so a new envelope of an equal value does not show here.
    const auto found = peer(engine).bases().find(key);
    return found == peer(engine).bases().end() ? "<none>" : compact(found->second.val);
}

class ApplyCase : public ::testing::Test, protected EngineRig {
protected:
    void load() {
        cloud->setFields(startingFields());
        // The key has to be stored before the start, so that loading can open the sealed fields. A
        // failed ASSERT in this helper ends only the helper, not the test that called it.
        device.store->saveDeviceKey(sealing().masterKey);
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        ASSERT_TRUE(device.engine->isEncrypted());
        cloud->clearLog();
        // Loading may leave notices of its own, and tests compare the whole list, so it starts
        // empty.
        device.applied.clear();
    }
    // The cloud's document with some fields replaced (none removes one).
    RemoteDocument remoteWith(const std::vector<std::pair<std::string, std::optional<JSONValue>>>& changes) {
        // Built on the cloud's own document, so fields not named in the changes keep the exact
        // text their bases were taken from and count as unchanged. Changes apply in order: when a
        // name occurs twice, the later value stands.
        RemoteDocument document = cloud->document();
        for (const auto& [name, value] : changes) {
            if (value) {
                document.fields[name] = *value;
            } else {
                document.fields.erase(name);
            }
        }
        document.updateTime = "later";
        return document;
    }
    std::vector<std::vector<std::string>> appliedKeys() const {
        std::vector<std::vector<std::string>> keys;
        for (const auto& [k, fromSave] : device.applied) {
            // Fails the test if a notice came from a save, so this helper suits only tests in
            // which no flush has reported changes. A test that lets a commit finish has to filter
            // the notices itself.
            EXPECT_FALSE(fromSave);
            keys.push_back(k);
        }
        return keys;
    }
    Device device{loop, cloud};
};

TEST_F(ApplyCase, KeysWhoseTextMatchesTheBaseAreSkippedWhateverTheLocalValue) {
    load();
    // The loop is not advanced afterwards, so the edit is still unsent when the copy arrives. It
    // does not set flushQueued() by itself either, so that check speaks for the apply alone.
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":"mine"})")); });
    device.peer().applyRemote(remoteWith({}));
    EXPECT_EQ(valueOf(*device.engine, "notes"), R"({"n":"mine"})");
    EXPECT_TRUE(appliedKeys().empty());
    EXPECT_FALSE(device.peer().flushQueued());
}

TEST_F(ApplyCase, AFreshEnvelopeOfTheSameValueUpdatesTheBaseOnly) {
    load();
    const JSONValue fresh = sealed(R"({"n":"a"})");
    device.peer().applyRemote(remoteWith({{"notes", fresh}}));
    // The base must take the new text, or the next copy with this same envelope would be opened
    // and compared again.
    EXPECT_EQ(device.peer().bases().at("notes").raw, *fresh.stringValue());
    EXPECT_EQ(valueOf(*device.engine, "notes"), R"({"n":"a"})");
    EXPECT_TRUE(appliedKeys().empty());
    EXPECT_FALSE(device.peer().flushQueued());
}

TEST_F(ApplyCase, AMergeEqualToTheLocalValueChangesNothingHereButAsksForAFlush) {
    load();
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":"b"})")); });
    // The base is a, the local value b and the received one c. Both sides changed the same member
    // and the local b wins, so the planner shows no change, yet the cloud still holds c and needs
    // b sent.
    device.peer().applyRemote(remoteWith({{"notes", sealed(R"({"n":"c"})")}}));
    EXPECT_EQ(valueOf(*device.engine, "notes"), R"({"n":"b"})");
    EXPECT_EQ(baseOf(*device.engine, "notes"), R"({"n":"c"})");
    EXPECT_TRUE(appliedKeys().empty());
    EXPECT_TRUE(device.peer().flushQueued());
}

TEST_F(ApplyCase, ARemoteChangeIsMergedSavedAndReported) {
    load();
    device.peer().applyRemote(remoteWith({{"classes", sealed(R"([{"id":"c1","name":"Biology II"}])")}}));
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Biology II"}])");
    EXPECT_EQ(appliedKeys(), (std::vector<std::vector<std::string>>{{"classes"}}));
    // The local value equalled its base, so the merge is exactly what the cloud holds and there is
    // nothing to send back.
    EXPECT_FALSE(device.peer().flushQueued());
    // The loop has not run since the apply, so the cache was already written when applyRemote()
    // returned.
    EXPECT_EQ(compact(json(readFile(device.accountFolder() / "cache.json"))["classes"].value()),
              R"([{"id":"c1","name":"Biology II"}])");
}

TEST(SyncEngineApplyGate, TheKeyRecordGateAppliesNothingAndAsksForAFlush) {
    const struct {
        const char* name;
        bool encrypted;
        std::function<void(Device&, MemoryCloud&)> prepare;
        std::function<void(Fields&)> change;
    } cases[] = {
        {"a record and no key here", false, [](Device&, MemoryCloud&) {},
         [](Fields& fields) { fields["crypto"] = sealing().record.json(); }},
        {"a key and no record here, none in the cloud", true,
         [](Device& device, MemoryCloud& cloud) {
             // Only a start-up reaches it: the device key opens the fields, the cloud holds no
             // record, and this device never held one.
             cloud.setField("crypto", JSONValue("not a record"));
             // The wipe must leave the device key in place: after the reopening no key is saved
             // again, yet hasMasterKey() is expected to hold.
             device.store->wipeSyncState();
             device.reopen();
             ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
             ASSERT_TRUE(device.peer().hasMasterKey());
             ASSERT_FALSE(device.peer().hasCryptoRecord());
         },
         [](Fields& fields) { fields.erase("crypto"); }},
        {"another record", true, [](Device&, MemoryCloud&) {},
         [](Fields& fields) { fields["crypto"] = json(R"({"v":1,"other":true})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        if (c.encrypted) {
            rig.cloud->setFields(startingFields());
            device.store->saveDeviceKey(sealing().masterKey);
        } else {
            rig.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1","name":"Biology"}])")}});
        }
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        c.prepare(device, *rig.cloud);
        // Copied after prepare(), which may replace the cloud's crypto field; the change below
        // then works on the document this device last loaded.
        RemoteDocument document = rig.cloud->document();
        c.change(document.fields);
        // Plain text needs no key to read, so a refusal here comes from the key record and not
        // from an envelope that would not open.
        document.fields["classes"] = JSONValue(R"([{"id":"changed"}])");
        device.applied.clear();
        device.peer().applyRemote(document);
        EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Biology"}])");
        EXPECT_TRUE(device.applied.empty());
        EXPECT_TRUE(device.peer().flushQueued());
    }
}

TEST_F(ApplyCase, AnEnvelopeThatDoesNotOpenStopsThePassButKeepsAndSavesWhatWasMerged) {
    load();
    const auto cryptoBase = device.peer().baseCrypto();
    // The notes are sealed under a key this device does not hold. Classes have to be reached first
    // for their merge to survive; the fields sit in an unordered map, so a walk straight over it
    // could meet the notes before them.
    device.peer().applyRemote(remoteWith({{"classes", sealed(R"([{"id":"c1","name":"Biology II"}])")},
                                          {"notes", sealed(R"({"n":"z"})", SymmetricKey::generate())}}));
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Biology II"}])");
    EXPECT_EQ(baseOf(*device.engine, "classes"), R"([{"id":"c1","name":"Biology II"}])");
    EXPECT_EQ(valueOf(*device.engine, "notes"), R"({"n":"a"})");
    EXPECT_EQ(appliedKeys(), (std::vector<std::vector<std::string>>{{"classes"}}));
    EXPECT_EQ(compact(json(readFile(device.accountFolder() / "cache.json"))["classes"].value()),
              R"([{"id":"c1","name":"Biology II"}])")
        << "a restart must not meet the new base with a stale cache";
    EXPECT_EQ(device.peer().baseCrypto(), cryptoBase);
    EXPECT_TRUE(device.peer().flushQueued());
}

// The other device ticked the same session and logged its minutes: counted once.
TEST(SyncEngineApply, PlanAndFocusChangedTogetherCountASessionTickedOnBothDevicesOnce) {
    const struct {
        const char* name;
        bool planChanged;
        const char* expectedDay;
    } cases[] = {
        {"plan and focus", true, R"({"m":55,"c":{"c1":55}})"},
        {"focus alone: a plain merge", false, R"({"m":85,"c":{"c1":85}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields(startingFields());
        device.store->saveDeviceKey(sealing().masterKey);
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        const std::string ticked =
            R"({"sessions":[{"id":"s1","done":true,"minutes":30,"classId":"c1","loggedOn":"2026-03-04"}]})";
        const std::string focus55 =
            R"({"days":{"2026-03-04":{"m":55,"c":{"c1":55}}},"streak":{"count":1,"lastDate":"2026-03-04"}})";
        // The local side is the same in both rows: s1 ticked and 25 + 30 = 55 minutes logged.
        device.edit([&](PlannerData& data) {
            data.set("plan", json(ticked));
            data.set("focus", json(focus55));
        });
        RemoteDocument document = rig.cloud->document();
        // When the plan arrives too, the merge can see that both sides ticked s1 and keeps 55.
        // Without it the cloud's plan still shows s1 open, so each side's 30 counts as separate
        // work: 25 + 30 + 30 = 85.
        if (c.planChanged) document.fields["plan"] = sealed(ticked);
        document.fields["focus"] = sealed(focus55);
        document.updateTime = "later";
        device.peer().applyRemote(document);
        EXPECT_EQ(compact(*(*(*device.engine->data()["focus"])["days"])["2026-03-04"]), c.expectedDay);
    }
}

TEST_F(ApplyCase, CopiesReceivedWhileAFlushWaitsGiveOneApplyOfTheNewest) {
    load();
    // Holding the commit keeps the flush running while the copies arrive, which is the state under
    // test.
    cloud->hold(Op::commit);
    device.edit([](PlannerData& data) { data.set("reminders", json(R"([{"id":"r1"}])")); });
    loop.advance(500ms);
    ASSERT_EQ(cloud->count(Op::commit), 1u);
    // Copies of the cloud as another device leaves it after this commit: without what the commit
    // writes, they would be copies of a cloud that lost it, which the engine writes back.
    std::vector<std::pair<std::string, std::optional<JSONValue>>> changes;
    // Each write of this commit must carry a value, since newValue() is dereferenced unchecked; a
    // field deletion would not fit here.
    for (const auto& [name, write] : cloud->lastWrites(Op::commit)) changes.emplace_back(name, *write.newValue());
    for (const char* name : {"One", "Two", "Three"}) {
        // The list grows with each round, so the third copy names classes three times and the last
        // entry, Three, is the one that stands.
        changes.emplace_back("classes", sealed(std::string(R"([{"id":"c1","name":")") + name + R"("}])"));
        device.engine->receive(remoteWith(changes));
    }
    loop.runUntilIdle();
    EXPECT_TRUE(device.applied.empty()) << "nothing runs beside the flush";
    cloud->release(Op::commit);
    loop.runUntilIdle();
    std::vector<std::vector<std::string>> received;
    for (const auto& [keys, fromSave] : device.applied) {
        // The released commit may report changes of its own, marked as coming from a save; only
        // the notices of received copies are counted.
        if (!fromSave) received.push_back(keys);
    }
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"classes"}}));
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Three"}])");

    device.engine->receive(remoteWith({{"classes", sealed(R"([{"id":"c1","name":"Four"}])")}}));
    loop.runUntilIdle();
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Four"}])") << "a later copy queues anew";
}

TEST_F(ApplyCase, NothingIsReceivedBeforeReadyOrWhileSuspended) {
    // The steps of load() are written out here because the first copy has to arrive between
    // start() and the engine's load.
    cloud->setFields(startingFields());
    device.store->saveDeviceKey(sealing().masterKey);
    device.engine->start();
    device.engine->receive(cloud->document());
    loop.runUntilIdle();
    EXPECT_FALSE(device.peer().applyQueued());
    ASSERT_EQ(runTask(loop, device.engine->load()), LoadResult::ok);
    device.engine->suspend();
    device.engine->receive(remoteWith({{"classes", sealed(R"([{"id":"c9"}])")}}));
    loop.runUntilIdle();
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"c1","name":"Biology"}])");
}

TEST_F(ApplyCase, AMissingDocumentEndsTheAccountOnlyOnceItWasSeen) {
    device.engine->start();
    // The cloud has no document yet, so the load ends as empty and the engine has still never seen
    // one.
    ASSERT_EQ(runTask(loop, device.engine->load()), LoadResult::empty);
    device.engine->receive(RemoteDocument());
    EXPECT_TRUE(device.events.empty()) << "never seen: ignored";
    load();
    // The event is expected without running the loop: a missing document is handled inside
    // receive() and not queued like a copy to merge.
    device.engine->receive(RemoteDocument());
    EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});
}

TEST(SyncEngineNotice, UpdatedFromAnotherDeviceAtMostOnceInTwoMinutes) {
    const struct {
        const char* name;
        std::int64_t gapMs;
        const char* secondKey;
        std::size_t events;
    } cases[] = {
        {"60000 apart", 60000, "classes", 1},
        {"120001 apart", 120001, "classes", 2},
        {"exactly 120000 apart", 120000, "classes", 1},
        {"settings alone", 500000, "settings", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Device device(rig.loop, rig.cloud);
        rig.cloud->setFields({{"classes", JSONValue("[]")}, {"settings", JSONValue(R"({"theme":"light"})")}});
        ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
        rig.cloud->setField("classes", JSONValue(R"([{"id":"c1"}])"));
        runTask(rig.loop, device.engine->poll());
        rig.loop.advance(std::chrono::milliseconds(c.gapMs));
        // Changed only after the clock has moved, so no earlier fetch can take it in before the
        // gap has passed.
        rig.cloud->setField(
            c.secondKey, JSONValue(std::string(c.secondKey) == "classes" ? R"([{"id":"c2"}])" : R"({"theme":"dark"})"));
        runTask(rig.loop, device.engine->poll());
        // std::count returns a signed type, so the expected size is cast to avoid a comparison of
        // mixed signedness.
        EXPECT_EQ(std::count(device.events.begin(), device.events.end(), Event::updatedFromAnotherDevice),
                  static_cast<std::ptrdiff_t>(c.events));
    }
}

TEST(SyncEngineNotice, AFlushThatTakesInOtherDevicesChangesRaisesNone) {
    EngineRig rig;
    Device device(rig.loop, rig.cloud);
    rig.cloud->setFields({{"classes", JSONValue("[]")}});
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    // This change is not polled for. The edit to the notes, a different key, starts the flush that
    // meets it; the same kind of change taken in by poll() would raise the notice.
    rig.cloud->setField("classes", JSONValue(R"([{"id":"theirs"}])"));
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    rig.loop.advance(1s);
    EXPECT_EQ(valueOf(*device.engine, "classes"), R"([{"id":"theirs"}])");
    ASSERT_FALSE(device.applied.empty());
    EXPECT_TRUE(device.applied.back().second) << "from the save";
    EXPECT_TRUE(device.events.empty());
}

}  // namespace
}  // namespace morvane
