// A part of the planner deleted in the cloud while devices of the account edit it: no device
// removes an item it holds on the word of a writer that never saw that item, whatever order the
// devices restart in, while a deletion by a device that saw the item, or by a plain writer as the
// planner's site writes, is still taken everywhere.

#include <gtest/gtest.h>

#include <algorithm>

#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using namespace livetest;

// How the devices come back after the field was deleted: each polls as it runs, A restarts
// before its next poll, B restarts first, or both restart with their write's answer lost.
enum class Restarts { none, aFirst, bFirst, bothMidWrite };

constexpr Restarts kRestartOrders[] = {Restarts::none, Restarts::aFirst, Restarts::bFirst, Restarts::bothMidWrite};

const char* nameOf(Restarts order) {
    switch (order) {
        case Restarts::none:
            return "no restart";
        case Restarts::aFirst:
            return "A restarts first";
        case Restarts::bFirst:
            return "B restarts first";
        case Restarts::bothMidWrite:
            return "both restart mid-write";
    }
    return "";
}

// A holds a1 and a2; the field is deleted in the cloud; a new device B finds it empty and the
// student adds b1 there before A reads the cloud again. Nothing A holds is lost on either
// device, and afterwards deletions by a device that saw the item go everywhere.
TEST(SyncEngineSeenLive, AFreshDevicesFirstEditOfADeletedPartRemovesNothingOthersHold) {
    for (const Restarts order : kRestartOrders) {
        SCOPED_TRACE(nameOf(order));
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "fresh");
        Phone& a = account.aHolding({"a1", "a2"});

        account.deleteField();
        Phone& b = account.device("B");
        ASSERT_EQ(b.open(), LoadResult::ok);
        EXPECT_EQ(Account::held(b), Ids());
        Account::add(b, "b1");
        if (order == Restarts::bothMidWrite) {
            account.restartMidWrite(b);
        } else {
            account.settle();
        }
        ASSERT_EQ(account.inCloud(), Ids({"b1"}));

        if (order == Restarts::aFirst) Account::reopen(a);
        if (order == Restarts::bFirst) Account::reopen(b);
        if (order == Restarts::bothMidWrite) {
            runTask(loop, a.engine->poll());
            account.restartMidWrite(a);
        }
        if (order == Restarts::bFirst) Account::reopen(a);
        account.expectEverywhere({"a1", "a2", "b1"});

        // Both now hold every item: each one's deletion is taken by the other.
        Account::remove(a, "b1");
        Account::remove(b, "a1");
        account.settle();
        account.expectEverywhere({"a2"});
    }
}

// B adds b3 and uploads it, C reads it; the field is then deleted in the cloud, and A, which
// never saw b3, reads first and writes its own copy back. B and C keep b3 and it reaches A; a
// deletion A then makes of an item it saw still goes everywhere.
TEST(SyncEngineSeenLive, AStaleWriteBackOfADeletedPartRemovesNoNewerItem) {
    for (const Restarts order : kRestartOrders) {
        SCOPED_TRACE(nameOf(order));
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "stale");
        Phone& a = account.aHolding({"a1", "a2"});
        Phone& b = account.device("B");
        Phone& c = account.device("C");
        ASSERT_EQ(b.open(), LoadResult::ok);
        ASSERT_EQ(c.open(), LoadResult::ok);
        Account::add(b, "b3");
        account.settle();
        account.poll(c);
        ASSERT_EQ(Account::held(c), Ids({"a1", "a2", "b3"}));
        ASSERT_EQ(Account::held(a), Ids({"a1", "a2"}));

        account.deleteField();
        if (order == Restarts::aFirst) Account::reopen(a);
        if (order == Restarts::bothMidWrite) {
            runTask(loop, a.engine->poll());
            account.restartMidWrite(a);
        } else {
            account.poll(a);
        }
        ASSERT_EQ(account.inCloud(), Ids({"a1", "a2"}));
        if (order == Restarts::bFirst) {
            Account::reopen(b);
            Account::reopen(a);
        }
        if (order == Restarts::bothMidWrite) {
            runTask(loop, b.engine->poll());
            account.restartMidWrite(b);
        }
        account.expectEverywhere({"a1", "a2", "b3"});

        Account::remove(a, "a1");
        account.settle();
        account.expectEverywhere({"a2", "b3"});
    }
}

