/*
 * Checks jsStableSorted for the order it returns and, on small inputs, for the exact sequence of
 * comparator calls. Literal cases fix those sequences, and further tests use constant,
 * inconsistent and throwing comparators. The last two tests rebuild numbered inputs through the
 * sortcases helpers, sort them, and compare with what node produced, either recorded or live. The
 * sort returns a new vector, so inputs can be reused after each call.
 */
#include "Morvane/JSON/JSStableSort.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/Morvane/JSON/SortCases.h"

using morvane::jsStableSorted;

namespace {

using Calls = sortcases::NumberCalls;

// Wraps the sort in a generic lambda so that the helper can hand it a comparator that logs its
// calls. The sorted vector is stored only if the caller passes a place for it.
Calls numericCalls(const std::vector<double>& input, std::vector<double>* sorted = nullptr) {
    return sortcases::numericCalls([](const auto& array, auto cmp) { return jsStableSorted(array, cmp); }, input,
                                   sorted);
}

}  // namespace

TEST(JSStableSort, CallSequencesOfKnownInputs) {
    struct Case {
        const char* what;
        std::vector<double> input;
        Calls calls;
        std::vector<double> result;
    };
    // A call pair lists the element from the right-hand run first. For 5 1 4 2 3, the calls (1,5)
    // and (2,4) sort the pairs, (2,1), (2,5) and (4,5) merge them into 1 2 4 5, and the leftover 3
    // is then merged by comparing it with 1, 2 and 4.
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"one element", {7}, {}, {7}},
        {"two in order", {1, 2}, {{2, 1}}, {1, 2}},
        {"two reversed", {2, 1}, {{1, 2}}, {1, 2}},
        {"sorted three", {1, 2, 3}, {{2, 1}, {3, 1}, {3, 2}}, {1, 2, 3}},
        {"five", {5, 1, 4, 2, 3}, {{1, 5}, {2, 4}, {2, 1}, {2, 5}, {4, 5}, {3, 1}, {3, 2}, {3, 4}}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> sorted;
        EXPECT_EQ(numericCalls(c.input, &sorted), c.calls);
        EXPECT_EQ(sorted, c.result);
    }
}

// Merging runs of 1, 2 and 4 costs four calls per round in either direction, because one run is
// used up before the other is touched: 3 * 4 = 12. A sort that detected presorted runs would need
// only 7.
TEST(JSStableSort, EightElementsCostTwelveCallsEitherWay) {
    const std::vector<double> ascending = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> descending(ascending.rbegin(), ascending.rend());
    std::vector<double> sorted;
    EXPECT_EQ(numericCalls(ascending, &sorted).size(), 12u);
    EXPECT_EQ(sorted, ascending);
    EXPECT_EQ(numericCalls(descending, &sorted).size(), 12u);
    EXPECT_EQ(sorted, ascending);
}

TEST(JSStableSort, ConstantComparators) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (int n : {0, 1, 2, 3, 7, 64, 333}) {
        SCOPED_TRACE(n);
        std::vector<int> input(n);
        for (int i = 0; i < n; ++i) input[i] = i;
        const std::vector<int> reversed(input.rbegin(), input.rend());
        // Only a negative answer moves a later element ahead of an earlier one; zero, NaN and
        // positive answers leave the input order alone.
        for (double answer : {0.0, -0.0, kNaN, 2.0, kInfinity}) {
            EXPECT_EQ(jsStableSorted(input, [=](int, int) { return answer; }), input) << answer;
        }
        // Always negative means the right-hand run goes first in each merge, which reverses the
        // whole input.
        for (double answer : {-1.0, -kInfinity}) {
            EXPECT_EQ(jsStableSorted(input, [=](int, int) { return answer; }), reversed) << answer;
        }
    }
}

TEST(JSStableSort, EqualElementsKeepTheirOrder) {
    std::vector<std::pair<int, int>> input;
    sortcases::Xorshift32 rng(777);
    // Only five different keys among 1000 elements, so ties are frequent. The second member
    // records the starting position, which the comparator ignores, so a swapped tie shows up in
    // the comparison. The fixed seed repeats the same input on each run.
    for (int i = 0; i < 1000; ++i) input.emplace_back(static_cast<int>(rng() % 5), i);
    auto expected = input;
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first < y.first; });
    EXPECT_EQ(jsStableSorted(input, [](const auto& x, const auto& y) { return double(x.first - y.first); }), expected);
}

