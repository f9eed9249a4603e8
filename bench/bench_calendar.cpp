// The calendar views on the semester document (10 feeds, ~1,500 events, 200 assignments, 16
// weeks of plan sessions): the week schedule for each of the 16 weeks, per call and linear in
// events (Arg: events per feed), and month grids at 10,157 assignments, moving between months,
// after another document and after an edit. Side by side, libical
// expanding the feeds' daily and weekly rules over the same 16 weeks as the occurrence test walks
// them day by day, and libical parsing the same feeds of 1,000 to 100,000 events, each parse in a
// fresh process. The stall bar: an event from year 0001 with FREQ=MONTHLY;COUNT=100000 keeps a
// week's schedule within 2x of the week without it.

#include <benchmark/benchmark.h>

#include <libical/ical.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "Morvane/Logic/ICS/FeedEventStore.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "Morvane/Model/RecordReading.h"
#include "bench/SemesterDocument.h"

namespace {

using namespace morvane;
using bench::kHour;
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

// A month grid, read at once and cell by cell (each cell reading every due date again), on the
// semester document with 300 events a feed (about 3,000 calendar events and 400 assignments) and
// on one with 10,157 assignments (Args: events a feed, open assignments; as many finished).
PlannerData gridDocument(const benchmark::State& state) {
    return bench::semesterDocument({.open = state.range(1), .eventsPerFeed = state.range(0)});
}

void BM_MonthGrid(benchmark::State& state) {
    const PlannerData data = gridDocument(state);
    const PlannerContext context = bench::contextAt(kNow);
    std::int64_t month = 0;
    for (auto _ : state) {
        const double anchor = context.dates.addDays(kNow, 30 * (month - 2));
        benchmark::DoNotOptimize(CalendarLogic::monthCells(anchor, std::nullopt, true, data, context));
        month = (month + 1) % 4;
    }
}
BENCHMARK(BM_MonthGrid)->Args({300, 200})->Args({150, 5000})->Unit(benchmark::kMillisecond);

// The first grid after another document, which reads every due date again: two documents in
// turn, so that no grid finds the due dates of the one before.
void BM_MonthGridOtherDocument(benchmark::State& state) {
    const PlannerData documents[] = {gridDocument(state), gridDocument(state)};
    const PlannerContext context = bench::contextAt(kNow);
    std::int64_t month = 0;
    for (auto _ : state) {
        const double anchor = context.dates.addDays(kNow, 30 * (month - 2));
        benchmark::DoNotOptimize(CalendarLogic::monthCells(anchor, std::nullopt, true, documents[month % 2], context));
        month = (month + 1) % 4;
    }
}
BENCHMARK(BM_MonthGridOtherDocument)->Args({300, 200})->Args({150, 5000})->Unit(benchmark::kMillisecond);

// The first grid after an edit: one assignment's due date moves a day each time (the edit is
// not timed), and the grid reads again only what the edit changed. CPU time.
void BM_MonthGridAfterEdit(benchmark::State& state) {
    PlannerData data = gridDocument(state);
    const PlannerContext context = bench::contextAt(kNow);
    const JSONValue::Array& assignments = record::elements(data["assignments"]);
    std::vector<std::string> ids;
    for (const JSONValue& assignment : assignments) ids.push_back(JS::toString(assignment["id"]));
    std::int64_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string& id = ids[std::size_t(turn * 7919) % ids.size()];
        PlannerMutations::update(id, data, [&](JSONObject& record) {
            record.set("dueDate", JSONValue(JSDate::isoString(context.dates.addDays(kNow, turn % 60 - 30))));
        });
        const double anchor = context.dates.addDays(kNow, 30 * (turn % 4 - 2));
        ++turn;
        state.ResumeTiming();
        benchmark::DoNotOptimize(CalendarLogic::monthCells(anchor, std::nullopt, true, data, context));
    }
}
BENCHMARK(BM_MonthGridAfterEdit)
    ->Args({300, 200})
    ->Args({150, 5000})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_MonthGridCellByCell(benchmark::State& state) {
    const PlannerData data = gridDocument(state);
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
BENCHMARK(BM_MonthGridCellByCell)->Args({300, 200})->Args({150, 5000})->Unit(benchmark::kMillisecond);

// A feed of weekly series under one UID, series k on weekday k % 5 from eight weeks before now,
// `spacing` minutes after series k - 5, each overridden in its first `overrides` weeks an hour
// later.
std::string sharedUIDFeed(int series, int overrides, double spacing, const JSDate& dates) {
    const auto wall = [&](double t) {
        const auto f = *dates.fields(t);
        char text[32];
        std::snprintf(text, sizeof text, "%04lld%02lld%02lldT%02lld%02lld00", static_cast<long long>(f.year),
                      static_cast<long long>(f.month), static_cast<long long>(f.day), static_cast<long long>(f.hour),
                      static_cast<long long>(f.minute));
        return std::string(text);
    };
    const double monday = dates.addDays(dates.startOfDay(kNow), -56);
    const auto seriesStart = [&](int k) {
        return dates.addDays(monday, k % 5) + 8 * kHour + (k / 5) * spacing * 60000.0;
    };
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (int k = 0; k < series; ++k)
        text +=
            "BEGIN:VEVENT\r\nUID:shared\r\nDTSTART:" + wall(seriesStart(k)) + "\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    for (int k = 0; k < series; ++k) {
        for (int week = 0; week < overrides; ++week) {
            const double occurrence = dates.addDays(seriesStart(k), 7 * week);
            text += "BEGIN:VEVENT\r\nUID:shared\r\nRECURRENCE-ID:" + wall(occurrence) +
                    "\r\nDTSTART:" + wall(occurrence + kHour) + "\r\nEND:VEVENT\r\n";
        }
    }
    return text;
}

