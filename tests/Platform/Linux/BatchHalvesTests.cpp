#include "Platform/Linux/BatchHalves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/RunTask.h"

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

}  // namespace
}  // namespace talvor
