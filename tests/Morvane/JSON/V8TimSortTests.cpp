/*
 * Pins down the exact comparator calls that v8Sorted makes as well as the order it produces. Small
 * inputs are checked against calls written out by hand, and larger ones against recordings of
 * node, which expectSameAsNode compares in full or by digest for both the fixture test and the
 * live test. A recording carries only a case index, a maximum length and a comparator name for its
 * input, and sortcases::makeCase rebuilds the array from the first two. Other tests cover
 * stability, comparators that contradict themselves, and comparators that throw.
 */
#include "Morvane/JSON/V8TimSort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/Morvane/JSON/SortCases.h"

using morvane::v8Sorted;
using morvane::V8TimSort;
using morvane::V8TimSortBase;

namespace {

using Calls = sortcases::NumberCalls;

// Gives the argument pairs in the order the comparator received them. A caller that also wants the
// sorted array passes a pointer for it.
Calls numericCalls(const std::vector<double>& input, std::vector<double>* sorted = nullptr) {
    return sortcases::numericCalls([](const auto& array, auto cmp) { return v8Sorted(array, cmp); }, input, sorted);
}

// Half-open: to itself is left out, so range(0, 0) is empty, which the tests that start at n = 0
// rely on.
std::vector<double> range(double from, double to) {
    std::vector<double> values;
    for (double v = from; v < to; ++v) values.push_back(v);
    return values;
}

}  // namespace

TEST(V8TimSort, MinRunLength) {
    // Lengths below 64 stay as they are. Longer ones are halved until they fall below 64, and one
    // is added if any halving dropped a remainder: 1000 goes 500, 250, 125, 62 with a remainder,
    // giving 63, and 65 gives 32 + 1 = 33.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 0},   {1, 1},    {63, 63},  {64, 32},
                                                           {65, 33}, {127, 64}, {128, 32}, {1000, 63}};
    for (auto [n, minRun] : cases) EXPECT_EQ(V8TimSortBase::minRunLength(n), minRun) << n;
}

TEST(V8TimSort, CallSequencesOfKnownInputs) {
    struct Case {
        const char* what;
        std::vector<double> input;
        Calls calls;
        std::vector<double> result;
    };
    // The later element is passed first, so {1, 2} asks (2, 1). In {3, 2, 2, 1} the answer 0 for
    // (2, 2) ends the descending run; reversing across an equal pair would break stability. The
    // run 3, 2 is turned round to 2, 3, then binary insertion places the second 2 by asking about
    // 3 and 2, and the 1 by asking about the middle and the first 2.
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"one element", {7}, {}, {7}},
        {"two in order", {1, 2}, {{2, 1}}, {1, 2}},
        {"two reversed", {2, 1}, {{1, 2}}, {1, 2}},
        {"equal pair ends a descending run",
         {3, 2, 2, 1},
         {{2, 3}, {2, 2}, {2, 3}, {2, 2}, {1, 2}, {1, 2}},
         {1, 2, 2, 3}},
        {"five", {5, 1, 4, 2, 3}, {{1, 5}, {4, 1}, {4, 5}, {4, 1}, {2, 4}, {2, 1}, {3, 4}, {3, 2}}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> sorted;
        EXPECT_EQ(numericCalls(c.input, &sorted), c.calls);
        EXPECT_EQ(sorted, c.result);
    }
}

// Both directions are one run over the whole array, so n - 1 calls suffice and the descending one
// is reversed without asking the comparator again. The sizes on both sides of 64 show that the
// minimum run length adds no calls here.
TEST(V8TimSort, NaturalRunsCostOneCallPerNeighbour) {
    for (int n : {2, 3, 63, 64, 65, 1000}) {
        SCOPED_TRACE(n);
        std::vector<double> ascending = range(0, n), descending(ascending.rbegin(), ascending.rend()), sorted;
        EXPECT_EQ(numericCalls(ascending, &sorted).size(), std::size_t(n - 1));
        EXPECT_EQ(sorted, ascending);
        EXPECT_EQ(numericCalls(descending, &sorted).size(), std::size_t(n - 1));
        EXPECT_EQ(sorted, ascending);
    }
}

