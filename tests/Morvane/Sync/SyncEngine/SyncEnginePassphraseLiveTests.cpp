// A passphrase change made on one device and undone by another's write-back: the device that
// made it is told at its next read, and once the student makes it again the new passphrase
// opens the planner on a new device.

#include <gtest/gtest.h>

#include <algorithm>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "tests/Morvane/Sync/SyncEngine/SyncAccount.h"

namespace morvane {
namespace {

using namespace livetest;

// B changes the passphrase; every sealed field is then deleted before A reads again, so that A,
// which cannot tell B's record from a forged one, writes its planner back with its own, older
// record. B reads that record at its next poll, or at a restart.
TEST(SyncEnginePassphraseLive, APassphraseChangeUndoneByAnotherDevicesWriteBackIsSaidAndCanBeMadeAgain) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "read at a restart" : "read at a poll");
        MainLoop loop(MainLoop::Clock::virtualTime);
        Account account(loop, "undone");
        Phone& a = account.aHolding({"a1", "a2"});
        account.encrypt("first passphrase");
        Phone& b = account.device("B");
        ASSERT_EQ(b.open(), LoadResult::locked);
        runTask(loop, b.engine->unlock("first passphrase", false));
        account.settle();
        ASSERT_TRUE(b.quiet()) << b.state();

        runTask(loop, b.engine->changePassphrase("second passphrase"));
        account.settle();
        ASSERT_TRUE(b.quiet()) << b.state();
        const JSONValue changed = account.cloud().fields.at("crypto");
        ASSERT_FALSE(changed == account.record);

        FieldWrites sealed;
        for (const auto& [name, field] : account.cloud().fields) {
            if (field.stringValue() && PlannerCrypto::isEncrypted(*field.stringValue()))
                sealed.emplace(name, FieldWrite::deleteField());
        }
        account.patch(sealed);
        account.poll(a);
        ASSERT_TRUE(account.cloud().fields.at("crypto") == account.record) << "A wrote its record back";
        EXPECT_EQ(account.inCloud(), Ids({"a1", "a2"}));

        if (restart) {
            EXPECT_EQ(b.open(), LoadResult::ok);
        } else {
            runTask(loop, b.engine->poll());
        }
        account.settle();
        EXPECT_EQ(std::count(b.events.begin(), b.events.end(), SyncEngine::Event::passphraseChangedElsewhere), 1);
        EXPECT_TRUE(b.says("passphrase change was undone")) << b.state();
        EXPECT_TRUE(b.says("again")) << b.state();
        EXPECT_FALSE(b.says("Use the new one")) << b.state();
        // Said once: a later read raises nothing more.
        account.poll(b);
        EXPECT_EQ(std::count(b.events.begin(), b.events.end(), SyncEngine::Event::passphraseChangedElsewhere), 1);
        EXPECT_EQ(Account::held(b), Ids({"a1", "a2"}));

        runTask(loop, b.engine->changePassphrase("second passphrase"));
        account.settle();
        EXPECT_TRUE(b.quiet()) << b.state();
        EXPECT_EQ(b.engine->lastError(), std::nullopt);
        Phone& c = account.device("C");
        ASSERT_EQ(c.open(), LoadResult::locked);
        runTask(loop, c.engine->unlock("second passphrase", false));
        account.settle();
        EXPECT_EQ(Account::held(c), Ids({"a1", "a2"}));
        EXPECT_TRUE(c.quiet()) << c.state();
    }
}

}  // namespace
}  // namespace morvane
