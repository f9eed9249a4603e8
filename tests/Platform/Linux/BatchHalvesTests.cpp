#include "Platform/Linux/BatchHalves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"

namespace talvor {
namespace {

// A store whose calls write all their items, or none when it refuses one of them (as the
// calendar factory does for a modification of an item another client removed).
struct RefusingStore {
    std::set<std::size_t> refused;
    std::vector<std::size_t> written;  // in the order written
    int calls = 0;

    morvane::Task<std::optional<std::string>> write(std::size_t begin, std::size_t end) {
        ++calls;
        std::optional<std::string> failure;
        for (std::size_t at = begin; at < end; ++at)
            if (refused.contains(at)) failure = "Object not found";
        if (!failure)
            for (std::size_t at = begin; at < end; ++at) written.push_back(at);
        co_return failure;
    }
};

// A refused item costs calls in proportion to the depth of the halving, not to the size of the
// batch; every other item is written once, in order, and every refused one is told.
TEST(BatchHalves, AFailedCallIsMadeAgainByHalvesOnlyWhereAHalfFails) {
    const struct Case {
        std::size_t count;
        std::set<std::size_t> refused;
    } cases[] = {
        {5000, {}},
        {5000, {0}},
        {5000, {4999}},
        {5000, {17, 2500, 4999}},
        {5000, {1000, 1001, 1002, 1003}},
        {25000, {3, 777, 9000, 12345, 24000}},
        {1, {0}},
        {2, {1}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.refused.size() << " refused");
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        RefusingStore store{c.refused, {}, 0};
        const auto call = [&](std::size_t begin, std::size_t end) { return store.write(begin, end); };
        const auto alone = [&](std::size_t at) { return store.write(at, at + 1); };
        const auto failures = testsupport::runTask(loop, writeByHalves(0, c.count, call, alone));

        ASSERT_EQ(failures.size(), c.count);
        for (std::size_t at = 0; at < c.count; ++at)
            EXPECT_EQ(failures[at],
                      c.refused.contains(at) ? std::optional<std::string>("Object not found") : std::nullopt)
                << at;
        std::vector<std::size_t> expected;
        for (std::size_t at = 0; at < c.count; ++at)
            if (!c.refused.contains(at)) expected.push_back(at);
        EXPECT_EQ(store.written, expected);
        // Each level of halving makes two calls for each failed range, of which there are at
        // most as many as refused items; and never more than two calls an item.
        const std::size_t levels = c.count > 1 ? std::bit_width(c.count - 1) : 0;
        const std::size_t bound = std::min<std::size_t>(1 + 2 * c.refused.size() * levels + c.refused.size(),
                                                        std::max<std::size_t>(2 * c.count, 1));
        EXPECT_LE(std::size_t(store.calls), bound);
    }
}

// A store as the calendar factory is: a replacement of an item it does not hold fails the whole
// call, as does a new item it holds already, or one it refuses whatever the call.
struct HoldingStore {
    std::set<std::size_t> held, refused;
    bool tells = true;
    int calls = 0, reads = 0;
    std::vector<std::string> written;