// A hundred weekly series under one UID, each overridden in twenty weeks (about 197 KB of feed),
// stored as the app stores a feed, then the week's schedule over it. Counters: the feed's bytes and
// the bytes its records take in the document.
void BM_ScheduleSharedUIDFeed(benchmark::State& state) {
    const PlannerContext context = bench::contextAt(kNow);
    const std::string text = sharedUIDFeed(100, 20, 20, context.dates);
    PlannerData data = bench::semesterDocument({.eventsPerFeed = 0});
    ICS::storeFeedEvents("f0", text, data, context);
    std::string stored;
    JSONWriter::write(*data["calEvents"], stored);
    for (auto _ : state) benchmark::DoNotOptimize(CalendarLogic::schedule(0, data, context));
    state.counters["feed_bytes"] = double(text.size());
    state.counters["stored_bytes"] = double(stored.size());
}
BENCHMARK(BM_ScheduleSharedUIDFeed)->Unit(benchmark::kMillisecond);

// Storing a feed of Arg weekly series under one UID with five overrides each, a minute apart: at
// 100, 1,000 and 10,000 series the time grows no faster than the feed (Big O reported).
void BM_StoreSharedUIDFeed(benchmark::State& state) {
    const PlannerContext context = bench::contextAt(kNow);
    const std::string text = sharedUIDFeed(int(state.range(0)), 5, 1, context.dates);
    const PlannerData original = bench::semesterDocument({.eventsPerFeed = 0});
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<PlannerData>(original);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ICS::storeFeedEvents("f0", text, *data, context));
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.counters["feed_bytes"] = double(text.size());
}
BENCHMARK(BM_StoreSharedUIDFeed)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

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

// ---- Feeds: a whole feed parsed in a fresh process, ours and libical's ----
//
// Every sample runs this program again (`--parse-feed ours|libical EVENTS`): the child writes the
// feed, then times one parse from text to event values and their release, so each parse starts
// on fresh memory, as a feed refresh in the app does. The child prints the parse's CPU time (page
// faults included), its minor page faults, and a digest of the events that both parsers must agree
// on: the count and the sums of start and end seconds.

