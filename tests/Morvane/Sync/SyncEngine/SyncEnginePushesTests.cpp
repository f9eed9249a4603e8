// Session reminders uploaded in plain fields beside the planner: when, how often, and when not.

#include <chrono>

#include <gtest/gtest.h>

#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;

// Checks when the engine uploads the list of study session reminders, which title it carries and
// when nothing may go out. The fixture loads a planned planner into one device on a virtual clock;
// a test then edits it, advances the loop and counts the patches the in-memory cloud recorded.
// Edits reach the cloud after a wait, which a direct call to syncSessionPushes() skips. The
// cloud's log is cleared last in the setup, because later counts and times include whatever it
// still holds.
class Pushes : public ::testing::Test, protected EngineRig {
protected:
    Pushes() {
        cloud->setFields(plainFields(kPlanned));
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        device.engine->setLog([this](const std::string& line) { log.push_back(line); });
        // Test bodies start at 5000 ms, the base of the upload time asserted below. No list has
        // gone up by then, or the first touch() would find it unchanged and send nothing.
        loop.advance(5s);
        cloud->clearLog();
    }
    void touch() {
        // The counter gives each note a new text, so the edit really changes the planner while the
        // reminder list stays the same.
        const std::string note = R"({"n":")" + std::to_string(++edits) + R"("})";
        device.edit([&](PlannerData& data) { data.set("notes", json(note)); });
    }
    std::string pushedTitle() const {
        const JSONValue list = json(openedField(cloud->document(), "sessionPushes"));
        // The title stays compact JSON, so expected values carry their own quotes. No key is
        // passed, even for an encrypted planner, since the list is uploaded plain.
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
    // The touches fall at 5000, 5400 and 5800 ms and each restarts the 1500 ms wait, so the single
    // patch goes out at 7300.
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
    // The count includes the failed attempt.
    EXPECT_EQ(cloud->count(Op::patch), 2u) << "the signature was not stored";

    device.edit(
        [](PlannerData& data) { *data.mutableValue("settings")->mutableMember("notifications") = JSONValue(false); });
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 3u);
    // This refers into the cloud's own call log, so it is read before the next touch() can add to
    // that log.
    const auto& writes = cloud->calls().back().writes;
    EXPECT_TRUE(writes.at("sessionPushAt").isDelete());
    EXPECT_TRUE(writes.at("sessionPushes").isDelete());
    touch();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 3u);
}

TEST_F(Pushes, NothingIsSentWhenStoppedSuspendedOrLocked) {
    touch();
    // One second is short of the 1500 ms wait, so stop() meets an upload that is scheduled but not
    // yet sent.
    loop.advance(1s);
    device.engine->stop();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "stopped during the wait";
    device.engine->resume();
    loop.advance(5s);
    EXPECT_EQ(cloud->count(Op::patch), 0u) << "resume does not schedule the upload";
    device.engine->suspend();
    // The direct call leaves no wait to explain the zero, and the list is still unsent, so an
    // unchanged signature cannot explain it either.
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

}  // namespace
}  // namespace morvane
