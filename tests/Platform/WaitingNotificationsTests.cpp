/*
 * Checks the bounded queue that holds notification requests until they can be delivered: adding,
 * replacing by identifier, dropping the oldest at the limit, and emptying through take(). Two
 * small helpers build requests and flatten them to "identifier:title" text, so one comparison
 * covers the order, the identifiers and which title survived.
 */
#include "Platform/WaitingNotifications.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace talvor {
namespace {

Notifications::Request request(std::string identifier, std::string title) {
    Notifications::Request made;
    made.identifier = std::move(identifier);
    made.content.title = std::move(title);
    return made;
}

std::vector<std::string> identifiers(const std::vector<Notifications::Request>& requests) {
    std::vector<std::string> out;
    for (const Notifications::Request& request : requests)
        out.push_back(request.identifier + ":" + request.content.title);
    return out;
}

// With no server for a long while, only the newest wait; one that comes again takes its old
// place's turn at the end, as the newest.
TEST(WaitingNotifications, KeepsTheNewestAndOneOfEachIdentifier) {
    WaitingNotifications waiting(3);
    EXPECT_TRUE(waiting.add(request("a", "1")));
    EXPECT_TRUE(waiting.add(request("b", "2")));
    EXPECT_TRUE(waiting.add(request("a", "3")));
    EXPECT_TRUE(waiting.add(request("c", "4")));
    // False does not mean the new request was turned away: d is kept, and b, the oldest once a had
    // moved behind it, is dropped to stay at three.
    EXPECT_FALSE(waiting.add(request("d", "5")));
    EXPECT_EQ(identifiers(waiting.take()), (std::vector<std::string>{"a:3", "c:4", "d:5"}));
    EXPECT_EQ(waiting.size(), 0u);

    WaitingNotifications flood;
    std::size_t refused = 0;
    for (int i = 0; i < 2000; ++i) refused += flood.add(request("n" + std::to_string(i), "t")) ? 0 : 1;
    EXPECT_EQ(refused, 2000 - WaitingNotifications::kLimit);
    const auto kept = flood.take();
    ASSERT_EQ(kept.size(), WaitingNotifications::kLimit);
    // All 2000 identifiers differ, so the survivors run from n(2000 - kLimit) to n1999.
    EXPECT_EQ(kept.front().identifier, "n" + std::to_string(2000 - WaitingNotifications::kLimit));
    EXPECT_EQ(kept.back().identifier, "n1999");
}

}  // namespace
}  // namespace talvor
