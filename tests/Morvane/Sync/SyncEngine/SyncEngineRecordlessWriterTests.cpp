// Copies written over this device's by writers that keep no record of what they merged from (the
// site, an older device) and by the service itself, without the planner key: such a copy deletes
// only the assignments and classes its own document shows deleted.

#include <gtest/gtest.h>

#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/EngineRig.h"
#include "tests/support/fixtures/JSONPrinting.h"

namespace morvane {
namespace {

using namespace testsupport;
using Fields = std::unordered_map<std::string, JSONValue>;

constexpr const char* kTwo = R"([{"id":"a1"},{"id":"a2"}])";
constexpr const char* kThree = R"([{"id":"a1"},{"id":"a2"},{"id":"a3"}])";

// A device whose own commit put `list` in the cloud, each part on a lineage of its own.
struct Wrote : EngineRig {
    Wrote(bool encrypted, const char* list) : encrypted(encrypted) {
        Fields fields{{"notes", field(R"({"n":1})")}};
        if (encrypted) {
            fields.emplace("crypto", sealing().record.json());
            device.store->saveDeviceKey(sealing().masterKey);
        }
        cloud->setFields(std::move(fields));
        EXPECT_EQ(device.startAndLoad(), LoadResult::ok);
        write(list);
    }
    void write(const char* list) {
        device.edit([&](PlannerData& data) { data.set("assignments", json(list)); });
        loop.advance(1s);
        EXPECT_EQ(cloudField("assignments"), list);
        EXPECT_TRUE(entry("assignments")) << "the commit names its lineage";
        cloud->clearLog();
    }
    JSONValue field(std::string_view text) const { return encrypted ? sealed(text) : JSONValue(std::string(text)); }
    std::string cloudField(const std::string& name) const {
        return openedField(cloud->document(), name,
                           encrypted ? std::optional<SymmetricKey>(sealing().masterKey) : std::nullopt);
    }
    std::optional<std::string> entry(std::string_view key) const {
        return SyncFields::lineages(cloud->document().fields).of(key);
    }
    void setEntry(const std::string& key, const std::string& lineage) {
        JSONObject record = *cloud->document().fields.at(std::string(SyncFields::kLineagesField)).objectValue();
        record.set(key, JSONValue(lineage));
        cloud->setField(std::string(SyncFields::kLineagesField), JSONValue(std::move(record)));
    }
    std::string local(std::string_view key) const {
        const auto value = device.engine->data()[key];
        return value ? compact(*value) : "<none>";
    }
    void pollAndSettle() {
        runTask(loop, device.engine->poll());
        loop.advance(2s);
    }
    std::string lastError() const { return device.engine->lastError() ? device.engine->lastError()->what() : "none"; }

    bool encrypted;
    Device device{loop, cloud};
};

// The site writes over the device's copy and leaves the record as it stands, or the record is
// gone with the field the site wrote over: what the site never saw stays, and goes back up.
TEST(SyncEngineRecordlessWriter, ASiteCopyKeepsWhatItNeverShowsDeleted) {
    const struct {
        const char* name;
        const char* before;  // the device's own last write
        bool dropField, dropRecord;
        const char* site;      // the site's assignments
        const char* trash;     // the site's trash, when it writes one
        const char* expected;  // on the device and in the cloud
    } cases[] = {
        {"the field deleted, the record kept", kTwo, true, false, R"([{"id":"s1"}])", nullptr,
         R"([{"id":"a1"},{"id":"a2"},{"id":"s1"}])"},
        {"the field and the record deleted", kTwo, true, true, R"([{"id":"s1"}])", nullptr,
         R"([{"id":"a1"},{"id":"a2"},{"id":"s1"}])"},
        {"a stale site copy", R"([{"id":"a1"},{"id":"a2"},{"id":"b3"}])", false, false,
         R"([{"id":"a1"},{"id":"a2"},{"id":"s4"}])", nullptr, R"([{"id":"a1"},{"id":"a2"},{"id":"b3"},{"id":"s4"}])"},
        {"a deletion into the trash, as the planner deletes", kTwo, false, false, R"([{"id":"a1"}])",
         R"([{"id":"t1","at":"2026-03-04T12:00:00.000Z","kind":"assignments","assignments":[{"id":"a2"}],"reminders":[]}])",
         R"([{"id":"a1"}])"},
        {"a trash entry naming it in the wrong shape", kTwo, false, false, R"([{"id":"a1"}])",
         R"([{"id":"t1","kind":"assignments","assignments":["a2"]},{"id":"a2"}])", kTwo},
    };
    for (const bool encrypted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(encrypted ? "encrypted, " : "plain, ") + c.name);
            Wrote t(encrypted, c.before);
            if (c.dropField) t.cloud->setField("assignments", std::nullopt);
            if (c.dropRecord) t.cloud->setField(std::string(SyncFields::kLineagesField), std::nullopt);
            t.cloud->setField("assignments", t.field(c.site));
            if (c.trash) t.cloud->setField("trash", t.field(c.trash));
            t.pollAndSettle();
            EXPECT_EQ(t.local("assignments"), c.expected);
            EXPECT_EQ(t.cloudField("assignments"), c.expected);
            EXPECT_FALSE(t.device.engine->hasUnsentChanges());
            if (encrypted) {
                EXPECT_TRUE(PlannerCrypto::isEncrypted(*t.cloud->document().fields.at("assignments").stringValue()));
            }
            EXPECT_EQ(t.lastError(), "none");
            // Settled: a quiet poll sends nothing.
            t.cloud->clearLog();
            t.pollAndSettle();
            EXPECT_EQ(t.cloud->count(Op::commit), 0u);
        }
    }
}

