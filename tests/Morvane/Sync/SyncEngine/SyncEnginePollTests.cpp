// The owner's fetches (poll, catch-up), pausing, and two devices that edit offline.

#include <functional>

#include <gtest/gtest.h>

#include "Morvane/Logic/FocusLog.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

// Fixture with one device that has already loaded one class from the cloud. The EngineRig base is
// built before the device member, so the loop and cloud that the device is given already exist,
// and the constructor body fills the cloud before the device loads.
class Polling : public ::testing::Test, protected EngineRig {
protected:
    Polling() {
        cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        // The load makes cloud calls of its own. Dropping them lets a test expect exact counts,
        // such as one get after one poll.
        cloud->clearLog();
    }
    void poll() { runTask(loop, device.engine->poll()); }
    void catchUp(bool force) { runTask(loop, device.engine->catchUp(force)); }
    // An edit saved but not yet sent (the debounce has not run).
    void editUnsent() {
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
    }
    double contextNow() const { return device.engine->context().now(); }
    Device device{loop, cloud};
};

// Each row builds a fresh rig, brings it to a starting state with its own setup step, and then
// measures exactly one poll. The rows cover recovery with and without unsent edits, and failures
// of the measured poll itself.
TEST(SyncEnginePoll, Outcomes) {
    struct Rig : EngineRig {
        Device device{loop, cloud};
        void poll() { runTask(loop, device.engine->poll()); }
    };
    const struct {
        const char* name;
        std::function<void(Rig&)> before;
        // Thrown by the get of the measured poll; null lets that poll succeed. An exception_ptr
        // lets a row throw something other than a CloudError: the runtime_error "bad answer" is
        // expected to surface as a server error with code 0 and the same text.
        std::exception_ptr failure;
        Status status;
        std::optional<CloudError> lastError;
        // True expects the last sync time to equal the clock at the poll; false expects it to be
        // unchanged from just before the poll.
        bool lastSyncedNow;
        std::size_t gets;
    } rows[] = {
        {"synced, nothing pending", [](Rig&) {}, nullptr, Status::synced, std::nullopt, true, 1},
        {"offline, pending: syncing, and a flush",
         [](Rig& t) {
             // The edit stays pending because the setup poll fails offline. The measured poll then
             // succeeds and starts a flush, which stops at the held commit, so the status is still
             // syncing, the last sync time has not moved, and the gets number two.
             t.device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
             t.cloud->failNext(Op::get, kOffline);
             t.poll();
             t.cloud->hold(Op::commit);  // to see the state while the flush is under way
         },
         nullptr, Status::syncing, std::nullopt, false, 2},
        {"offline, nothing pending: synced",
         [](Rig& t) {
             t.cloud->failNext(Op::get, kOffline);
             t.poll();
         },
         nullptr, Status::synced, std::nullopt, true, 1},
        {"error, nothing pending: synced",
         [](Rig& t) {
             t.cloud->failNext(Op::get, CloudError::server(503, "busy"));
             t.poll();
         },
         nullptr, Status::synced, std::nullopt, true, 1},
        {"fails offline", [](Rig&) {}, std::make_exception_ptr(kOffline), Status::offline, kOffline, false, 1},
        {"fails with a failure that is not the cloud's", [](Rig&) {},
         std::make_exception_ptr(std::runtime_error("bad answer")), Status::error, CloudError::server(0, "bad answer"),
         false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rig t;
        t.cloud->setFields({{"classes", JSONValue(R"([{"id":"c1"}])")}});
        ASSERT_EQ(t.device.startAndLoad(), LoadResult::ok);
        // Moves the clock away from the time of the load. Without this step the old sync time and
        // the current time could be equal, and the lastSyncedNow check would prove nothing.
        t.loop.advance(1s);
        row.before(t);
        // Cleared after the setup step, so a failing poll made there is not counted. That is why
        // the recovery rows with nothing pending expect one get, not two.
        t.cloud->clearLog();
        const auto syncedBefore = t.device.engine->lastSynced();
        if (row.failure) t.cloud->failNext(Op::get, row.failure);
        t.poll();
        EXPECT_EQ(t.device.engine->status(), row.status);
        EXPECT_EQ(t.device.engine->lastError(), row.lastError);
        EXPECT_EQ(t.device.engine->lastSynced(),
                  row.lastSyncedNow ? std::optional(t.device.engine->context().now()) : syncedBefore);
        EXPECT_EQ(t.cloud->count(Op::get), row.gets);
        EXPECT_TRUE(t.device.events.empty());
    }
}

TEST_F(Polling, PollAndCatchUpSendNothingWhenLockedNotReadyOrSuspended) {
    device.engine->suspend();
    poll();
    catchUp(true);
    EXPECT_TRUE(cloud->calls().empty());
    // The get counted after this comes from resume alone, because the suspended poll and forced
    // catch-up left the log empty.
    device.engine->resume();
    loop.runUntilIdle();
    EXPECT_EQ(cloud->count(Op::get), 1u) << "resume asks for a flush at once";

    // Locks the engine by handing it a crypto record and a sealed field directly, without going
    // through the cloud. The log is cleared afterwards to drop the get made by resume.
    RemoteDocument sealedDoc;
    sealedDoc.exists = true;
    sealedDoc.fields = {{"crypto", json(R"({"v":1})")}, {"classes", JSONValue("ENC1:AAAA:BBBB")}};
    EXPECT_FALSE(device.peer().handleCrypto(sealedDoc));
    ASSERT_TRUE(device.engine->isLocked());
    cloud->clearLog();
    poll();
    catchUp(true);
    EXPECT_TRUE(cloud->calls().empty()) << "locked";
}

TEST(SyncEnginePoll, NothingIsSentBeforeTheEngineIsReady) {
    EngineRig rig;
    Device fresh(rig.loop, rig.cloud);
    // Started but not loaded, unlike startAndLoad elsewhere, so the engine is not ready and even a
    // forced catch-up must stay silent.
    fresh.engine->start();
    runTask(rig.loop, fresh.engine->poll());
    runTask(rig.loop, fresh.engine->catchUp(true));
    EXPECT_TRUE(rig.cloud->calls().empty());
}

TEST_F(Polling, AnAnswerArrivingAfterAStopChangesNothing) {
    // Failing first leaves an offline status and an error in place. A late successful answer that
    // was wrongly applied would then show up as a changed status, error or sync time.
    cloud->failNext(Op::get, kOffline);
    poll();
    ASSERT_EQ(device.engine->status(), Status::offline);
    const auto syncedBefore = device.engine->lastSynced();
    cloud->hold(Op::get);
    // Spawned so that the test can go on while the get is held. Running the loop until idle brings
    // the poll to that get before the stop, and the clock then moves on so that a wrongly written
    // sync time would differ from the old one.
    auto polling = spawn(device.engine->poll());
    loop.runUntilIdle();
    device.engine->stop();
    loop.advance(1s);
    cloud->release(Op::get);
    loop.runUntilIdle();
    EXPECT_TRUE(polling.isDone());
    EXPECT_EQ(device.engine->status(), Status::offline);
    EXPECT_EQ(device.engine->lastError(), std::optional(kOffline));
    EXPECT_EQ(device.engine->lastSynced(), syncedBefore);
}

TEST_F(Polling, AMissingDocumentEndsTheAccountThroughPollButNotThroughCatchUp) {
    cloud->removeDocument();
    // The catch-up has to come first, since the poll ends the account. It must leave the engine
    // ready and raise no event.
    catchUp(true);
    EXPECT_TRUE(device.events.empty());
    EXPECT_TRUE(device.peer().ready());
    poll();
    EXPECT_EQ(device.events, std::vector<Event>{Event::accountGone});
}

TEST_F(Polling, CatchUpIsThrottledToOnceInThreeSecondsUnlessForced) {
    catchUp(false);
    EXPECT_EQ(cloud->count(Op::get), 1u);
    // The throttle runs from the first catch-up at 0 ms: at 2999 ms the call is dropped, and at
    // 3000 ms it goes through, so the boundary itself is allowed.
    loop.advance(2999ms);
    catchUp(false);
    EXPECT_EQ(cloud->count(Op::get), 1u);
    loop.advance(1ms);
    catchUp(false);
    EXPECT_EQ(cloud->count(Op::get), 2u) << "exactly 3000 ms later proceeds";
    catchUp(true);
    EXPECT_EQ(cloud->count(Op::get), 3u);
    loop.advance(2999ms);
    catchUp(false);
    EXPECT_EQ(cloud->count(Op::get), 3u) << "the forced one moved the throttle";
}

TEST_F(Polling, CatchUpFlushesFirstAndShowsOnlyALostNetwork) {
    // The forced catch-up commits the edit without the loop being advanced past the debounce.
    editUnsent();
    catchUp(true);
    EXPECT_EQ(cloud->count(Op::commit), 1u);
    EXPECT_FALSE(device.engine->hasUnsentChanges());

    const struct {
        const char* name;
        CloudError error;
        Status status;
    } cases[] = {
        {"unauthenticated", kUnauthenticated, Status::synced},
        {"offline", kOffline, Status::offline},
    };
    // The cases share one device, so the unauthenticated one runs first, while the status is still
    // synced. A lost network changes the status but, unlike in a failed poll, leaves lastError
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud->failNext(Op::get, c.error);
        catchUp(true);
        EXPECT_EQ(device.engine->status(), c.status);
        EXPECT_EQ(device.engine->lastError(), std::nullopt);
    }
}