    morvane::Task<std::optional<std::string>> write(WriteKind kind, std::vector<std::size_t> items) {
        ++calls;
        std::optional<std::string> failure;
        for (const std::size_t at : items)
            if (refused.contains(at) || held.contains(at) != (kind == WriteKind::modify)) failure = "Object not found";
        if (!failure)
            for (const std::size_t at : items) {
                held.insert(at);
                written.push_back((kind == WriteKind::modify ? "modify " : "create ") + std::to_string(at));
            }
        co_return failure;
    }
    morvane::Task<std::optional<std::vector<bool>>> holds(std::vector<std::size_t> items) {
        ++reads;
        std::optional<std::vector<bool>> out;
        if (tells) {
            out.emplace();
            for (const std::size_t at : items) out->push_back(held.contains(at));
        }
        co_return out;
    }
};

// Items another client removed, spread through the call, cost one read and two calls more, not
// a call each: those still held are replaced, the others made again, each once.
TEST(BatchHalves, AFailedCallIsSortedByWhatTheStoreHoldsAndSentAgainInTwoCalls) {
    const struct Case {
        const char* name;
        WriteKind kind;
        std::size_t count, every;  // every `every`-th item is not where the call expects it
        std::set<std::size_t> refused;
        bool tells;
        int calls, reads;  // at most
    } cases[] = {
        {"nothing removed", WriteKind::modify, 5000, 0, {}, true, 1, 0},
        {"600 removed, spread", WriteKind::modify, 5000, 8, {}, true, 3, 1},
        {"all removed", WriteKind::modify, 100, 1, {}, true, 2, 1},
        {"new ones already there", WriteKind::create, 5000, 7, {}, true, 3, 1},
        {"one refused whatever the call", WriteKind::modify, 5000, 8, {2501}, true, 3 + 2 * 13 + 1, 1},
        {"a store that cannot tell", WriteKind::modify, 64, 32, {}, false, 1 + 2 * 2 * 6, 1},
        {"none", WriteKind::modify, 0, 0, {}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        HoldingStore store{{}, c.refused, c.tells, 0, 0, {}};
        for (std::size_t at = 0; at < c.count; ++at) {
            const bool unexpected = c.every && at % c.every == c.every - 1;
            if (unexpected == (c.kind == WriteKind::create)) store.held.insert(at);
        }
        const auto call = [&](WriteKind kind, std::vector<std::size_t> items) {
            return store.write(kind, std::move(items));
        };
        const auto held = [&](std::vector<std::size_t> items) { return store.holds(std::move(items)); };
        const auto alone = [&](WriteKind, std::size_t at) {
            // As the store's own does: the item made or replaced by what the store holds.
            return store.write(store.held.contains(at) ? WriteKind::modify : WriteKind::create, {at});
        };
        const auto failures = testsupport::runTask(loop, writeSorted(c.count, c.kind, call, held, alone));

        ASSERT_EQ(failures.size(), c.count);
        std::size_t written = 0;
        for (std::size_t at = 0; at < c.count; ++at) {
            EXPECT_EQ(failures[at].has_value(), c.refused.contains(at)) << at;
            EXPECT_TRUE(c.refused.contains(at) || store.held.contains(at)) << at;
            written += failures[at] ? 0 : 1;
        }
        EXPECT_EQ(store.written.size(), written);
        EXPECT_LE(store.calls, c.calls);
        EXPECT_LE(store.reads, c.reads);
    }
}

// Removals of items another client removed first, spread: one read, one call of those still
// there, the others told gone; by halves where the call of those fails again.
TEST(BatchHalves, AFailedRemovalRemovesWhatIsStillThereInOneCall) {
    const struct Case {
        const char* name;
        std::size_t count, every;  // every `every`-th item is gone already
        std::set<std::size_t> refused;
        bool tells;
        int calls;  // at most
    } cases[] = {
        {"nothing gone", 5000, 0, {}, true, 1},
        {"600 gone, spread", 5000, 8, {}, true, 2},
        {"all gone", 100, 1, {}, true, 1},
        {"one refused", 5000, 8, {2501}, true, 2 + 2 * 13 + 1},
        {"a store that cannot tell", 64, 32, {}, false, 1 + 2 * 2 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
        HoldingStore store{{}, c.refused, c.tells, 0, 0, {}};
        for (std::size_t at = 0; at < c.count; ++at)
            if (!c.every || at % c.every != c.every - 1) store.held.insert(at);
        const std::set<std::size_t> there = store.held;
        const auto call = [&](std::vector<std::size_t> items) -> morvane::Task<std::optional<std::string>> {
            ++store.calls;
            std::optional<std::string> failure;
            for (const std::size_t at : items)
                if (!store.held.contains(at) || store.refused.contains(at)) failure = "Object not found";
            if (!failure)
                for (const std::size_t at : items) store.held.erase(at);
            co_return failure;
        };
        const auto held = [&](std::vector<std::size_t> items) { return store.holds(std::move(items)); };
        const auto alone = [&](std::size_t at) { return call({at}); };
        const auto failures = testsupport::runTask(loop, removeSorted(c.count, call, held, alone, "gone"));

        ASSERT_EQ(failures.size(), c.count);
        for (std::size_t at = 0; at < c.count; ++at) {
            const bool removed = there.contains(at) && !c.refused.contains(at);
            EXPECT_EQ(failures.at(at).has_value(), !removed) << at;
            EXPECT_EQ(store.held.contains(at), c.refused.contains(at)) << at;
        }
        EXPECT_LE(store.calls, c.calls);
        EXPECT_LE(store.reads, 1);
    }
}

}  // namespace
}  // namespace talvor
