// Writers that keep no record of what they merged from, against three devices on the emulators:
// the planner's site writing over a part deleted in the cloud or from a stale copy, and the
// service replaying an older sealed copy or forging the record. No item is lost, while a deletion
// the site makes as the planner deletes, into the trash, still goes everywhere.

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using namespace livetest;

// A holds a1 and a2 (sealed or not); B and C open the account and hold them too.
Phone& threeDevices(Account& account, bool encrypted) {
    Phone& a = account.aHolding({"a1", "a2"});
    if (encrypted) account.encrypt("first passphrase");
    for (const char* name : {"B", "C"}) {
        Phone& phone = account.device(name);
        EXPECT_EQ(phone.open(), encrypted ? LoadResult::locked : LoadResult::ok) << phone.state();
        if (encrypted) runTask(account.loop, phone.engine->unlock("first passphrase", false));
        account.settle();
    }
    account.expectEverywhere({"a1", "a2"});
    return a;
}

TEST(SyncEngineRecordlessWriterLive, TheSitesCopyRemovesOnlyWhatItPutInTheTrash) {
    for (const bool encrypted : {false, true}) {
        for (const bool recordDeleted : {false, true}) {
            SCOPED_TRACE(std::string(encrypted ? "encrypted" : "plain") +
                         (recordDeleted ? ", the record deleted" : ", the record kept"));
            MainLoop loop(MainLoop::Clock::virtualTime);
            Account account(loop, "site");
            (void)threeDevices(account, encrypted);

            // The field is deleted, then the site, which saw it empty, writes its one item.
            account.deleteField();
            if (recordDeleted) account.patch({{std::string(SyncFields::kLinesField), FieldWrite::deleteField()}});
            account.writeAsSite("assignments", JSONValue(JSONValue::Array{JSONValue(JSONObject{{"id", "s1"}})}));
            account.expectEverywhere({"a1", "a2", "s1"});
            if (encrypted) {
                EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());
            }

            // A deletion the site makes as the planner deletes goes everywhere.
            account.deleteAsSite("a1");
            account.expectEverywhere({"a2", "s1"});
        }
    }
}

TEST(SyncEngineRecordlessWriterLive, AStaleSiteCopyKeepsWhatANewerDeviceAdded) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Account account(loop, "stale");
    (void)threeDevices(account, false);
    Account::add(account.device("B"), "b3");
    account.settle();
    ASSERT_EQ(account.inCloud(), Ids({"a1", "a2", "b3"}));
    JSONValue::Array stale = account.cloudList();
    stale.pop_back();
    stale.emplace_back(JSONObject{{"id", "s4"}});
    account.writeAsSite("assignments", JSONValue(std::move(stale)));
    account.expectEverywhere({"a1", "a2", "b3", "s4"});
}

// Without the key the service writes the sealed copy from before a3 back, under the record as it
// stands or beside a record forged in five ways: a3 stays on every device and in the cloud.
TEST(SyncEngineRecordlessWriterLive, TheServiceCannotRemoveAnEncryptedPlannersItems) {
    const char* shapes[] = {"under the record as it stands",          "the device's entry at a higher count",
                            "a higher count under a guessed key",     "a higher count without a MAC",
                            "split off from the device's exact copy", "as an older device writes it"};
    for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
        SCOPED_TRACE(shapes[shape]);
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "replayed");
        Phone& a = threeDevices(account, true);
        const RemoteDocument older = account.cloud();
        Account::add(a, "a3");
        account.settle();
        account.expectEverywhere({"a1", "a2", "a3"});

        const RemoteDocument now = account.cloud();
        const std::string current = *SyncFields::lines(now.fields).of("assignments");
        const std::string oldText = *older.fields.at("assignments").stringValue();
        const std::string newText = *now.fields.at("assignments").stringValue();
        const std::string raised = *SyncFields::continued(current);
        const SymmetricKey guess = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 9));
        const std::string entries[] = {
            current,
            raised + current.substr(current.find('!')),
            SyncFields::entry("assignments", raised, oldText, &guess),
            SyncFields::entry("assignments", raised, oldText, nullptr),
            SyncFields::entry("assignments", SyncFields::begun(current, std::string_view(newText)), oldText, nullptr),
            raised,
        };
        JSONObject record = *now.fields.at(std::string(SyncFields::kLinesField)).objectValue();
        record.set("assignments", JSONValue(entries[shape]));
        const std::size_t from = a.docs.log().size();
        account.patch({{"assignments", FieldWrite::value(JSONValue(oldText))},
                       {std::string(SyncFields::kLinesField), FieldWrite::value(JSONValue(std::move(record)))}});
        account.expectEverywhere({"a1", "a2", "a3"});
        EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());
        // Three rounds of reads and at most one repair with its read.
        EXPECT_LE(seen(a.docs, from).size(), 6u);
    }
}

// Forged or garbled entries, and the site's deletions that show no trash entry of the planner's
// shape: every item stays everywhere, nothing goes up plain, the requests stop with the polls,
// and only a forgery is said, until the record is written again.
TEST(SyncEngineRecordlessWriterLive, BadRecordsAndTrashesKeepEveryItem) {
    enum class Bad { macFlipped, notALine, trashWrongShape, trashNoArray };
    const struct {
        Bad bad;
        const char* name;
        bool said;
    } cases[] = {{Bad::macFlipped, "an entry's MAC changed", true},
                 {Bad::notALine, "an entry that is no line", true},
                 {Bad::trashWrongShape, "a trash entry naming a1 by its id alone", false},
                 {Bad::trashNoArray, "a trash that is no list", false}};
    for (const auto& [bad, name, said] : cases) {
        SCOPED_TRACE(name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "bad");
        Phone& a = threeDevices(account, true);
        const std::size_t from = a.docs.log().size();
        if (bad == Bad::macFlipped || bad == Bad::notALine) {
            const RemoteDocument now = account.cloud();
            std::string entry = *SyncFields::lines(now.fields).of("assignments");
            entry.back() = entry.back() == 'A' ? 'B' : 'A';
            JSONObject record = *now.fields.at(std::string(SyncFields::kLinesField)).objectValue();
            record.set("assignments", JSONValue(bad == Bad::macFlipped ? entry : "not a line"));
            account.patch({{std::string(SyncFields::kLinesField), FieldWrite::value(JSONValue(std::move(record)))}});
            account.writeAsSite("assignments", JSONValue(JSONValue::Array{account.cloudList().back()}));
        } else {
            const JSONValue trash = JSONParser::parse(
                bad == Bad::trashWrongShape ? R"([{"id":"t1","kind":"assignments","assignments":["a1"]},{"id":"a1"}])"
                                            : R"({"kind":"assignments","assignments":[{"id":"a1"}]})");
            account.writeAsSite("trash", trash);
            account.writeAsSite("assignments", JSONValue(JSONValue::Array{account.cloudList().back()}));
        }
        runTask(loop, a.engine->poll());
        EXPECT_EQ(a.says("damaged or forged"), said) << a.state();
        account.settle();
        account.expectEverywhere({"a1", "a2"});
        EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());
        for (const char* device : {"A", "B", "C"}) EXPECT_FALSE(account.device(device).engine->lastError()) << device;
        // Four rounds of reads and one repair with its read; then nothing in a quiet half hour.
        EXPECT_LE(seen(a.docs, from).size(), 6u);
        const std::size_t quiet = a.docs.log().size();
        loop.advance(30min);
        EXPECT_EQ(a.docs.log().size(), quiet);
    }
}

}  // namespace
}  // namespace morvane