TEST_F(Polling, CatchUpAppliesWhatOtherDevicesChanged) {
    // Writing straight to the cloud plays the part of another device's change.
    cloud->setField("classes", JSONValue(R"([{"id":"c1"},{"id":"c2"}])"));
    catchUp(true);
    EXPECT_EQ(compact(*device.engine->data()["classes"]), R"([{"id":"c1"},{"id":"c2"}])");
    EXPECT_EQ(device.engine->status(), Status::synced);
}

// Two devices edit offline, each its own records, and log focus minutes on the same day; back
// online in either order, both and the cloud end with every edit and every minute.
TEST(SyncEngineTwoDevices, OfflineEditsOnBothDevicesConverge) {
    const struct {
        const char* name;
        bool aFirst;
        // Milliseconds added to the start of B's clock; three hours behind is -10,800,000.
        double bClockOffset;
    } cases[] = {
        {"A online first", true, 0},
        {"B online first", false, 0},
        {"B's clock three hours behind", true, -3 * 3600 * 1000.0},
    };
    const std::string base = R"({
        "classes": [{"id":"c1","name":"Biology"},{"id":"c2","name":"History"}],
        "assignments": [{"id":"a1","title":"Lab","classId":"c1"},{"id":"a2","title":"Essay","classId":"c2"}],
        "focus": {"days":{"2026-03-04":{"m":20,"c":{"c1":20}}},"streak":{"count":0,"lastDate":""}}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        {
            std::unordered_map<std::string, JSONValue> fields;
            const JSONValue document = json(base);
            // Each top-level member becomes one cloud field holding its compact JSON text as a
            // string, not a nested value.
            for (const auto& [key, value] : *document.objectValue()) fields[key] = JSONValue(compact(value));
            rig.cloud->setFields(std::move(fields));
        }
        Device a(rig.loop, rig.cloud, "u1");
        Device b(rig.loop, rig.cloud, "u1", kEngineStart + c.bClockOffset);
        ASSERT_EQ(a.startAndLoad(), LoadResult::ok);
        ASSERT_EQ(b.startAndLoad(), LoadResult::ok);

        // Both devices have loaded by now, so their offline edits start from the same base.
        rig.cloud->setOffline(true);
        // A changes the first element of each list and B the second. Both lists are whole cloud
        // fields, so keeping both edits takes a merge record by record; letting the later field
        // win would lose one side.
        a.edit([&](PlannerData& data) {
            (*data.mutableValue("assignments")->mutableElement(0)->mutableMember("title")) = JSONValue("Lab report");
            (*data.mutableValue("classes")->mutableElement(0)->mutableMember("name")) = JSONValue("Biology II");
            PlannerLogic::logFocusMinutes(25, "c1", "2026-03-04", data, a.engine->context());
        });
        b.edit([&](PlannerData& data) {
            (*data.mutableValue("assignments")->mutableElement(1)->mutableMember("title")) = JSONValue("Essay draft");
            (*data.mutableValue("classes")->mutableElement(1)->mutableMember("name")) = JSONValue("World History");
            // The day is passed in explicitly, so B's clock offset cannot move its minutes to
            // another date.
            PlannerLogic::logFocusMinutes(15, "c2", "2026-03-04", data, b.engine->context());
        });
        // Long enough for the debounced flushes to run and fail, which is what turns both devices
        // offline.
        rig.loop.advance(2s);
        ASSERT_EQ(a.engine->status(), Status::offline);
        ASSERT_EQ(b.engine->status(), Status::offline);

        rig.cloud->setOffline(false);
        Device& first = c.aFirst ? a : b;
        Device& second = c.aFirst ? b : a;
        // Three polls are needed: the first device sends its edits, the second takes them in and
        // sends its own, and the first polls again to receive those. The pauses give each flush
        // time to finish.
        runTask(rig.loop, first.engine->poll());
        rig.loop.advance(1s);
        runTask(rig.loop, second.engine->poll());
        rig.loop.advance(1s);
        runTask(rig.loop, first.engine->poll());
        rig.loop.advance(1s);

        for (Device* device : {&a, &b}) {
            EXPECT_EQ(device->engine->status(), Status::synced);
            EXPECT_FALSE(device->engine->hasUnsentChanges());
        }
        EXPECT_EQ(a.engine->data(), b.engine->data());
        const PlannerData& data = a.engine->data();
        EXPECT_EQ(compact(*data["classes"]), R"([{"id":"c1","name":"Biology II"},{"id":"c2","name":"World History"}])");
        EXPECT_EQ(
            compact(*data["assignments"]),
            R"([{"id":"a1","title":"Lab report","classId":"c1"},{"id":"a2","title":"Essay draft","classId":"c2"}])");
        // The minutes add up over the shared base: 20 + 25 + 15 = 60 in total, with c1 at 20 + 25
        // = 45 and c2 at 15. Keeping just one device's day would give 45 or 35.
        EXPECT_EQ(compact(*(*(*data["focus"])["days"])["2026-03-04"]), R"({"m":60,"c":{"c1":45,"c2":15}})");
        // Having shown that the devices agree, this checks that the cloud holds the same result,
        // compared as parsed JSON and not as text.
        for (const char* key : {"classes", "assignments", "focus"}) {
            EXPECT_EQ(json(openedField(rig.cloud->document(), key)), *data[key]) << key;
        }
    }
}

}  // namespace
}  // namespace morvane
