// The widget feed on a snapshot of 10,000 assignments (eight classes, due dates in local time
// over four months around now, one in eight without a time): an update whose snapshot changed
// nothing the feed is made from (no build, no write: "writes" stays 0), and one where a title
// changed (a build and a write each time). "per item" is the time an item of the snapshot.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unicode/timezone.h>

#include "App/Features/Mirrors/WidgetFeed.h"

namespace {

using talvor::PlannerSnapshot;

constexpr double kNow = 1741600000;  // 2025-03-10 09:46:40 UTC
constexpr int kItems = 10'000;

class FixedClock final : public talvor::Clock {
public:
    [[nodiscard]] Instant now() const override { return Instant(std::chrono::seconds(std::int64_t(kNow))); }
};

// Counts the reloads of the due list, which follow each write of a changed list.
class CountingWidgetCenter final : public talvor::WidgetCenter {
public:
    [[nodiscard]] bool offersControls() const override { return true; }
    void reloadTimelines(std::initializer_list<std::string_view> kinds) override {
        writes += std::count(kinds.begin(), kinds.end(), "DueToday");
    }
    void reloadControls(std::string_view) override {}
    std::int64_t writes = 0;
};

std::string twoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

PlannerSnapshot semester() {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.dueToday = 12;
    for (int c = 0; c < 8; ++c)
        snapshot.classes.push_back({"class-" + std::to_string(c), "Class " + std::to_string(c), "#10B981"});
    const int monthDays[] = {28, 31, 30, 31};  // February to May 2025
    for (int i = 0; i < kItems; ++i) {
        int day = i % 119, month = 0;
        while (day >= monthDays[month]) day -= monthDays[month++];
        const std::string date = "2025-" + twoDigits(month + 2) + "-" + twoDigits(day + 1);
        const std::string time = i % 8 == 0 ? "T23:59" : "T" + twoDigits(8 + i % 12) + ":" + twoDigits(i % 4 * 15);
        snapshot.items.push_back({"a" + std::to_string(i), "Problem set " + std::to_string(i) + " of the week",
                                  date + time, "class-" + std::to_string(i % 8)});
    }
    snapshot.timer.state = "ready";
    snapshot.timer.kind = "focus";
    return snapshot;
}

std::filesystem::path temporaryFolder() {
    char pattern[] = "/tmp/talvor-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    return pattern;
}

struct Feed {
    ~Feed() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder = temporaryFolder();
    FixedClock clock;
    CountingWidgetCenter widgets;
    std::shared_ptr<const icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    talvor::WidgetFeed feed{{clock, widgets, folder}};
};

// Updates with two snapshots in turn, the second the first as `change` leaves it.
void alternate(benchmark::State& state, void (*change)(PlannerSnapshot&)) {
    Feed f;
    PlannerSnapshot snapshots[] = {semester(), semester()};
    change(snapshots[1]);
    f.feed.update(talvor::SnapshotFacts(snapshots[0], f.zone));
    f.widgets.writes = 0;
    std::size_t turn = 0;
    const talvor::SnapshotFacts facts[] = {{snapshots[0], f.zone}, {snapshots[1], f.zone}};
    for (auto _ : state) {
        ++turn;
        f.feed.update(facts[turn % 2]);
    }
    state.counters["writes"] = benchmark::Counter(double(f.widgets.writes));
    state.counters["per item"] = benchmark::Counter(double(state.iterations()) * kItems,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WidgetFeedUnchanged(benchmark::State& state) {
    alternate(state, [](PlannerSnapshot& snapshot) { snapshot.focusMins = 25; });  // not in the feed
}
BENCHMARK(BM_WidgetFeedUnchanged)->Unit(benchmark::kMicrosecond);

void BM_WidgetFeedChanged(benchmark::State& state) {
    alternate(state, [](PlannerSnapshot& snapshot) { snapshot.items[kItems / 2].title = "Problem set renamed"; });
}
BENCHMARK(BM_WidgetFeedChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
