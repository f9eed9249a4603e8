/*
 * Rebuilds sorting cases from their index alone and compares how a sort calls its comparator with
 * what node did. makeCase turns an index into keys, a lie rate and a seed; observe runs a sorter
 * over the ids of a case with a new Comparator and logs or digests each call; parseRecorded reads
 * node's side into records. The random draws form one stream shared with the script, so adding,
 * dropping or reordering a draw changes what follows it.
 */
#pragma once

// The generated arrays and comparators of tools/sort_oracle.js, rebuilt bit for bit,
// and readers for what that script records of node's Array.prototype.sort.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace sortcases {

// The state must never be zero, because shifts and XORs would then yield zero for ever. Both
// callers here replace a zero seed with 1.
class Xorshift32 {
public:
    explicit Xorshift32(std::uint32_t seed) : x_(seed) {}
    std::uint32_t operator()() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

private:
    std::uint32_t x_;
};

inline std::uint32_t caseSeed(std::uint32_t index) {
    const std::uint32_t seed = ((index + 1) * 0x9E3779B9u) ^ 0x5BD1E995u;
    return seed == 0 ? 1 : seed;
}

// The sort moves ids, not keys: an id is an index into keys, so elements with equal keys stay
// distinguishable and a break in stability shows.
struct Case {
    std::vector<double> keys;
    std::uint32_t lieRate;
    std::uint32_t seed;

    std::vector<int> ids() const {
        std::vector<int> ids(keys.size());
        for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
        return ids;
    }
};

inline Case makeCase(std::uint32_t index, std::uint32_t maxLength) {
    Xorshift32 rng(caseSeed(index));
    const std::uint32_t shape = rng() % 8;
    // One case in eight or so has at most 7 keys and another at most 99, whatever maxLength is;
    // the rest go up to maxLength.
    const std::uint32_t n = shape == 0 ? rng() % 8 : shape == 1 ? rng() % 100 : rng() % (maxLength + 1);
    std::vector<double> keys;
    while (keys.size() < n) {
        // The loop runs only while keys are missing, so n is at least 1 here and the remainder
        // below never divides by zero.
        const std::uint32_t spans[] = {8, 64, 512, n};
        const std::uint32_t span = spans[rng() % 4];
        // At least 1, so the loop always advances, and cut to what is left, so the keys end at
        // exactly n.
        const std::uint32_t length = std::min<std::uint32_t>(1 + rng() % span, n - keys.size());
        const std::uint32_t kind = rng() % 5;
        if (kind == 0) {
            // At most 16 distinct values, which gives many ties.
            const std::uint32_t range = 1 + rng() % 16;
            for (std::uint32_t i = 0; i < length; ++i) keys.push_back(rng() % range);
        } else if (kind == 1) {
            double key = rng() % 1000;
            // A rising run with steps of 0 to 2. The step is drawn after the last key as well, and
            // that draw belongs to the stream.
            for (std::uint32_t i = 0; i < length; ++i, key += rng() % 3) keys.push_back(key);
        } else if (kind == 2) {
            // A strictly falling run. Steps are at most 2, so the start keeps the keys above zero:
            // with length 3 the lowest case is 6, 4, 2.
            double key = rng() % 1000 + 2.0 * length;
            for (std::uint32_t i = 0; i < length; ++i, key -= 1 + rng() % 2) keys.push_back(key);
        } else if (kind == 3) {
            // Falls by 0 or 1, so this run has ties, unlike the strictly falling one.
            double key = rng() % 1000 + double(length);
            for (std::uint32_t i = 0; i < length; ++i, key -= rng() % 2) keys.push_back(key);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) keys.push_back(rng() % 1000);
        }
    }
    // Out of 100 calls, about how many the "random" comparator answers at random; at 100 it never
    // looks at the keys.
    const std::uint32_t lieRates[] = {100, 30, 5, 1};
    const std::uint32_t lieRate = lieRates[rng() % 4];
    return {std::move(keys), lieRate, caseSeed(index)};
}

