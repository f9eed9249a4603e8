// When flushes run: the half-second debounce, coalesced requests, the retry back-off, conflict
// retries, and edits that land while a commit is in flight.

#include <gtest/gtest.h>

#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"

namespace morvane {
namespace {

using namespace testsupport;

// Appends one class record. The template fixes the member order, id before name, and the tests
// that compare whole JSON texts depend on it. The results of mutableValue and mutableArray are
// used unchecked, so "classes" must already hold an array.
void addClass(PlannerData& data, std::string_view id, std::string_view name) {
    JSONValue record = json(R"({"id":"","name":""})");
    *record.mutableMember("id") = JSONValue(id);
    *record.mutableMember("name") = JSONValue(name);
    data.mutableValue("classes")->mutableArray()->push_back(std::move(record));
}

// The loop and cloud come from the EngineRig base, so they are built before the device that uses
// them and destroyed after it.
class FlushTiming : public ::testing::Test, protected EngineRig {
protected:
    // Leaves each test a synced engine, an existing document and an empty call log. The load is
    // checked with EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    FlushTiming() {
        EXPECT_EQ(device.startAndLoad(), SyncEngine::LoadResult::empty);
        device.peer().requestFlush();  // the first flush creates the document
        loop.runUntilIdle();
        cloud->clearLog();
    }
    // Loop time in milliseconds, the same scale as the times the cloud records for its calls.
    std::int64_t now() const { return loop.now().count(); }
    Device device{loop, cloud};
};

// The edits fall at 0, 200 and 400 ms, and each one restarts the half-second wait. Nothing may be
// sent at 899 ms, and both calls must carry the time 900.
TEST_F(FlushTiming, ThreeEditsTwoHundredMsApartSendOneGetAndOneCommitHalfASecondAfterTheLast) {
    const std::int64_t start = now();
    for (int i = 0; i < 3; ++i) {
        device.edit([&](PlannerData& data) { addClass(data, "c" + std::to_string(i), "Class"); });
        EXPECT_EQ(device.engine->status(), Status::syncing);
        // No advance follows the last edit, so the waits below are measured from that edit.
        if (i < 2) loop.advance(200ms);
    }
    loop.advance(499ms);
    EXPECT_TRUE(cloud->calls().empty());
    loop.advance(1ms);
    EXPECT_EQ(cloud->times(Op::get), std::vector<std::int64_t>{start + 900});
    EXPECT_EQ(cloud->times(Op::commit), std::vector<std::int64_t>{start + 900});
    // The edited key, and the record of lineages its write counts up.
    FieldWrites writes = cloud->lastWrites(Op::commit);
    EXPECT_EQ(writes.erase(std::string(SyncFields::kLineagesField)), 1u);
    EXPECT_EQ(writes.size(), 1u) << "only the edited key";
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_FALSE(device.engine->hasUnsentChanges());
    EXPECT_EQ(device.engine->lastSynced(), std::optional<double>(kEngineStart + double(start + 900)));
    // A long idle stretch shows that the successful flush left no timer behind that would send
    // again.
    loop.advance(60s);
    EXPECT_EQ(cloud->count(Op::get) + cloud->count(Op::commit), 2u);
}

TEST_F(FlushTiming, OfflineFailuresBackOffFromFiveSecondsToTwoMinutesAndASuccessResetsIt) {
    // Eight failures cover the first attempt and the seven retries whose gaps are measured below.
    for (int i = 0; i < 8; ++i) cloud->failNext(Op::get, kOffline);
    device.edit([](PlannerData& data) { addClass(data, "c1", "Biology"); });
    loop.advance(500ms);
    ASSERT_EQ(cloud->count(Op::get), 1u);
    EXPECT_EQ(device.engine->status(), Status::offline);
    EXPECT_EQ(device.engine->lastError(), std::optional(kOffline));

    std::vector<std::int64_t> gaps;
    // Steps the clock until another get is logged. The gap is taken between the logged call times,
    // so the one-second step does not blur it. If no retry comes within 200 seconds, the loop ends
    // and the gap is recorded as 0.
    for (int i = 0; i < 7; ++i) {
        const std::size_t sent = cloud->count(Op::get);
        const std::int64_t before = cloud->times(Op::get).back();
        while (cloud->count(Op::get) == sent && now() - before < 200000) loop.advance(1000ms);
        gaps.push_back(cloud->times(Op::get).back() - before);
    }
    // The delay doubles from 5 seconds. After 80 seconds doubling would give 160, but the cap
    // holds it at 120.
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{5000, 10000, 20000, 40000, 80000, 120000, 120000}));
    // The eighth attempt succeeds.
    loop.advance(121s);
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_EQ(device.engine->lastError(), std::nullopt);
    EXPECT_EQ(device.peer().retryDelay(), 0);

    cloud->failNext(Op::get, kOffline);
    device.edit([](PlannerData& data) { addClass(data, "c2", "History"); });
    loop.advance(500ms);
    const std::int64_t failedAt = cloud->times(Op::get).back();
    // Long enough for a first retry at 5 seconds but not for one at the capped delay, which would
    // leave the difference at 0.
    loop.advance(10s);
    EXPECT_EQ(cloud->times(Op::get).back() - failedAt, 5000) << "back to the first delay";
}

