// The whole-document merge (all 17 keys) of a large planner: 5,000 and 20,000 sample-shaped
// assignments, both sides editing 5% of the records, the remote side moving a block and
// adding half as many records again in between, 400 new activity entries on each side,
// 10 feeds of 500 events and 365 days of focus minutes. The 20,000 case shows the merge
// stays linear (no quadratic keying or insertion).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Morvane/Model/PlannerData.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"
#include "bench/Xorshift32.h"

namespace {

using namespace morvane;
using Array = JSONValue::Array;

using bench::Xorshift32;

JSONValue assignment(int i) {
    return JSONObject{{"id", "a" + std::to_string(i)},
                      {"title", "Assignment " + std::to_string(i)},
                      {"classId", "c" + std::to_string(i % 8)},
                      {"type", "homework"},
                      {"priority", "medium"},
                      {"dueDate", "2024-03-" + std::to_string(10 + i % 18) + "T23:59"},
                      {"estMinutes", 30 + i % 90},
                      {"recurrence", "none"}};
}

struct Triple {
    PlannerData base, local, remote;
};

Triple makeTriple(int count) {
    Xorshift32 rng{2463534242u};
    Triple t;
    Array assignments, events, activity;
    for (int i = 0; i < count; ++i) assignments.push_back(assignment(i));
    for (int f = 0; f < 10; ++f) {
        for (int e = 0; e < 500; ++e) {
            events.push_back(JSONObject{{"id", "ev" + std::to_string(f * 500 + e)},
                                        {"feedId", "f" + std::to_string(f)},
                                        {"start", 1.7e12 + e * 3.6e6}});
        }
    }
    JSONObject days;
    for (int d = 0; d < 365; ++d) {
        days.set("2024-" + std::to_string(1000 + d).substr(1),
                 JSONObject{{"m", 30 + d % 60}, {"c", JSONObject{{"c1", 30}}}});
    }
    t.base.set("assignments", JSONValue(assignments));
    t.base.set("calEvents", JSONValue(events));
    t.base.set("focus", JSONObject{{"days", JSONValue(days)}, {"streak", JSONObject{{"count", 3}}}});
    t.base.set("activity", JSONValue(Array{}));
    t.local = t.base;
    t.remote = t.base;

    Array local = assignments, remote = assignments;
    for (int n = 0; n < count / 20; ++n) {
        local[rng() % count].mutableObject()->set("title", "edited here " + std::to_string(n));
        remote[rng() % count].mutableObject()->set("estMinutes", static_cast<int>(rng() % 120));
    }
    // Remote moves a block of 100 to the front and adds count/2 records spread through the list.
    Array moved(remote.begin() + count / 2, remote.begin() + count / 2 + 100);
    remote.erase(remote.begin() + count / 2, remote.begin() + count / 2 + 100);
    remote.insert(remote.begin(), moved.begin(), moved.end());
    Array grown;
    for (std::size_t i = 0; i < remote.size(); ++i) {
        grown.push_back(remote[i]);
        if (i % 2 == 0) grown.push_back(assignment(count + static_cast<int>(i)));
    }
    t.local.set("assignments", JSONValue(local));
    t.remote.set("assignments", JSONValue(grown));
    for (const char* side : {"l", "r"}) {
        Array entries;
        for (int i = 0; i < 400; ++i) {
            entries.push_back(JSONObject{
                {"t", "2024-03-01T10:" + std::to_string(10 + i % 50) + ":00." + std::to_string(100 + i) + "Z"},
                {"what", std::string(side) + std::to_string(i)}});
        }
        (side[0] == 'l' ? t.local : t.remote).set("activity", JSONValue(entries));
    }
    t.local.mutableValue("focus")->mutableMember("days")->mutableMember("2024-001")->mutableObject()->set("m", 95);
    t.remote.mutableValue("focus")->mutableMember("days")->mutableMember("2024-001")->mutableObject()->set("m", 75);
    return t;
}

void BM_MergeDocument(benchmark::State& state) {
    const Triple t = makeTriple(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (std::string_view key : PlannerData::keys) {
            benchmark::DoNotOptimize(SyncMerge::merge(key, t.base[key], t.local[key], t.remote[key]));
        }
    }
}
BENCHMARK(BM_MergeDocument)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
