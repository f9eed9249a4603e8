// Reading the account's cloud document, and removing, restoring or forgetting it.

#include <chrono>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

// An unreadable answer ends in a failure the owner can show; an edit made meanwhile stays saved
// on this device and goes out once the cloud reads properly again.
TEST(SyncEngineBadInput, AnUnreadableAnswerIsAnErrorAndTheEditIsSentOnRetry) {
    const CloudError unreadable = CloudError::server(200, "unreadable document");
    EngineRig rig;
    rig.cloud->setFields(plainFields(kPlanned));
    Device device(rig.loop, rig.cloud);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    // Lets the work the load started run out first, so the failure queued below meets the read
    // that follows the edit.
    rig.loop.advance(5s);

    rig.cloud->failNext(Op::get, unreadable);
    device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    // A flush waits half a second after an edit, so one second is enough for it to hit the failed
    // read but too short for the retry.
    rig.loop.advance(1s);
    EXPECT_EQ(device.engine->status(), Status::error);
    EXPECT_EQ(device.engine->lastError(), unreadable);
    EXPECT_TRUE(device.store->pending());
    // The flush failed at about 0.5 s and its retry is due at about 5.5 s; this brings the clock
    // to 6 s after the edit.
    rig.loop.advance(5s);
    EXPECT_EQ(device.engine->status(), Status::synced) << "retried after 5 s";
    EXPECT_EQ(openedField(rig.cloud->document(), "notes"), R"({"n":1})");

    // The same failure met by a poll with nothing left to send: the error shows, and the planner
    // in memory must not change.
    rig.cloud->failNext(Op::get, unreadable);
    runTask(rig.loop, device.engine->poll());
    EXPECT_EQ(device.engine->status(), Status::error);
    EXPECT_EQ(device.engine->lastError(), unreadable);
    EXPECT_EQ(compact(*device.engine->data()["notes"]), R"({"n":1})");

    // No loop time passes between this edit and the reopen, so its flush has not run and the cloud
    // still holds 1; the 2 expected after the restart can come from the device's folder alone.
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
    // The key is in the store before the load, while the cloud's fields are still plain; the load
    // must accept that pairing and return ok.
    device.store->saveDeviceKey(sealing().masterKey);
    ASSERT_EQ(device.startAndLoad(), LoadResult::ok);
    // One iteration keeps deriving a key from the passphrase quick; it has to be set before the
    // setup that uses it.
    device.engine->setKeyIterations(1);
    (void)runTask(rig.loop, device.engine->setUpEncryption("pass"));
    rig.loop.advance(5s);
    const PlannerData before = device.engine->data();

    // Deleting raises no event by itself and leaves the planner in memory. The poll that then
    // finds the document missing is what reports the account gone.
    runTask(rig.loop, device.engine->deleteDocument());
    EXPECT_FALSE(rig.cloud->document().exists);
    EXPECT_EQ(device.engine->data(), before);
    EXPECT_TRUE(device.events.empty());
    runTask(rig.loop, device.engine->poll());
    EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});

    // Restoring hands back no task to wait for, so the loop is run until idle before the cloud is
    // checked.
    device.engine->restoreDeleted();
    rig.loop.runUntilIdle();
    EXPECT_TRUE(rig.cloud->document().fields.at("crypto").isObject());
    EXPECT_TRUE(PlannerCrypto::isEncrypted(*rig.cloud->document().fields.at("assignments").stringValue()));
    EXPECT_EQ(device.engine->data(), before);
    EXPECT_EQ(device.engine->status(), Status::synced);

    device.engine->forgetAccount();
    EXPECT_FALSE(std::filesystem::exists(device.accountFolder()));
    // Cleared after forgetting, so that any call counted at the end was made by a forgotten
    // engine. An edit, a requested flush and a poll each get a chance to cause one, and 10 s
    // outlasts both the flush's delay and the 5 s retry.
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

        // The document goes before this edit's flush can run, so 2 is still unsent when the poll
        // finds the account gone, while the cloud last held 1.
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":2})")); });
        rig.cloud->removeDocument();
        runTask(rig.loop, device.engine->poll());
        EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});
        const PlannerData planner = device.engine->data();

        device.events.clear();
        device.reopen();
        // The load's read fails and it falls back on the cached planner; a later read within the
        // second finds the document missing, hence the two events in this order.
        rig.cloud->failNext(Op::get, kOffline);
        EXPECT_EQ(device.startAndLoad(), LoadResult::error);
        rig.loop.advance(1s);
        EXPECT_EQ(device.events, (std::vector<Event>{Event::workingOffline, Event::accountGone}));
        EXPECT_FALSE(rig.cloud->document().exists) << "nothing is uploaded before the owner decides";

        // This time the first read gets through, so the load itself answers gone instead of an
        // event following later.
        device.reopen();
        EXPECT_EQ(device.startAndLoad(), LoadResult::gone);
        EXPECT_EQ(device.engine->data(), planner);
        EXPECT_TRUE(device.engine->hasUnsentChanges());
        EXPECT_FALSE(rig.cloud->document().exists);

        device.engine->restoreDeleted();
        rig.loop.runUntilIdle();
        const RemoteDocument& cloud = rig.cloud->document();
        // Setting up encryption made this key inside the engine, so the test takes it from the
        // store to open what was uploaded.
        const std::optional<SymmetricKey> key = device.store->loadDeviceKey();
        EXPECT_EQ(openedField(cloud, "notes", key), R"({"n":2})");
        // Comparing with the flag checks both passes: the plain one must have gained no key
        // record, the encrypted one must have kept its own.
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