// A feed of `count` events of the kinds school and work calendars publish: timed and all-day
// events with folded descriptions, locations, alarms and escapes, one in ten recurring with
// exclusions and an override, one in fifty cancelled. About 500 bytes an event.
std::string feedText(std::int64_t count) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Feed//EN\r\nCALSCALE:GREGORIAN\r\n";
    text.reserve(static_cast<std::size_t>(count) * 560 + 256);
    char line[160];
    const auto add = [&](const char* format, auto... values) {
        const int n = std::snprintf(line, sizeof line, format, values...);
        text.append(line, static_cast<std::size_t>(n));
        text += "\r\n";
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t day = i % 730, hour = 7 + i % 12, minute = (i % 4) * 15;
        const int year = 2024 + static_cast<int>(day / 365), yday = static_cast<int>(day % 365);
        const int month = 1 + yday / 31 % 12, mday = 1 + yday % 14;  // room for the moves below
        const bool allDay = i % 17 == 0;
        text += "BEGIN:VEVENT\r\n";
        add("UID:%lld-%08llx@calendar.example.edu", static_cast<long long>(i),
            static_cast<unsigned long long>(i * 2654435761u));
        add("DTSTAMP:20240101T000000Z");
        if (allDay) {
            add("DTSTART;VALUE=DATE:%04d%02d%02d", year, month, mday);
            add("DTEND;VALUE=DATE:%04d%02d%02d", year, month, mday + 1);
        } else {
            add("DTSTART:%04d%02d%02dT%02lld%02lld00Z", year, month, mday, static_cast<long long>(hour),
                static_cast<long long>(minute));
            add("DTEND:%04d%02d%02dT%02lld%02lld00Z", year, month, mday, static_cast<long long>(hour + 1),
                static_cast<long long>(minute));
        }
        add("SUMMARY:Section %lld\\, room %lld \\n(lecture)", static_cast<long long>(i % 400),
            static_cast<long long>(100 + i % 300));
        add("DESCRIPTION:Weekly meeting of section %lld. Bring the reading for this week and th",
            static_cast<long long>(i % 400));
        add(" e worksheet; questions go to the course forum before the session starts.");
        add("LOCATION:Building %lld\\, Room %lld", static_cast<long long>(i % 20), static_cast<long long>(i % 300));
        add("CLASS:PUBLIC");
        add("TRANSP:OPAQUE");
        if (i % 10 == 0) {
            add("RRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=%04d1231T235959Z", year);
            add("EXDATE:%04d%02d%02dT%02lld%02lld00Z", year, month, mday + 7, static_cast<long long>(hour),
                static_cast<long long>(minute));
        }
        if (i % 50 == 3) add("STATUS:CANCELLED");
        if (i % 4 == 1) {
            text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        }
        text += "END:VEVENT\r\n";
        if (i % 10 == 0) {  // an override of the series just written
            text += "BEGIN:VEVENT\r\n";
            add("UID:%lld-%08llx@calendar.example.edu", static_cast<long long>(i),
                static_cast<unsigned long long>(i * 2654435761u));
            add("RECURRENCE-ID:%04d%02d%02dT%02lld%02lld00Z", year, month, mday + 14, static_cast<long long>(hour),
                static_cast<long long>(minute));
            add("DTSTART:%04d%02d%02dT%02lld%02lld00Z", year, month, mday + 14, static_cast<long long>(hour + 2),
                static_cast<long long>(minute));
            add("DURATION:PT50M");
            add("SUMMARY:Section %lld (moved)", static_cast<long long>(i % 400));
            text += "END:VEVENT\r\n";
            ++i;
        }
    }
    return text + "END:VCALENDAR\r\n";
}

struct Digest {
    std::int64_t events = 0;
    double starts = 0;  // seconds
    double ends = 0;
};

struct Sample {
    double cpuNanos = 0;
    double faults = 0;
    Digest digest;
};

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

Digest parseOurs(const std::string& text) {
    static const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    const JSDate dates(*utc);
    const std::vector<ICS::Event> events = ICS::parse(text, dates);
    Digest digest;
    for (const ICS::Event& e : events) {
        ++digest.events;
        digest.starts += *e.start / 1000;
        digest.ends += *e.end / 1000;
    }
    return digest;
}

// libical's reading of the same fields: the whole component tree, then each event's start, end
// (or start plus duration), summary, rule, UID, exclusions and status, then the tree released.
// Cancelled events and the series' override exclusions are the planner's reading and left out of
// the digest's work on both sides only in so far as the counts must agree.
Digest parseLibical(const std::string& text) {
    struct Fields {
        icaltimetype start, end;
        std::string summary, rule, uid;
        std::vector<icaltimetype> exdates;
        icaltimetype recurrenceId;
        bool cancelled;
    };
    std::vector<Fields> events;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        Fields f{icalcomponent_get_dtstart(c), icalcomponent_get_dtend(c), {}, {}, {}, {}, icaltime_null_time(), false};
        if (const char* summary = icalcomponent_get_summary(c)) f.summary = summary;
        if (const char* uid = icalcomponent_get_uid(c)) f.uid = uid;
        if (icalproperty* rule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY))
            f.rule = icalproperty_get_value_as_string(rule);
        for (icalproperty* x = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); x;
             x = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
            f.exdates.push_back(icalproperty_get_exdate(x));
        if (icalproperty* r = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            f.recurrenceId = icalproperty_get_recurrenceid(r);
        f.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
        events.push_back(std::move(f));
    }
    icalcomponent_free(calendar);
    Digest digest;
    for (const Fields& f : events) {
        if (f.cancelled) continue;
        ++digest.events;
        digest.starts += double(icaltime_as_timet(f.start));
        digest.ends += double(icaltime_as_timet(f.end));
    }
    return digest;
}