inline const std::vector<std::string>& comparatorNames() {
    static const std::vector<std::string> names = {"numeric", "random", "inconsistent"};
    return names;
}

// The comparator of that name over the ids of a case, fresh for one sort.
class Comparator {
public:
    // Keeps a pointer to the case, which must outlive the comparator. Any name other than
    // "numeric" and "random" selects the inconsistent kind. The seed is altered so that the
    // answers do not repeat the stream that built the keys.
    Comparator(const Case& c, const std::string& name)
        : c_(&c),
          kind_(name == "numeric"  ? Kind::numeric
                : name == "random" ? Kind::random
                                   : Kind::inconsistent),
          rng_((c.seed ^ 0xA5A5A5A5u) ? (c.seed ^ 0xA5A5A5A5u) : 1) {}

    double operator()(int a, int b) {
        const double diff = c_->keys[a] - c_->keys[b];
        switch (kind_) {
            case Kind::numeric:
                return diff;
            case Kind::random: {
                constexpr double kInfinity = std::numeric_limits<double>::infinity();
                constexpr double kResults[] = {-1,        0,         1, std::numeric_limits<double>::quiet_NaN(),
                                               kInfinity, -kInfinity};
                // One draw per call, whether it lies or not, so the stream stays in step with the
                // calls. With r = 768 and a rate of 100, 768 % 100 = 68 is below the rate, and 768
                // >> 8 = 3 picks NaN.
                const std::uint32_t r = rng_();
                if (r % 100 < c_->lieRate) return kResults[(r >> 8) % 6];
                return diff < 0 ? -1 : diff > 0 ? 1 : 0;
            }
            case Kind::inconsistent:
                // Cyclic on keys modulo 3, and a one-sided "first goes first" for some pairs.
                if ((static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ static_cast<std::uint32_t>(b)) % 13 == 0) return -1;
                // std::fmod keeps the sign of its first argument, so adding 3 and reducing again
                // brings the result into 0 to 2: -4 gives -1, then 2, and the answer is 1. Keys 0,
                // 1, 2 then form a cycle: 0 goes after 1, 1 after 2, yet 0 before 2.
                const double d = std::fmod(std::fmod(diff, 3) + 3, 3);
                return d == 0 ? 0 : d == 1 ? -1 : 1;
        }
        return 0;
    }

private:
    enum class Kind { numeric, random, inconsistent };
    const Case* c_;
    Kind kind_;
    Xorshift32 rng_;
};

// Two 32-bit hashes of a sequence of ids, the same as the script's.
struct Digest {
    std::uint32_t h1 = 0x811C9DC5u;
    std::uint32_t h2 = 0x9747B28Cu;
    // Counts comparator calls, not ids: observe raises it once for every two ids, and add leaves
    // it alone.
    std::uint64_t count = 0;

    static std::uint32_t rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
    void add(std::uint32_t w) {
        h1 = (h1 ^ w) * 0x01000193u;
        const std::uint32_t k = rotl(w * 0xCC9E2D51u, 15);
        h2 = rotl(h2 ^ (k * 0x1B873593u), 13) * 5 + 0xE6546B64u;
    }
    void add(const std::vector<int>& ids) {
        for (int id : ids) add(static_cast<std::uint32_t>(id));
    }
    std::string hex() const {
        char text[17];
        // Two hashes of eight digits and the terminator fill the 17 characters exactly.
        std::snprintf(text, sizeof text, "%08x%08x", h1, h2);
        return text;
    }
};

// One sort as node recorded it: in full, or as digests.
struct Recorded {
    std::string name;
    std::uint32_t index = 0;
    std::uint32_t maxLength = 0;
    std::size_t length = 0;
    std::uint64_t callCount = 0;
    std::string callDigest, resultDigest;
    std::optional<std::vector<int>> calls, result;  // present for the full form
};

