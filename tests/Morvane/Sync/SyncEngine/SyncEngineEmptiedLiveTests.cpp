// A cloud document that holds no planner data: a first device's planner goes up into it, while a
// device that synced the planner before says it was deleted or emptied, sends nothing until its
// student restores it, and then puts it back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace livetest;

// Every field of the document deleted, the document left in place.
FieldWrites everyFieldDeleted(const RemoteDocument& cloud) {
    // Named: g++ 12 wrongly warns of an uninitialised payload in a deletion made inline.
    const FieldWrite deletion = FieldWrite::deleteField();
    FieldWrites writes;
    for (const auto& [name, value] : cloud.fields) writes.emplace(name, deletion);
    return writes;
}

// The key record and every sealed field deleted: what is left holds no planner data.
FieldWrites sealedDeleted(const RemoteDocument& cloud) {
    FieldWrites writes{{"crypto", FieldWrite::deleteField()}};
    for (const auto& [name, value] : cloud.fields) {
        if (value.stringValue() && PlannerCrypto::isEncrypted(*value.stringValue()))
            writes.emplace(name, FieldWrite::deleteField());
    }
    return writes;
}

std::size_t goneEvents(const Phone& phone) {
    return std::size_t(std::count(phone.events.begin(), phone.events.end(), SyncEngine::Event::accountGone));
}

// Said (the event once, or the load's result) and nothing sent in a quiet half hour; the planner
// and its unsent edit kept.
void expectSaidAndStill(Account& account, Phone& phone, const Ids& held, std::size_t events = 1) {
    EXPECT_EQ(goneEvents(phone), events);
    EXPECT_EQ(phone.engine->status(), Status::error) << phone.state();
    EXPECT_TRUE(phone.says("deleted or emptied")) << phone.state();
    EXPECT_TRUE(phone.says("upload this device's copy again")) << phone.state();
    EXPECT_FALSE(phone.peer().ready());
    EXPECT_EQ(Account::held(phone), held);
    const std::size_t requests = phone.docs.log().size();
    account.loop.advance(30min);
    EXPECT_EQ(phone.docs.log().size(), requests) << "sent in a quiet half hour";
    EXPECT_EQ(phone.engine->status(), Status::error) << phone.state();
}

// The way back: the device's copy goes up again, sealed when it was, and a new device opens it.
void expectRestored(Account& account, Phone& phone, const Ids& want, const char* newDevice) {
    phone.engine->restoreDeleted();
    account.settle();
    EXPECT_TRUE(phone.quiet()) << phone.state();
    EXPECT_EQ(phone.engine->lastError(), std::nullopt);
    EXPECT_EQ(account.inCloud(), want);
    if (account.key) {
        EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());
    }
    Phone& other = account.device(newDevice);
    if (account.key) {
        ASSERT_EQ(other.open(), LoadResult::locked);
        runTask(account.loop, other.engine->unlock("first passphrase", false));
        account.settle();
    } else {
        ASSERT_EQ(other.open(), LoadResult::ok);
    }
    EXPECT_EQ(Account::held(other), want);
    EXPECT_TRUE(other.quiet()) << other.state();
}

// The document the account's first device finds already holds fields, none of them planner
// data: its planner goes up into it, beside what was there, and every request is answered.
TEST(SyncEngineEmptiedLive, AFirstDeviceUploadsIntoADocumentWithoutPlannerData) {
    // Named values, as above.
    const JSONValue subscriptions(R"([{"endpoint":"https://push.example.net/e1"}])");
    const JSONValue lines(JSONObject{{"assignments", "Zq8PbTn3kW1x.3"}});
    const JSONValue null;
    const struct {
        const char* name;
        std::string field;
        const JSONValue& value;
    } shapes[] = {
        {"push subscriptions alone", "pushSubscriptions", subscriptions},
        {"a line entry alone", std::string(SyncFields::kLinesField), lines},
        {"a null key record alone", "crypto", null},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "no-planner");
        account.patch({{shape.field, FieldWrite::value(shape.value)}});
        Phone& a = account.first();
        EXPECT_EQ(a.open(), LoadResult::ok);
        Account::add(a, "a1");
        account.settle();
        EXPECT_TRUE(a.quiet()) << a.state();
        EXPECT_EQ(account.inCloud(), Ids({"a1"}));
        if (shape.field == "pushSubscriptions") {
            EXPECT_TRUE(account.cloud().fields.at(shape.field) == shape.value);
        }
        EXPECT_TRUE(a.events.empty());

        Phone& b = account.device("B");
        ASSERT_EQ(b.open(), LoadResult::ok);
        EXPECT_EQ(Account::held(b), Ids({"a1"}));
        Account::add(b, "b1");
        account.settle();
        account.expectEverywhere({"a1", "b1"});
    }
}