// x before y before z before x: the sorts part ways here.
TEST(JSStableSort, CyclicComparator) {
    std::vector<std::pair<char, char>> calls;
    const auto sorted = jsStableSorted(std::vector<char>{'x', 'y', 'z'}, [&](char a, char b) {
        calls.emplace_back(a, b);
        if (a == b) return 0.0;
        const bool forward = (a == 'x' && b == 'y') || (a == 'y' && b == 'z') || (a == 'z' && b == 'x');
        return forward ? -1.0 : 1.0;
    });
    // The call (y,x) answers 1 and keeps x y; then (z,x) answers -1 and puts z in front. That
    // empties the right-hand run, so z is not compared with y and the contradiction goes
    // unnoticed.
    EXPECT_EQ(sorted, (std::vector<char>{'z', 'x', 'y'}));
    EXPECT_EQ(calls, (std::vector<std::pair<char, char>>{{'y', 'x'}, {'z', 'x'}}));
}

TEST(JSStableSort, ThrowingComparatorLeavesInputAlone) {
    std::vector<std::string> input;
    // 7919 shares no factor with 300, so the products modulo 300 give each number from 0 to 299
    // once, in scattered order. Had the sort moved strings out of its input, the comparison with
    // the copy would show it.
    for (int i = 0; i < 300; ++i) input.push_back(std::to_string((i * 7919) % 300) + " some longer text");
    const auto before = input;
    // Throws on the first, the 151st and the 1501st call, so the sort is interrupted at the start,
    // early on and deep into merging. The last limit works only while sorting 300 elements takes
    // more than 1500 calls.
    for (int limit : {0, 150, 1500}) {
        int calls = 0;
        EXPECT_THROW((void)jsStableSorted(input,
                                          [&](const std::string& a, const std::string& b) {
                                              if (calls++ == limit) throw std::runtime_error("stop");
                                              return double(a.compare(b));
                                          }),
                     std::runtime_error);
        EXPECT_EQ(input, before);
    }
}

namespace {

// A lambda with an auto comparator can be passed as an argument, which a function template cannot
// without fixing its types.
const auto stableSortIds = [](const std::vector<int>& ids, auto cmp) { return jsStableSorted(ids, cmp); };

// Under the consistent numeric comparator the result is node's; under the others
// every element still comes back exactly once.
void expectSameResultsAsNode(const std::vector<sortcases::Recorded>& records) {
    for (const auto& r : records) {
        SCOPED_TRACE(r.name + " case " + std::to_string(r.index));
        // The input is rebuilt from the index and the length limit, so a record needs to carry
        // only the outcome.
        const auto c = sortcases::makeCase(r.index, r.maxLength);
        const auto o = sortcases::observe(stableSortIds, c, r.name, false);
        EXPECT_EQ(o.result.size(), c.keys.size());
        EXPECT_TRUE(sortcases::isPermutation(o.result));
        if (r.name != "numeric") continue;
        // Some records hold the full result and others just its digest; the full one is preferred
        // because a failure then shows the differing elements.
        if (r.result) {
            EXPECT_EQ(*r.result, o.result);
        } else {
            sortcases::Digest result;
            result.add(o.result);
            EXPECT_EQ(r.resultDigest, result.hex());
        }
    }
}

}  // namespace

TEST(JSStableSort, MatchesNodeOnRecordedArrays) {
    expectSameResultsAsNode(sortcases::fixtureRecords());
}

TEST(JSStableSort, MatchesNodeLive) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    // 1200 and 5000 appear again below as the expected record count and the length limit for
    // parsing, so they must change together.
    const auto output = sortcases::runOracle("digests 0 1200 5000 numeric");
    ASSERT_TRUE(output);
    const auto records = sortcases::parseRecorded(*output, 5000);
    // Without this count, output with no records would pass, since the loop would have nothing to
    // check.
    ASSERT_EQ(records.size(), 1200u);
    expectSameResultsAsNode(records);
}