// Without the key the service can replay an older sealed copy under the record as it stands, or
// forge the record beside it; a3 stays on the device and in the cloud, and a forgery is said.
TEST(SyncEngineRecordlessWriter, TheServiceNeverRemovesAnEncryptedPlannersItems) {
    const auto forged = [](const std::string& current, const std::string& oldText, const std::string& newText) {
        const std::string tag = current.substr(0, 12);
        const std::string raisedCount = *SyncFields::continued(current);
        const SymmetricKey guess = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 9));
        return std::vector<std::pair<const char*, std::string>>{
            {"under the record as it stands", current},
            {"at a higher count with the current check", raisedCount + current.substr(current.find('!'))},
            {"at a higher count, checked under a guessed key",
             SyncFields::entry("assignments", raisedCount, oldText, &guess)},
            {"at a higher count, without a MAC", SyncFields::entry("assignments", raisedCount, oldText, nullptr)},
            {"split off from the device's exact copy",
             SyncFields::entry("assignments", SyncFields::begun(current, std::string_view(newText)), oldText, nullptr)},
            {"as an older device writes it", raisedCount},
        };
    };
    for (std::size_t shape = 0; shape < 6; ++shape) {
        Wrote t(true, kTwo);
        const std::string oldText = *t.cloud->document().fields.at("assignments").stringValue();
        t.write(kThree);
        const std::string newText = *t.cloud->document().fields.at("assignments").stringValue();
        const auto [name, lineage] = forged(*t.entry("assignments"), oldText, newText)[shape];
        SCOPED_TRACE(name);
        t.cloud->setField("assignments", JSONValue(oldText));
        t.setEntry("assignments", lineage);
        t.pollAndSettle();
        EXPECT_EQ(t.local("assignments"), kThree);
        EXPECT_EQ(t.cloudField("assignments"), kThree);
        EXPECT_TRUE(PlannerCrypto::isEncrypted(*t.cloud->document().fields.at("assignments").stringValue()));
        EXPECT_LE(t.cloud->count(Op::commit), 1u);
        t.cloud->clearLog();
        t.pollAndSettle();
        EXPECT_EQ(t.cloud->count(Op::commit), 0u);
    }
}

// Written over while the program was closed: the start keeps what the copy does not show
// deleted and writes it back, as the poll does.
TEST(SyncEngineRecordlessWriter, ACopyWrittenWhileClosedKeepsItsItemsAtTheStart) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        Wrote t(encrypted, kThree);
        t.device.reopen();
        t.cloud->setField("assignments", t.field(R"([{"id":"a1"},{"id":"s1"}])"));
        t.cloud->setField("trash", t.field(R"([{"id":"t1","kind":"assignments","assignments":[{"id":"a3"}]}])"));
        ASSERT_EQ(t.device.startAndLoad(), LoadResult::ok);
        t.loop.advance(2s);
        EXPECT_EQ(t.local("assignments"), R"([{"id":"a1"},{"id":"a2"},{"id":"s1"}])");
        EXPECT_EQ(t.cloudField("assignments"), R"([{"id":"a1"},{"id":"a2"},{"id":"s1"}])");
        EXPECT_FALSE(t.device.engine->hasUnsentChanges());
    }
}

// A document whose record is gone before this device's last commit: that commit leaves every base
// on no lineage, and a plain writer's copy then merges as before the record, deletions and all.
TEST(SyncEngineRecordlessWriter, DocumentsWithoutARecordMergeAsBefore) {
    Wrote t(false, kTwo);
    t.cloud->setField(std::string(SyncFields::kLineagesField), std::nullopt);
    t.device.edit([](PlannerData& data) { data.set("notes", json(R"({"n":2})")); });
    t.loop.advance(1s);
    EXPECT_FALSE(t.entry("notes"));
    t.cloud->setField("assignments", JSONValue(std::string(R"([{"id":"a1","title":"edited"}])")));
    t.pollAndSettle();
    EXPECT_EQ(t.local("assignments"), R"([{"id":"a1","title":"edited"}])");
    EXPECT_EQ(t.cloud->count(Op::commit), 1u) << "the notes' commit alone";
}

}  // namespace
}  // namespace morvane