// A document as the planner's site and older devices leave it: a field written as plain JSON
// text with nothing beside it. A deletion there by such a writer, which saw the item, is taken
// by every device as it always was, over a document with or without the other writers' record.
TEST(SyncEngineSeenLive, APlainWritersDeletionIsTakenAsBefore) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Account account(loop, "plain");
    (void)account.aHolding({"a1", "a2", "a3"});
    Phone& b = account.device("B");
    ASSERT_EQ(b.open(), LoadResult::ok);
    ASSERT_EQ(Account::held(b), Ids({"a1", "a2", "a3"}));

    JSONValue::Array list = account.cloudList();
    list.erase(list.begin());
    account.writeAsSite(list);
    account.expectEverywhere({"a2", "a3"});

    // Every trace of the devices' own bookkeeping gone, as after the site wrote the whole document.
    FieldWrites plain;
    for (const auto& [name, value] : account.cloud().fields) {
        const bool key = std::find(PlannerData::keys.begin(), PlannerData::keys.end(), name) != PlannerData::keys.end();
        if (!key && name != "crypto") plain.emplace(name, FieldWrite::deleteField());
    }
    account.patch(plain);
    list = account.cloudList();
    list.erase(list.begin());
    account.writeAsSite(list);
    account.expectEverywhere({"a3"});
}

// An encrypted planner whose record of lines another writer forged, spoilt or replayed, with
// the assignments set back to an older sealed copy that lacks a3: the device keeps a3 and puts
// it back sealed, sends nothing plain, says why where it can tell, and then goes quiet.
TEST(SyncEngineSeenLive, AForgedSpoiltOrReplayedLineRecordKeepsEveryItem) {
    enum class Forgery { notAMap, notALine, replayedCount, earlierLine };
    const struct {
        Forgery forgery;
        const char* name;
        // Whether the device can tell: another device's new line looks like an earlier one.
        bool saysSo;
    } forgeries[] = {{Forgery::notAMap, "the record no map", true},
                     {Forgery::notALine, "an entry no line", true},
                     {Forgery::replayedCount, "the record as it stood before a3", true},
                     {Forgery::earlierLine, "an earlier line's entry", false}};
    for (const auto& [forgery, name, saysSo] : forgeries) {
        SCOPED_TRACE(name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "forged");
        Phone& a = account.aHolding({"a1", "a2"});
        account.encrypt("first passphrase");
        ASSERT_TRUE(a.quiet()) << a.state();
        const RemoteDocument older = account.cloud();
        if (forgery == Forgery::earlierLine) {
            // A new line for the assignments: the field lost and written back.
            account.deleteField();
            account.poll(a);
        }
        Account::add(a, "a3");
        account.settle();
        ASSERT_TRUE(a.quiet()) << a.state();

        JSONValue record = older.fields.at(std::string(SyncFields::kLinesField));
        if (forgery == Forgery::notAMap) record = JSONValue("syncLines");
        if (forgery == Forgery::notALine) record.mutableObject()->set("assignments", JSONValue("not a line"));
        account.patch({{"assignments", FieldWrite::value(older.fields.at("assignments"))},
                       {std::string(SyncFields::kLinesField), FieldWrite::value(record)}});
        const std::size_t from = a.docs.log().size();
        for (int poll = 0; poll < 6; ++poll) {
            runTask(loop, a.engine->poll());
            loop.advance(10s);
            if (poll == 0 && saysSo) {
                ASSERT_TRUE(a.engine->lastError());
                EXPECT_NE(std::string(a.engine->lastError()->what()).find("damaged or forged"), std::string::npos);
            }
        }
        // Six reads, and the one repair with the read before its commit.
        EXPECT_LE(seen(a.docs, from).size(), 8u);
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(Account::held(a), Ids({"a1", "a2", "a3"}));
        EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());
        EXPECT_EQ(account.inCloud(), Ids({"a1", "a2", "a3"}));
    }
}

}  // namespace
}  // namespace morvane