// [32 … 63] then [0 … 31]: 63 calls find the runs, one call in each of mergeAt's
// gallops, 7 straight wins of the second run, then one gallop each way (1 + 8)
// moves the rest at once.
TEST(V8TimSort, GallopingMergeOfTwoRuns) {
    // With 64 elements the minimum run is 32, so both halves stand as they are and need no binary
    // insertion. The first run costs 31 calls plus the one that ends it, the second another 31.
    std::vector<double> input = range(32, 64);
    const auto low = range(0, 32);
    input.insert(input.end(), low.begin(), low.end());
    int calls = 0;
    V8TimSort sorter(input, [&](double x, double y) {
        ++calls;
        return x - y;
    });
    sorter.sort();
    // 63 + 2 + 7 + 9 = 81.
    EXPECT_EQ(calls, 81);
    EXPECT_EQ(sorter.minGallop(), 7);
    EXPECT_EQ(sorter.work(), range(0, 64));
    // Merging must leave a single run on the stack that spans the whole array.
    ASSERT_EQ(sorter.runs().size(), 1u);
    EXPECT_EQ(sorter.runs()[0].length, 64);
}

TEST(V8TimSort, EqualElementsKeepTheirOrder) {
    // Keys 0-3 with their positions; enough of them to merge and gallop.
    std::vector<std::pair<int, int>> input;
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    sortcases::Xorshift32 rng(12345);
    for (int i = 0; i < 3000; ++i) input.emplace_back(static_cast<int>(rng() % 4), i);
    // The comparator sees only the key. The position in second shows in the result whether equal
    // keys changed places.
    const auto sorted = v8Sorted(input, [](const auto& x, const auto& y) { return double(x.first - y.first); });
    auto expected = input;
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first < y.first; });
    EXPECT_EQ(sorted, expected);
}

TEST(V8TimSort, ConstantComparators) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (int n : {0, 1, 2, 5, 64, 65, 700}) {
        SCOPED_TRACE(n);
        const auto input = range(0, n);
        const std::vector<double> reversed(input.rbegin(), input.rend());
        // None of these answers is below zero, so each neighbour extends an ascending run and the
        // input comes back unchanged. NaN has to act like 0 here.
        for (double answer : {0.0, -0.0, kNaN, 1.0, kInfinity}) {
            EXPECT_EQ(v8Sorted(input, [=](double, double) { return answer; }), input) << answer;
        }
        // Any negative answer makes the whole array one descending run, which is reversed. The
        // value -1e-300 would be lost if the answer were cut to an integer, since it would become
        // 0.
        for (double answer : {-1.0, -kInfinity, -1e-300}) {
            EXPECT_EQ(v8Sorted(input, [=](double, double) { return answer; }), reversed) << answer;
        }
    }
}

// x before y before z before x: the sorts part ways here.
TEST(V8TimSort, CyclicComparator) {
    const auto cyclic = [](char a, char b) {
        if (a == b) return 0.0;
        const bool forward = (a == 'x' && b == 'y') || (a == 'y' && b == 'z') || (a == 'z' && b == 'x');
        return forward ? -1.0 : 1.0;
    };
    std::vector<std::pair<char, char>> calls;
    const auto sorted = v8Sorted(std::vector<char>{'x', 'y', 'z'}, [&](char a, char b) {
        calls.emplace_back(a, b);
        return cyclic(a, b);
    });
    EXPECT_EQ(sorted, (std::vector<char>{'x', 'y', 'z'}));
    // Both answers are 1, so x, y, z is taken as one ascending run and the contradictory pair z
    // and x is never asked about.
    EXPECT_EQ(calls, (std::vector<std::pair<char, char>>{{'y', 'x'}, {'z', 'y'}}));
}

// A comparator that throws midway through a galloping merge leaves the input as it was.
TEST(V8TimSort, ThrowingComparatorLeavesInputAlone) {
    std::vector<std::string> input;
    // 7919 shares no factor with 500, so the numbers are a permutation of 0 to 499 and no two
    // strings are equal.
    for (int i = 0; i < 500; ++i) input.push_back(std::to_string((i * 7919) % 500) + " some longer text");
    const auto before = input;
    // The limit is the number of calls answered before the throw, so 0 fails on the very first.
    // The sort must need more than 2500 calls, or the last round would not throw and the test
    // would fail.
    for (int limit : {0, 10, 600, 2500}) {
        int calls = 0;
        EXPECT_THROW((void)v8Sorted(input,
                                    [&](const std::string& a, const std::string& b) {
                                        if (calls++ == limit) throw std::runtime_error("stop");
                                        return double(a.compare(b));
                                    }),
                     std::runtime_error);
        EXPECT_EQ(input, before);
    }
}

