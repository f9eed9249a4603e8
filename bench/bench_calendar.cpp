// The calendar views on the semester document (10 feeds, ~1,500 events, 200 assignments, 16
// weeks of plan sessions): the week schedule for each of the 16 weeks and four month grids,
// per call and linear in events (Arg: events per feed). Side by side, libical expanding the
// feeds' daily and weekly rules over the same 16 weeks as the occurrence test walks them day
// by day. The stall bar: an event from year 0001 with FREQ=MONTHLY;COUNT=100000 keeps a
// week's schedule within 2x of the week without it.

#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <cmath>
#include <string>
#include <vector>

#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "bench/SemesterDocument.h"

namespace {

using namespace morvane;
using bench::kNow;

PlannerData semester(std::int64_t eventsPerFeed) {
    return bench::semesterDocument({.eventsPerFeed = eventsPerFeed});
}

void BM_ScheduleWeek(benchmark::State& state) {
    const PlannerData data = semester(state.range(0));
    const PlannerContext context = bench::contextAt(kNow);
    std::int64_t offset = -8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalendarLogic::schedule(offset, data, context));
        offset = offset == 7 ? -8 : offset + 1;  // the 16 weeks in turn
    }
}
BENCHMARK(BM_ScheduleWeek)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_MonthGrid(benchmark::State& state) {
    const PlannerData data = semester(state.range(0));
    const PlannerContext context = bench::contextAt(kNow);
    const JSDate& dates = context.dates;
    std::int64_t month = 0;
    for (auto _ : state) {
        const double anchor = dates.addDays(kNow, 30 * (month - 2));
        for (const CalendarLogic::MonthDay& day : CalendarLogic::monthDays(anchor, data, dates)) {
            benchmark::DoNotOptimize(CalendarLogic::cell(day.date, day.other, std::nullopt, true, data, context));
        }
        month = (month + 1) % 4;
    }
}
BENCHMARK(BM_MonthGrid)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// The stall bar: the same week with and without the year-0001 monthly event.
void BM_ScheduleWeekWithAncientRule(benchmark::State& state) {
    PlannerData data = semester(150);
    if (state.range(0) != 0) {
        JSONValue::Array events = *data["calEvents"]->arrayValue();
        events.push_back(JSONObject{{"id", "ancient"},
                                    {"feedId", "f0"},
                                    {"title", "Since forever"},
                                    {"start", "0001-01-01T15:00:00.000Z"},
                                    {"end", "0001-01-01T16:00:00.000Z"},
                                    {"allDay", false},
                                    {"rrule", "FREQ=MONTHLY;COUNT=100000"},
                                    {"exdates", JSONValue::Array{}}});
        data.set("calEvents", JSONValue(std::move(events)));
    }
    const PlannerContext context = bench::contextAt(kNow);
    for (auto _ : state) benchmark::DoNotOptimize(CalendarLogic::schedule(0, data, context));
}
BENCHMARK(BM_ScheduleWeekWithAncientRule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- The feeds' recurring rules over 16 weeks: the day-by-day occurrence test vs libical ----

struct Recurring {
    CalendarLogic::CalEvent event;
    std::string rule;
};

std::vector<Recurring> recurringEvents(const PlannerData& data, const JSDate& dates) {
    std::vector<Recurring> list;
    for (const JSONValue& record : *data["calEvents"]->arrayValue()) {
        const auto rule = record["rrule"];
        if (rule && rule->stringValue()) list.push_back({CalendarLogic::CalEvent(record, dates), *rule->stringValue()});
    }
    return list;
}

void BM_RulesOccursOn(benchmark::State& state) {
    const PlannerData data = semester(150);
    const JSDate& dates = bench::contextAt(kNow).dates;
    const std::vector<Recurring> events = recurringEvents(data, dates);
    const double first = dates.addDays(dates.startOfDay(kNow), -112);
    std::int64_t occurrences = 0;
    for (auto _ : state) {
        occurrences = 0;
        for (const Recurring& r : events) {
            for (std::int64_t d = 0; d < 112; ++d) {
                occurrences += CalendarLogic::eventOccursOn(r.event, dates.addDays(first, d), dates) ? 1 : 0;
            }
        }
    }
    state.counters["rules"] = static_cast<double>(events.size());
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_RulesOccursOn)->Unit(benchmark::kMicrosecond);

void BM_RulesLibical(benchmark::State& state) {
    const PlannerData data = semester(150);
    const JSDate& dates = bench::contextAt(kNow).dates;
    const std::vector<Recurring> events = recurringEvents(data, dates);
    const auto local = [&](double t) {
        const auto f = dates.fields(t);
        icaltimetype time = icaltime_null_time();
        time.year = static_cast<int>(f->year);
        time.month = static_cast<int>(f->month);
        time.day = static_cast<int>(f->day);
        time.hour = static_cast<int>(f->hour);
        time.minute = static_cast<int>(f->minute);
        return time;
    };
    icaltimetype end = local(dates.startOfDay(kNow));
    std::int64_t occurrences = 0;
    for (auto _ : state) {
        occurrences = 0;
        for (const Recurring& r : events) {
            const icalrecurrencetype rule = icalrecurrencetype_from_string(r.rule.c_str());
            icalrecur_iterator* it = icalrecur_iterator_new(rule, local(r.event.start));
            for (icaltimetype next = icalrecur_iterator_next(it); !icaltime_is_null_time(next);
                 next = icalrecur_iterator_next(it)) {
                if (icaltime_compare_date_only(next, end) >= 0) break;
                ++occurrences;
            }
            icalrecur_iterator_free(it);
        }
    }
    state.counters["rules"] = static_cast<double>(events.size());
    state.counters["occurrences"] = static_cast<double>(occurrences);
}
BENCHMARK(BM_RulesLibical)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