// The child's side: one parse, timed, printed as "nanoseconds faults events starts ends".
int parseFeedOnce(std::string_view who, std::int64_t count) {
    const std::string text = feedText(count);
    const long faults = minorFaults();
    const double begin = cpuNow();
    const Digest digest = who == "libical" ? parseLibical(text) : parseOurs(text);
    const double nanos = cpuNow() - begin;
    std::printf("%.0f %ld %lld %.0f %.0f\n", nanos, minorFaults() - faults, static_cast<long long>(digest.events),
                digest.starts, digest.ends);
    return 0;
}

std::optional<Sample> sampleInFreshProcess(const char* who, std::int64_t count) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::string program = "/proc/self/exe", flag = "--parse-feed", whoArg = who, countArg = std::to_string(count);
    char* argv[] = {program.data(), flag.data(), whoArg.data(), countArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; !failed && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    if (failed || ::waitpid(pid, &status, 0) != pid || status != 0) return std::nullopt;
    Sample s;
    long long events = 0;
    if (std::sscanf(answer.c_str(), "%lf %lf %lld %lf %lf", &s.cpuNanos, &s.faults, &events, &s.digest.starts,
                    &s.digest.ends) != 5)
        return std::nullopt;
    s.digest.events = events;
    return s;
}

std::map<std::pair<std::string, std::int64_t>, std::vector<double>>& feedTimes() {
    static std::map<std::pair<std::string, std::int64_t>, std::vector<double>> times;
    return times;
}

std::map<std::int64_t, Digest>& feedDigests() {
    static std::map<std::int64_t, Digest> digests;
    return digests;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void parseFeedFresh(benchmark::State& state, const char* who) {
    const std::int64_t count = state.range(0);
    std::vector<double> times, faults;
    for (auto _ : state) {
        const auto sample = sampleInFreshProcess(who, count);
        if (!sample) {
            state.SkipWithError("the child process failed");
            return;
        }
        const auto [known, first] = feedDigests().try_emplace(count, sample->digest);
        if (!first && (known->second.events != sample->digest.events || known->second.starts != sample->digest.starts ||
                       known->second.ends != sample->digest.ends)) {
            state.SkipWithError("the parsers disagree on the events");
            return;
        }
        state.SetIterationTime(sample->cpuNanos / 1e9);
        times.push_back(sample->cpuNanos);
        faults.push_back(sample->faults);
    }
    feedTimes()[{who, count}] = times;
    state.counters["min_ms"] = *std::ranges::min_element(times) / 1e6;
    state.counters["median_ms"] = median(times) / 1e6;
    state.counters["ns_per_event"] = *std::ranges::min_element(times) / double(count);
    state.counters["faults"] = median(faults);
    state.counters["events"] = double(feedDigests()[count].events);
}

void BM_FeedParseFresh(benchmark::State& state) {
    parseFeedFresh(state, "ours");
}
void BM_FeedParseFreshLibical(benchmark::State& state) {
    parseFeedFresh(state, "libical");
}
// Ours and libical one after the other at each size, so that both see much the same load.
BENCHMARK(BM_FeedParseFresh)->Arg(1000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedParseFreshLibical)->Arg(1000)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedParseFresh)->Arg(10000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedParseFreshLibical)->Arg(10000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedParseFresh)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedParseFreshLibical)->Arg(100000)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void printFeedRatios() {
    std::printf("\nFeed parse in a fresh process, libical / ours (CPU time):\n");
    for (const std::int64_t count : {1000, 10000, 100000}) {
        const auto ours = feedTimes().find({"ours", count});
        const auto peer = feedTimes().find({"libical", count});
        if (ours == feedTimes().end() || peer == feedTimes().end()) continue;
        std::printf("  %6lld events: min %.2fx, median %.2fx\n", static_cast<long long>(count),
                    *std::ranges::min_element(peer->second) / *std::ranges::min_element(ours->second),
                    median(peer->second) / median(ours->second));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--parse-feed") return parseFeedOnce(argv[2], std::atoll(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFeedRatios();
    return 0;
}
