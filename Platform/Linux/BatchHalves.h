#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// Items written to a store in calls of many, where one item the store refuses (one another
// client removed meanwhile) fails its whole call without saying which. A call that fails is made
// again as two calls of half its items each, and each of those the same way, down to single
// items only where a half fails: k refused items of n cost about 2k·log2(n/k) calls more, where
// one call an item cost n. An item is asked for again only after a call of it failed, so a store
// whose failed calls write nothing writes each item once.
//
// `call(begin, end)` makes the one call of the items [begin, end) and answers its failure, none
// when it succeeded; `alone(at)` is the call of one item after a call of it failed. The answer:
// each item's failure, that of its last call, none for one written.
template <class Call, class Alone>
morvane::Task<std::vector<std::optional<std::string>>> writeByHalves(std::size_t begin, std::size_t end, Call call,
                                                                     Alone alone) {
    std::vector<std::optional<std::string>> out(end - begin);
    struct Range {
        std::size_t from, to;
        bool half;  // of a call that failed
    };
    // The ranges left, the next at the back: the items go in their order.
    std::vector<Range> left;
    if (begin < end) left.push_back({begin, end, false});
    while (!left.empty()) {
        const Range range = left.back();
        left.pop_back();
        const bool single = range.to - range.from == 1;
        if (!range.half || !single) {
            const std::optional<std::string> failure = co_await call(range.from, range.to);
            if (!failure) continue;
        }
        if (single) {
            out[range.from - begin] = co_await alone(range.from);
            continue;
        }
        const std::size_t middle = range.from + (range.to - range.from) / 2;
        left.push_back({middle, range.to, true});
        left.push_back({range.from, middle, true});
    }
    co_return out;
}

}  // namespace talvor