// Elements that own memory come through every merge exit intact, also under a lying
// comparator.
TEST(V8TimSort, OwningElementsSurviveInconsistentComparators) {
    for (std::uint32_t index = 0; index < 60; ++index) {
        const auto c = sortcases::makeCase(index, 3000);
        for (const auto& name : sortcases::comparatorNames()) {
            SCOPED_TRACE(name + " " + std::to_string(index));
            std::vector<std::string> texts;
            for (int id : c.ids()) texts.push_back("element number " + std::to_string(id));
            // Each sort gets its own comparator, so the calls of the first cannot affect what the
            // second is told.
            sortcases::Comparator forIds(c, name), forTexts(c, name);
            const auto ids = v8Sorted(c.ids(), forIds);
            const auto sortedTexts = v8Sorted(texts, [&](const std::string& a, const std::string& b) {
                // The prefix "element number " is 15 characters long, so the rest of the text is
                // the id.
                return forTexts(std::stoi(a.substr(15)), std::stoi(b.substr(15)));
            });
            ASSERT_EQ(sortedTexts.size(), ids.size());
            // Sorting texts must permute them just as it permutes ids. The lookup works because an
            // id is also the index of its text.
            for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(sortedTexts[i], texts[ids[i]]);
        }
    }
}

namespace {

const auto v8SortIds = [](const std::vector<int>& ids, auto cmp) { return v8Sorted(ids, cmp); };

// Compares each recorded sort of node with ours; in full where recorded in full.
void expectSameAsNode(const std::vector<sortcases::Recorded>& records) {
    // Allows one request to node per call of this function, so many mismatches do not start many
    // processes.
    bool explained = false;
    for (const auto& r : records) {
        SCOPED_TRACE(r.name + " case " + std::to_string(r.index) + " maxlen " + std::to_string(r.maxLength));
        const auto c = sortcases::makeCase(r.index, r.maxLength);
        const auto o = sortcases::observe(v8SortIds, c, r.name, r.calls.has_value());
        EXPECT_TRUE(sortcases::isPermutation(o.result));
        EXPECT_EQ(o.result.size(), c.keys.size());
        if (r.calls) {
            EXPECT_EQ(*r.calls, o.calls) << sortcases::firstDifference(*r.calls, o.calls);
            EXPECT_EQ(*r.result, o.result);
            continue;
        }
        // Digests mean nothing if the rebuilt array differs from the recorded one. A mismatch
        // leaves this function and the remaining records are not compared.
        ASSERT_EQ(r.length, c.keys.size());
        sortcases::Digest result;
        result.add(o.result);
        EXPECT_EQ(r.callCount, o.callDigest.count);
        EXPECT_EQ(r.callDigest, o.callDigest.hex());
        EXPECT_EQ(r.resultDigest, result.hex());
        if (r.callDigest != o.callDigest.hex() && !explained && testsupport::haveNode()) {
            // Ask node for the first such sort in full to show where the two part.
            explained = true;
            const auto full = sortcases::runOracle("full " + std::to_string(r.index) + " 1 " +
                                                   std::to_string(r.maxLength) + " " + r.name);
            // If node gives no output, the loop gets empty text; the expectations above have
            // already reported the mismatch.
            for (const auto& f : sortcases::parseRecorded(full.value_or(""), r.maxLength)) {
                if (f.name != r.name || !f.calls) continue;
                const auto mine = sortcases::observe(v8SortIds, c, r.name, true);
                ADD_FAILURE() << sortcases::firstDifference(*f.calls, mine.calls);
            }
        }
    }
}

}  // namespace

TEST(V8TimSort, MatchesNodeOnRecordedArrays) {
    const auto records = sortcases::fixtureRecords();
    // Keeps a cut-off fixture from passing with few or no comparisons.
    ASSERT_GE(records.size(), 300u);
    expectSameAsNode(records);
}

// 1,200 arrays of up to 5,000 elements under each comparator, against node itself.
class V8TimSortLive : public testing::TestWithParam<std::string> {};

TEST_P(V8TimSortLive, MatchesNode) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto output = sortcases::runOracle("digests 0 1200 5000 " + GetParam());
    ASSERT_TRUE(output);
    const auto records = sortcases::parseRecorded(*output, 5000);
    ASSERT_EQ(records.size(), 1200u);
    expectSameAsNode(records);
}

// The comparator name becomes the test name suffix, so it must be unique and use only characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Comparators, V8TimSortLive, testing::ValuesIn(sortcases::comparatorNames()),
                         [](const auto& info) { return info.param; });