// Reads the script's output: "maxlen", "case", "calls" and "result" lines.
inline std::vector<Recorded> parseRecorded(const std::string& text, std::uint32_t maxLength = 0) {
    std::vector<Recorded> out;
    // Leads from a name and index to a position in out, so that the "calls" and "result" lines of
    // one sort meet in one record, whichever comes first.
    std::map<std::pair<std::string, std::uint32_t>, std::size_t> full;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "maxlen") {
            in >> maxLength;
        } else if (word == "case") {
            Recorded r;
            r.maxLength = maxLength;
            in >> r.name >> r.index >> r.length >> r.callCount >> r.callDigest >> r.resultDigest;
            out.push_back(std::move(r));
        } else if (word == "calls" || word == "result") {
            std::string name;
            std::uint32_t index;
            in >> name >> index;
            std::vector<int> ids;
            for (int id; in >> id;) ids.push_back(id);
            // out.size() is the position the new record takes when it is pushed just below.
            auto [slot, added] = full.try_emplace({name, index}, out.size());
            if (added) {
                Recorded r;
                r.name = name;
                r.index = index;
                r.maxLength = maxLength;
                out.push_back(std::move(r));
            }
            (word == "calls" ? out[slot->second].calls : out[slot->second].result) = std::move(ids);
        }
    }
    return out;
}

}  // namespace sortcases

namespace sortcases {

// Runs the oracle script with node; no value when node is absent or fails.
inline std::optional<std::string> runOracle(const std::string& arguments) {
    return testsupport::runCommand("node " + testsupport::toolsDir() + "/sort_oracle.js " + arguments);
}

inline std::vector<Recorded> fixtureRecords() {
    return parseRecorded(testsupport::readFile(testsupport::fixture("sort/node_sort.txt")));
}

// Whether ids holds 0 … n-1, each exactly once.
inline bool isPermutation(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // In sorted order a duplicate or a gap puts some id off its index: 0, 0, 2 fails at index
        // 1.
        if (ids[i] != static_cast<int>(i)) return false;
    }
    return true;
}

// One sort of one case by `sorter`, with every comparator call logged or digested.
struct Observed {
    std::vector<int> calls;  // only when asked for
    Digest callDigest;
    std::vector<int> result;
};

template <typename Sorter>
Observed observe(Sorter sorter, const Case& c, const std::string& name, bool keepCalls) {
    Observed o;
    // Made anew for each run, because the "random" kind advances its state with every call.
    Comparator cmp(c, name);
    o.result = sorter(c.ids(), [&](int a, int b) {
        if (keepCalls) o.calls.insert(o.calls.end(), {a, b});
        o.callDigest.add(static_cast<std::uint32_t>(a));
        o.callDigest.add(static_cast<std::uint32_t>(b));
        ++o.callDigest.count;
        return cmp(a, b);
    });
    return o;
}

using NumberCalls = std::vector<std::pair<double, double>>;

// The calls that `sorter` makes on numbers under x - y; the result goes to `sorted`.
template <typename Sorter>
NumberCalls numericCalls(Sorter sorter, const std::vector<double>& input, std::vector<double>* sorted = nullptr) {
    NumberCalls calls;
    auto result = sorter(input, [&](double x, double y) {
        calls.emplace_back(x, y);
        return x - y;
    });
    if (sorted) *sorted = result;
    return calls;
}

// The first call at which two logs part, for a readable failure.
inline std::string firstDifference(const std::vector<int>& expected, const std::vector<int>& actual) {
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    if (i == expected.size() && i == actual.size()) return "none";
    std::ostringstream out;
    out << "call " << i / 2 << " of " << expected.size() / 2 << " expected / " << actual.size() / 2 << " made";
    // A log holds two ids per call, so an odd position is moved back to the first id of its call:
    // position 5 lies in call 2, which starts at 4. The checks below skip a log that ended
    // earlier.
    const std::size_t at = i - i % 2;
    if (at + 1 < expected.size()) out << "; node called (" << expected[at] << ", " << expected[at + 1] << ")";
    if (at + 1 < actual.size()) out << "; we called (" << actual[at] << ", " << actual[at + 1] << ")";
    return out.str();
}

}  // namespace sortcases