// The planner a device synced is deleted or emptied in the cloud, while it runs or while it is
// closed, with an edit of the student's on its way: the device says so and what to do, keeps
// its planner and the edit, sends nothing meanwhile, and its restore puts every item back.
TEST(SyncEngineEmptiedLive, APlannerDeletedOrEmptiedIsSaidAndRestoredWhole) {
    using Damage = std::function<void(Account&)>;
    const Damage deleteDocument = [](Account& account) { runTask(account.loop, account.direct->deleteDocument()); };
    const Damage emptyDocument = [](Account& account) { account.patch(everyFieldDeleted(account.cloud())); };
    const Damage deleteSealed = [](Account& account) { account.patch(sealedDeleted(account.cloud())); };
    const struct {
        const char* name;
        Damage damage;
        bool encrypted;
        bool restart;
    } shapes[] = {
        {"every field deleted", emptyDocument, false, false},
        {"every field of an encrypted planner deleted", emptyDocument, true, false},
        {"the key record and every sealed field deleted", deleteSealed, true, false},
        {"the document deleted", deleteDocument, false, false},
        {"the encrypted document deleted, then a restart", deleteDocument, true, true},
        {"every field deleted, then a restart", emptyDocument, false, true},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "emptied");
        Phone& a = account.aHolding({"a1", "a2"});
        if (shape.encrypted) account.encrypt("first passphrase");
        shape.damage(account);
        Account::add(a, "a3");
        if (shape.restart) {
            EXPECT_EQ(a.open(), LoadResult::gone);
        } else {
            account.settle();
            runTask(loop, a.engine->poll());
        }
        expectSaidAndStill(account, a, {"a1", "a2", "a3"}, shape.restart ? 0 : 1);
        EXPECT_TRUE(a.engine->hasUnsentChanges());
        expectRestored(account, a, {"a1", "a2", "a3"}, "B");
    }
}

// After every field was deleted, a new device of the student's opens the empty planner and its
// edit goes up before the device that held the planner reads again: that one then merges with
// it as with any copy whose writer never saw its items, and loses none.
TEST(SyncEngineEmptiedLive, ANewDevicesEditOnAnEmptiedPlannerGoesUpAndLosesNothingHeldElsewhere) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Account account(loop, "emptied-new");
    Phone& a = account.aHolding({"a1", "a2"});
    account.patch(everyFieldDeleted(account.cloud()));
    Phone& b = account.device("B");
    ASSERT_EQ(b.open(), LoadResult::ok);
    Account::add(b, "b1");
    account.settle();
    EXPECT_TRUE(b.quiet()) << b.state();
    EXPECT_EQ(account.inCloud(), Ids({"b1"}));

    account.expectEverywhere({"a1", "a2", "b1"});
    EXPECT_EQ(goneEvents(a), 0u);
}

// A document that another writer empties and fills again, poll after poll: the device that
// synced it keeps every item, says so once, sends nothing (nothing readable above all) until its
// student restores it, and then nothing more in a quiet half hour.
TEST(SyncEngineEmptiedLive, ADocumentFlippingBetweenEmptyAndFullKeepsEveryItemAndSaysSoOnce) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    Account account(loop, "flipping");
    Phone& a = account.aHolding({"a1", "a2"});
    account.encrypt("first passphrase");
    const RemoteDocument full = account.cloud();
    FieldWrites refill;
    for (const auto& [name, value] : full.fields) refill.emplace(name, FieldWrite::value(value));
    const std::size_t from = a.docs.log().size();
    for (int flip = 0; flip < 3; ++flip) {
        account.patch(everyFieldDeleted(account.cloud()));
        runTask(loop, a.engine->poll());
        account.settle();
        account.patch(refill);
        runTask(loop, a.engine->poll());
        account.settle();
    }
    EXPECT_LE(seen(a.docs, from).size(), 2u) << "one read found it emptied";
    expectSaidAndStill(account, a, {"a1", "a2"});
    EXPECT_EQ(plainPlannerFields(account.fields()), std::vector<std::string>());

    expectRestored(account, a, {"a1", "a2"}, "B");
    const std::size_t restored = a.docs.log().size();
    loop.advance(30min);
    EXPECT_EQ(a.docs.log().size(), restored);
    EXPECT_EQ(goneEvents(a), 1u);
}

}  // namespace
}  // namespace morvane
