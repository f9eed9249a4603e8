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

enum class WriteKind { create, modify };

namespace batchHalves {

// The items at `items` of a call of `kind` that failed, by halves, each half in one call first.
template <class Kind, class Call, class Alone>
morvane::Task<void> afterFailure(Kind kind, const std::vector<std::size_t>& items, Call& call, Alone& alone,
                                 std::vector<std::optional<std::string>>& out) {
    if (items.size() == 1) {
        out[items.front()] = co_await alone(kind, items.front());
        co_return;
    }
    const auto many = [&](std::size_t begin, std::size_t end) {
        return call(
            kind, std::vector<std::size_t>(items.begin() + std::ptrdiff_t(begin), items.begin() + std::ptrdiff_t(end)));
    };
    const auto one = [&](std::size_t at) { return alone(kind, items[at]); };
    const std::size_t middle = items.size() / 2;
    for (const auto& [begin, end] : {std::pair<std::size_t, std::size_t>{0, middle}, {middle, items.size()}}) {
        const auto failures = co_await writeByHalves(begin, end, many, one);
        for (std::size_t at = begin; at < end; ++at) out[items[at]] = failures[at - begin];
    }
}

}  // namespace batchHalves

// A call of new or replacing items that the store fails whole for items it holds otherwise than
// the call expects (a replacement of one another client removed, a new one of a UID it has), and
// there may be many of those, spread, where halving would cost about a call an item. The store
// is asked once which of the items it holds; those go again as one call of replacements, the
// rest as one call of new items; only a call of those that fails again is made by halves. So a
// store that changes no more meanwhile takes the items in four calls and one read.
//
// `call(kind, items)` makes one call of the items (positions in [0, count)) and answers its
// failure, none when it succeeded; `held(items)` answers which of them the store holds (a flag
// each), none when it cannot tell, and then the call is made by halves as above; `alone(kind,
// at)` is the call of one item after a call of it failed. The answer: each item's failure, that
// of its last call, none for one written.
template <class Call, class Held, class Alone>
morvane::Task<std::vector<std::optional<std::string>>> writeSorted(std::size_t count, WriteKind kind, Call call,
                                                                   Held held, Alone alone) {
    std::vector<std::optional<std::string>> out(count);
    std::vector<std::size_t> all(count);
    for (std::size_t at = 0; at < count; ++at) all[at] = at;
    if (count == 0 || !co_await call(kind, all)) co_return out;
    const std::optional<std::vector<bool>> holds = co_await held(all);
    if (!holds || holds->size() != count) {
        co_await batchHalves::afterFailure(kind, all, call, alone, out);
        co_return out;
    }
    std::vector<std::size_t> sorted[2];  // new, replacing
    for (std::size_t at = 0; at < count; ++at) sorted[(*holds)[at] ? 1 : 0].push_back(at);
    for (const WriteKind again : {WriteKind::modify, WriteKind::create}) {
        const std::vector<std::size_t>& items = sorted[again == WriteKind::modify ? 1 : 0];
        if (items.empty() || !co_await call(again, items)) continue;
        co_await batchHalves::afterFailure(again, items, call, alone, out);
    }
    co_return out;
}

// Removals, where one of an item no longer there fails the whole call, and there may be many of
// those, spread: as above, the store is asked once which of the items it holds; those are removed
// in one call (by halves only where that fails again), the others are told `gone`.
//
// `call(items)`, `held(items)` and `alone(at)` as above, without a kind.
template <class Call, class Held, class Alone>
morvane::Task<std::vector<std::optional<std::string>>> removeSorted(std::size_t count, Call call, Held held,
                                                                    Alone alone, std::string gone) {
    std::vector<std::optional<std::string>> out(count);
    std::vector<std::size_t> all(count);
    for (std::size_t at = 0; at < count; ++at) all[at] = at;
    if (count == 0 || !co_await call(all)) co_return out;
    const auto many = [&](bool, std::vector<std::size_t> items) { return call(std::move(items)); };
    const auto one = [&](bool, std::size_t at) { return alone(at); };
    const std::optional<std::vector<bool>> holds = co_await held(all);
    if (!holds || holds->size() != count) {
        co_await batchHalves::afterFailure(true, all, many, one, out);
        co_return out;
    }
    std::vector<std::size_t> there;
    for (std::size_t at = 0; at < count; ++at) {
        if ((*holds)[at])
            there.push_back(at);
        else
            out[at] = gone;
    }
    if (!there.empty() && co_await call(there)) co_await batchHalves::afterFailure(true, there, many, one, out);
    co_return out;
}

}  // namespace talvor
