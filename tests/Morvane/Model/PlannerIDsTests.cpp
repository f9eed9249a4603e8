#include "Morvane/Model/PlannerIDs.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

constexpr std::size_t kTail = 5;

// Times and the prefix JavaScript gives them, from tools/planner_ids_oracle.js.
TEST(PlannerIDs, PrefixIsTheTruncatedTimeInBase36AsJavaScriptWritesIt) {
    std::istringstream lines(testsupport::readFile(testsupport::fixture("model/id_prefixes.txt")));
    std::string time, prefix;
    int cases = 0;
    while (lines >> time >> prefix) {
        SCOPED_TRACE(time);
        const std::string id = PlannerIDs::uid(std::strtod(time.c_str(), nullptr));
        ASSERT_EQ(id.size(), prefix.size() + kTail);
        EXPECT_EQ(id.substr(0, prefix.size()), prefix);
        ++cases;
    }
    EXPECT_GT(cases, 400);
}

TEST(PlannerIDs, TimesOutsideTheIntegerRangeGiveTheirNumberText) {
    EXPECT_EQ(PlannerIDs::uid(std::numeric_limits<double>::quiet_NaN()).substr(0, 3), "NaN");
    EXPECT_EQ(PlannerIDs::uid(-std::numeric_limits<double>::infinity()).size(), 9u + kTail);
    EXPECT_EQ(PlannerIDs::uid(1e21).substr(0, 5), "1e+21");
    EXPECT_EQ(PlannerIDs::uid(0x1p63).size(), 19u + kTail);
}

TEST(PlannerIDs, RandomTextHasTheCountAndOnlyAlphabetCharacters) {
    EXPECT_EQ(PlannerIDs::randomBase36(0), "");
    const std::string long_ = PlannerIDs::randomBase36(1000);
    EXPECT_EQ(long_.size(), 1000u);
    EXPECT_EQ(long_.find_first_not_of(PlannerIDs::kAlphabet), std::string::npos);
}

// 100,000 identifiers: at each of the 5 random positions every character must come up
// about equally often. A chi-square above 100 (35 degrees of freedom) happens by chance
// less than once in 10 million runs; taking a byte modulo 36, which favours "0" to "3" by
// one seventh, scores about 200 at each position and about 1,000 over all five together.
TEST(PlannerIDs, RandomCharactersAreUniformAtEveryPosition) {
    constexpr int kDraws = 100'000;
    std::array<std::array<int, 36>, kTail> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const std::string id = PlannerIDs::uid(1700000000000);
        const std::string tail = id.substr(id.size() - kTail);
        for (std::size_t position = 0; position < kTail; ++position) {
            const auto digit = PlannerIDs::kAlphabet.find(tail[position]);
            ASSERT_NE(digit, std::string_view::npos) << id;
            ++counts[position][digit];
        }
    }
    const auto chiSquare = [](const std::array<int, 36>& observed, double draws) {
        const double expected = draws / 36;
        double sum = 0;
        for (int count : observed) sum += (count - expected) * (count - expected) / expected;
        return sum;
    };
    std::array<int, 36> pooled{};
    for (std::size_t position = 0; position < kTail; ++position) {
        EXPECT_LT(chiSquare(counts[position], kDraws), 100) << "position " << position;
        for (std::size_t digit = 0; digit < 36; ++digit) pooled[digit] += counts[position][digit];
    }
    EXPECT_LT(chiSquare(pooled, kDraws * double(kTail)), 100);
}

// With 36^5 tails, 1,000,000 draws in one millisecond are expected to repeat an earlier id
// about 8,224 times (standard deviation about 91): more means the random tails are not
// independent and uniform, fewer means they are not random.
TEST(PlannerIDs, RepeatsWithinOneMillisecondMatchTheBirthdayExpectation) {
    constexpr int kDraws = 1'000'000;
    std::unordered_set<std::string> seen;
    seen.reserve(kDraws);
    int repeats = 0;
    for (int i = 0; i < kDraws; ++i) {
        if (!seen.insert(PlannerIDs::uid(1700000000000)).second) ++repeats;
    }
    EXPECT_GT(repeats, 8224 - 600);
    EXPECT_LT(repeats, 8224 + 600);
}

// Random characters are drawn ahead in bulk; a forked child must not repeat what its
// parent draws next.
TEST(PlannerIDs, AForkedChildDrawsOtherCharactersThanItsParent) {
    (void)PlannerIDs::randomBase36(1);  // the parent's pool now holds words drawn ahead
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string drawn = PlannerIDs::randomBase36(32);
        const bool written = ::write(channel[1], drawn.data(), drawn.size()) == ssize_t(drawn.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    const std::string parent = PlannerIDs::randomBase36(32);
    std::string fromChild(32, '\0');
    const ssize_t received = ::read(channel[0], fromChild.data(), fromChild.size());
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(received, 32);
    EXPECT_NE(parent, fromChild);
}

}  // namespace
}  // namespace morvane