TEST_F(FlushTiming, ConflictsAreRetriedUpToFiveCommitsInOneFlush) {
    // With four conflicts the fifth commit lands. With five, every allowed commit is used up, so
    // the flush ends in an error and leaves the rest to the retry timer.
    const struct {
        int conflicts;
        Status status;
        std::size_t commits;
        bool retryScheduled;
    } cases[] = {{4, Status::synced, 5, false}, {5, Status::error, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conflicts);
        cloud->clearLog();
        for (int i = 0; i < c.conflicts; ++i) cloud->failNext(Op::commit, kConflict);
        // Both cases run on the same device, so the id is built from the conflict count: k4, then
        // k5.
        device.edit([&](PlannerData& data) { addClass(data, "k" + std::to_string(c.conflicts), "Class"); });
        loop.advance(500ms);
        EXPECT_EQ(cloud->count(Op::commit), c.commits);
        // As many gets as commits: each new try reads the document again before it commits.
        EXPECT_EQ(cloud->count(Op::get), c.commits);
        EXPECT_EQ(device.engine->status(), c.status);
        if (c.retryScheduled) {
            EXPECT_EQ(device.engine->lastError(), std::optional(kConflict));
            const std::int64_t failedAt = now();
            loop.advance(5s);
            EXPECT_EQ(cloud->times(Op::get).back(), failedAt + 5000);
            EXPECT_EQ(device.engine->status(), Status::synced);
        }
    }
}

TEST_F(FlushTiming, RequestsWhileAFlushWaitsOnTheChainAddNothingAndOneMidFlushAddsExactlyOne) {
    // A held call is already counted in the log but gets no answer until released, which keeps the
    // first flush running while more requests arrive.
    cloud->hold(Op::get);
    device.peer().requestFlush();
    device.peer().requestFlush();
    loop.runUntilIdle();
    EXPECT_EQ(cloud->count(Op::get), 1u) << "two requests before the chain reached the first";
    device.peer().requestFlush();
    device.peer().requestFlush();
    device.peer().requestFlush();
    cloud->release(Op::get);
    loop.runUntilIdle();
    EXPECT_EQ(cloud->count(Op::get), 2u) << "requests while a flush runs queue exactly one more";
}

