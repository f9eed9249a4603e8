// Feed events on the free-time path: calendarBlocksFor over 14 days of a semester feed set (10
// feeds of 40 recurring events whose rules began 16 weeks ago, a third with COUNT), and the same
// rules expanded over the same days by libical's recurrence iterator when it is installed.
// Arg 0 starts the rules 16 weeks ago, Arg 1 in the year 1000 on the same weekdays: the
// planner's cost per event must not depend on how long ago a rule began.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"

#if TALVOR_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace {

using namespace morvane;

const JSDate& dates() {
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    static const JSDate value(*zone);
    return value;
}

const double kToday = dates().local(2025, 3, 10, 0, 0, 0, 0);  // Monday 10 March 2025

struct FeedEvent {
    double start;
    std::string rule;
};

// 400 events: weekly lectures and labs, fortnightly seminars, daily and monthly items; every
// third one ends after a count.
std::vector<FeedEvent> semesterEvents(bool ancient) {
    const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE,FR",
                           "FREQ=WEEKLY;BYDAY=TU,TH",
                           "FREQ=WEEKLY;INTERVAL=2;BYDAY=WE",
                           "FREQ=WEEKLY",
                           "FREQ=DAILY;INTERVAL=3",
                           "FREQ=MONTHLY",
                           "FREQ=WEEKLY;BYDAY=MO,TH;INTERVAL=2",
                           "FREQ=DAILY"};
    std::vector<FeedEvent> events;
    for (int i = 0; i < 400; ++i) {
        // Rules begin 16 weeks ago, spread over that week; the year 1000 keeps the weekday.
        double start = dates().addDays(kToday, -16 * 7 + i % 7);
        if (ancient) {
            const auto f = dates().fields(start);
            start = dates().local(1000, 1, 1, 0, 0, 0, 0);
            const auto g = dates().fields(start);
            start = dates().addDays(start, (f->weekday - g->weekday + 7) % 7 + 7 * (i % 5));
        }
        start += (8 * 60 + 30 * (i % 20)) * 60000.0;
        std::string rule = rules[i % 8];
        if (i % 3 == 0) rule += ";COUNT=" + std::to_string(20 + i % 60);
        events.push_back({start, rule});
    }
    return events;
}

PlannerData feedDocument(const std::vector<FeedEvent>& events) {
    JSONValue::Array records;
    for (std::size_t i = 0; i < events.size(); ++i) {
        records.push_back(JSONObject{{"id", "e" + std::to_string(i)},
                                     {"feedId", "f" + std::to_string(i / 40)},
                                     {"title", "Event " + std::to_string(i)},
                                     {"start", JSDate::isoString(events[i].start)},
                                     {"end", JSDate::isoString(events[i].start + 5400000)},
                                     {"rrule", events[i].rule},
                                     {"exdates", JSONValue::Array{}}});
    }
    PlannerData data;
    data.set("calEvents", JSONValue(records));
    return data;
}

void BM_CalendarBlocks14Days(benchmark::State& state) {
    const PlannerData data = feedDocument(semesterEvents(state.range(0) != 0));
    for (auto _ : state) {
        std::size_t blocks = 0;
        for (int d = 0; d < 14; ++d)
            blocks += PlanAvailability::calendarBlocksFor(dates().addDays(kToday, d), data, dates()).size();
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["events"] = 400;
}
BENCHMARK(BM_CalendarBlocks14Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if TALVOR_HAVE_LIBICAL
// The same rules by libical, floating local times: every instance from the first start is
// produced until one falls after the 14 days, and those within them are kept.
void BM_LibicalExpand14Days(benchmark::State& state) {
    const std::vector<FeedEvent> events = semesterEvents(state.range(0) != 0);
    std::vector<std::pair<icalrecurrencetype, icaltimetype>> rules;
    for (const FeedEvent& e : events) {
        const auto f = dates().fields(e.start);
        icaltimetype start = icaltime_null_time();
        start.year = int(f->year), start.month = int(f->month), start.day = int(f->day);
        start.hour = int(f->hour), start.minute = int(f->minute), start.second = 0;
        rules.emplace_back(icalrecurrencetype_from_string(e.rule.c_str()), start);
    }
    const auto first = dates().fields(kToday);
    const auto last = dates().fields(dates().addDays(kToday, 14));
    icaltimetype from = icaltime_null_time(), until = icaltime_null_time();
    from.year = int(first->year), from.month = int(first->month), from.day = int(first->day);
    until.year = int(last->year), until.month = int(last->month), until.day = int(last->day);
    for (auto _ : state) {
        std::size_t instances = 0;
        for (const auto& [rule, start] : rules) {
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                if (icaltime_compare(t, until) >= 0) break;
                if (icaltime_compare(t, from) >= 0) ++instances;
            }
            icalrecur_iterator_free(it);
        }
        benchmark::DoNotOptimize(instances);
    }
    state.counters["events"] = 400;
}
// Only from 16 weeks ago: from the year 1000 each rule would be expanded through a thousand years.
BENCHMARK(BM_LibicalExpand14Days)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