TEST_F(FlushTiming, AnEditWhileTheCommitIsHeldIsMergedOntoTheCommittedValueAndSentBySecondFlush) {
    cloud->hold(Op::commit);
    device.edit([](PlannerData& data) { addClass(data, "c1", "Biology"); });
    loop.advance(500ms);
    ASSERT_EQ(cloud->count(Op::commit), 1u);
    device.edit([](PlannerData& data) { addClass(data, "c2", "History"); });
    cloud->release(Op::commit);
    // Both calls come before the loop runs again. Otherwise the second flush could finish in the
    // same run and the state between the two commits could not be checked.
    cloud->hold(Op::commit);  // the second flush's commit waits, to look in between
    loop.runUntilIdle();
    // The commit carries the data as it stood when it was sent, so the later edit is on the device
    // but not yet in the cloud.
    EXPECT_EQ(openedField(cloud->document(), "classes"), R"([{"id":"c1","name":"Biology"}])");
    EXPECT_TRUE(device.engine->hasUnsentChanges());
    EXPECT_EQ(device.engine->status(), Status::syncing);
    EXPECT_EQ(compact(*device.engine->data()["classes"]),
              R"([{"id":"c1","name":"Biology"},{"id":"c2","name":"History"}])");

    EXPECT_EQ(cloud->count(Op::commit), 2u) << "the rebase asked for the next flush at once";
    cloud->release(Op::commit);
    loop.runUntilIdle();
    EXPECT_EQ(openedField(cloud->document(), "classes"),
              R"([{"id":"c1","name":"Biology"},{"id":"c2","name":"History"}])");
    EXPECT_FALSE(device.engine->hasUnsentChanges());
    EXPECT_EQ(device.engine->status(), Status::synced);
}

// A copy fetched by a poll or a catch-up while a commit was on its way is older than what
// that commit left: applied after it, it would take back the sync base and the committed
// record, and a later edit would bring the record back from the cloud.
TEST_F(FlushTiming, ACopyFetchedWhileACommitWasOnItsWayIsNotAppliedAfterIt) {
    // Both passes share one device, so each adds a class with its own id.
    for (const bool catchUp : {false, true}) {
        SCOPED_TRACE(catchUp ? "catch-up" : "poll");
        const std::string id = catchUp ? "c2" : "c1";
        cloud->hold(Op::commit);
        device.edit([&](PlannerData& data) { addClass(data, id, "Biology"); });
        loop.advance(500ms);
        ASSERT_EQ(cloud->count(Op::commit), 1u);
        // The commit is still held here, so the fetched copy lacks the class just added.
        runTask(loop, catchUp ? device.engine->catchUp(true) : device.engine->poll());
        cloud->release(Op::commit);
        loop.runUntilIdle();
        const std::string committed = openedField(cloud->document(), "classes");
        EXPECT_EQ(compact(*device.engine->data()["classes"]), committed);
        // The base must be the text that landed, since later merges compare against it.
        EXPECT_EQ(device.peer().bases().at("classes").raw, committed);

        // Editing another key forces a full flush, which would expose a base that had slipped
        // back.
        device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":1})")); });
        loop.advance(1s);
        EXPECT_EQ(openedField(cloud->document(), "classes"), committed);
        EXPECT_FALSE(device.engine->hasUnsentChanges());
        // The next pass again expects exactly one commit in the log.
        cloud->clearLog();
    }
}

TEST_F(FlushTiming, EditsOnADestroyedEngineSendNothing) {
    device.edit([](PlannerData& data) { addClass(data, "c1", "Biology"); });
    // The engine goes while the half-second wait is still running, so the pending flush must not
    // run on a destroyed object.
    device.engine.reset();
    loop.advance(10s);
    EXPECT_TRUE(cloud->calls().empty());
}

TEST_F(FlushTiming, MutateIfChangedAndAThrowingMutateSaveNothing) {
    device.engine->mutateIfChanged([](PlannerData&) { return false; });
    EXPECT_THROW(device.engine->mutate([](PlannerData& data) -> int {
        // The change is made before the throw and is not rolled back, which is why one class is
        // found in memory below although nothing is sent or marked unsent.
        addClass(data, "c9", "Kept in memory");
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    loop.advance(10s);
    EXPECT_TRUE(cloud->calls().empty());
    EXPECT_EQ(device.engine->status(), Status::synced);
    EXPECT_FALSE(device.engine->hasUnsentChanges());
    EXPECT_EQ(device.engine->data().classes().size(), 1u);
    // The callback's own result is passed through to the caller.
    EXPECT_EQ(device.engine->mutate([](PlannerData&) { return 7; }), 7);
}

}  // namespace
}  // namespace morvane
