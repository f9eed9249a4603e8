/*
 * Tests recurrence rules for calendar events against fixed tables, against a slow reference, and
 * on events that start in the year 1. eventOf turns JSON into a CalEvent, and occurrences asks
 * eventOccursOn about consecutive days and gathers the matching day keys. The reference,
 * occursByWalking, itself calls ruleOccursOn, ruleParams and parseInt, so a mistake in those could
 * pass the random comparison unseen. The tables of literal results cover that gap, and should be
 * kept in step when a rule changes.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "tests/support/fixtures/TestContext.h"

using namespace morvane;
using namespace morvane::CalendarLogic;
using testsupport::datesIn;

namespace {

// The occurrence test as the rule states it: COUNT by testing every day from the first one.
bool occursByWalking(const CalEvent& event, double day, const JSDate& dates) {
    // Both times are cut to the start of their local day, so an event that starts at 09:00 also
    // occurs when its first day is asked about at 00:00.
    const double day0 = dates.startOfDay(day);
    const double s0 = dates.startOfDay(event.start);
    if (day0 < s0) return false;
    const auto fd = dates.fields(day0);
    // Exclusions compare year, month and day instead of instants, so one stamped 23:00 removes a
    // 09:00 occurrence. Dates that are not finite are skipped.
    for (const double x : event.exdates) {
        const auto fx = dates.fields(x);
        if (std::isfinite(x) && fd && fx && fx->year == fd->year && fx->month == fd->month && fx->day == fd->day)
            return false;
    }
    // Without a rule the event occurs on its start day alone.
    if (!event.rrule) {
        const auto fs = dates.fields(event.start);
        return fs && fd && fs->year == fd->year && fs->month == fd->month && fs->day == fd->day;
    }
    if (!ruleOccursOn(event, *event.rrule, day0, dates)) return false;
    const auto params = ruleParams(*event.rrule);
    const auto count = params.find("COUNT");
    // A missing COUNT parses to NaN. Writing the test below as !(c > 0) lets NaN, zero and
    // negative counts all mean "no limit". The start day needs no walk, since it can be at most
    // the first occurrence.
    const double c = parseInt(count == params.end() ? std::nullopt : std::optional<std::string_view>(count->second));
    if (!(c > 0) || !(day0 > s0)) return true;
    // Counts the matches from the start day up to, but not including, the day asked about. With a
    // daily rule and COUNT=3 from 8 January, asking about the 11th counts the 8th, 9th and 10th,
    // reaches 3 and answers false; asking about the 10th stops at 2 and answers true. Exclusions
    // are not consulted here, so an excluded day still uses up one of the COUNT.
    double n = 0;
    for (double cursor = s0;;) {
        if (ruleOccursOn(event, *event.rrule, cursor, dates) && ++n >= c) return false;
        const auto f = dates.fields(cursor);
        // Steps by calendar day instead of adding 24 hours, because local days are 23 or 25 hours
        // long when clocks change. An unreadable cursor becomes NaN, which fails the comparison
        // below and ends the loop.
        cursor = f ? JSTime::setDate(dates, cursor, double(f->day + 1)) : std::nan("");
        if (!(cursor < day0)) return true;
    }
}

CalEvent eventOf(std::string_view json, const JSDate& dates) {
    return CalEvent(JSONParser::parse(json), dates);
}

// The days of [from, from + count) on which the event occurs, as day keys.
std::vector<std::string> occurrences(const CalEvent& event, double from, int count, const JSDate& dates) {
    std::vector<std::string> days;
    for (int i = 0; i < count; ++i) {
        const double day = dates.addDays(from, i);
        if (eventOccursOn(event, day, dates)) days.push_back(dates.dayKey(day));
    }
    return days;
}

}  // namespace

TEST(FeedRecurrence, RuleHelpers) {
    // Keys are upper-cased while values keep their case, the split is at the first "=", and parts
    // with no key or no "=" are dropped. A repeated key takes its last value, so FREQ ends as
    // "daily".
    EXPECT_EQ(ruleParams("freq=weekly;BYDAY=mo;;=x;novalue;X=a=b;FREQ=daily"),
              (RuleParams{{"FREQ", "daily"}, {"BYDAY", "mo"}, {"X", "a=b"}}));
    // The last row is rounded once, as node's parseInt reads it; digit by digit would give 1.2345678901234566e29.
    const struct {
        std::optional<std::string> text;
        double value;
    } ints[] = {{" 7 ", 7},       {"12abc", 12}, {"0x10", 0},
                {"+5", 5},        {"-3", -3},    {"", NAN},
                {"-", NAN},       {"abc", NAN},  {std::nullopt, NAN},
                {"\u00A012", 12}, {"1e3", 1},    {"123456789012345678901234567890", 1.2345678901234568e29}};
    for (const auto& c : ints) {
        const double got = parseInt(c.text);
        // NaN never equals itself, so rows that expect it need their own check.
        EXPECT_TRUE(std::isnan(c.value) ? std::isnan(got) : got == c.value) << c.text.value_or("(absent)");
    }
    // An == comparison treats -0 and 0 as equal, so the sign is tested separately.
    EXPECT_TRUE(std::signbit(parseInt("-0")));
    // The ordinal goes only when it has digits: "-1FR" becomes "FR", but "-MO" keeps its sign. A
    // string of digits alone becomes empty.
    for (const auto& [in, out] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"1MO", u"MO"}, {u"-1FR", u"FR"}, {u"+2TU", u"TU"}, {u"-MO", u"-MO"}, {u"MO", u"MO"}, {u"12", u""}})
        EXPECT_EQ(stripOrdinal(in), out);
}

TEST(FeedRecurrence, OccurrenceTable) {
    // One zone changes its clocks during the year and the other does not, and both must give the
    // same local days.
    for (const char* zone : {"America/New_York", "UTC"}) {
        const JSDate dates = datesIn(zone);
        // Monday 8 January 2024 at 09:00 local.
        const std::string start = JSDate::isoString(dates.local(2024, 1, 8, 9, 0, 0, 0));
        // The rule is pasted in as raw JSON, quotes included, which lets a case pass a bare null.
        // Any extra members must bring their own leading comma.
        const auto event = [&](std::string_view rule, std::string_view extra = "") {
            return eventOf(R"({"start":")" + start + R"(","rrule":)" + std::string(rule) + std::string(extra) + "}",
                           dates);
        };
        // Starts a week before the event, so the tables also show that nothing occurs before its
        // start.
        const double from = dates.local(2024, 1, 1, 0, 0, 0, 0);
        const struct {
            const char* name;
            CalEvent event;
            // Length of the window from 1 January: 17 covers the 1st to the 17th.
            int days;
            std::vector<std::string> keys;
        } cases[] = {
            {"weekly on two days",
             event(R"("FREQ=WEEKLY;BYDAY=MO,WE")"),
             17,
             {"2024-01-08", "2024-01-10", "2024-01-15", "2024-01-17"}},
            {"every other week", event(R"("FREQ=WEEKLY;INTERVAL=2")"), 30, {"2024-01-08", "2024-01-22"}},
            {"daily three times", event(R"("FREQ=DAILY;COUNT=3")"), 14, {"2024-01-08", "2024-01-09", "2024-01-10"}},
            {"weekly on Tuesdays twice", event(R"("FREQ=WEEKLY;BYDAY=TU;COUNT=2")"), 30, {"2024-01-09", "2024-01-16"}},
            {"until the fifteenth",
             event(R"("FREQ=DAILY;UNTIL=20240115")"),
             20,
             {"2024-01-08", "2024-01-09", "2024-01-10", "2024-01-11", "2024-01-12", "2024-01-13", "2024-01-14",
              "2024-01-15"}},
            {"lower case", event(R"("freq=weekly;byday=mo")"), 16, {"2024-01-08", "2024-01-15"}},
            {"intervals that mean one", event(R"("FREQ=DAILY;INTERVAL=-2;COUNT=2")"), 14, {"2024-01-08", "2024-01-09"}},
            {"no frequency", event(R"("INTERVAL=2")"), 14, {"2024-01-08"}},
            {"hourly", event(R"("FREQ=HOURLY")"), 14, {"2024-01-08"}},
            {"empty rule", event(R"("")"), 14, {"2024-01-08"}},
            {"null rule", event("null"), 14, {"2024-01-08"}},
            {"excluded by day",
             event(R"("FREQ=DAILY;COUNT=3")",
                   R"(,"exdates":[")" + JSDate::isoString(dates.local(2024, 1, 9, 23, 0, 0, 0)) + R"("])"),
             14,
             {"2024-01-08", "2024-01-10"}},
            {"ordinals ignored", event(R"("FREQ=WEEKLY;BYDAY=2TU,XX")"), 17, {"2024-01-09", "2024-01-16"}},
            {"no start", eventOf(R"({"rrule":"FREQ=DAILY"})", dates), 14, {}},
        };
        // A missing or unsupported FREQ leaves just the start day, and a negative INTERVAL acts as
        // 1. In "excluded by day" the result is the 8th and 10th, without the 11th, because the
        // excluded 9th still counts towards COUNT=3.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + ": " + c.name);
            EXPECT_EQ(occurrences(c.event, from, c.days, dates), c.keys);
        }

        // The event recurs on the 31st, so February and April are skipped. The expected days show
        // that INTERVAL does not thin out a monthly rule.
        const auto monthly = eventOf(R"({"start":")" + JSDate::isoString(dates.local(2024, 1, 31, 9, 0, 0, 0)) +
                                         R"(","rrule":"FREQ=MONTHLY;INTERVAL=3"})",
                                     dates);
        EXPECT_EQ(occurrences(monthly, from, 160, dates),
                  (std::vector<std::string>{"2024-01-31", "2024-03-31", "2024-05-31"}));
        // A yearly event on 29 February waits for the next leap year and does not move to 28
        // February or 1 March.
        const auto leap = eventOf(
            R"({"start":")" + JSDate::isoString(dates.local(2024, 2, 29, 9, 0, 0, 0)) + R"(","rrule":"FREQ=YEARLY"})",
            dates);
        EXPECT_TRUE(eventOccursOn(leap, dates.local(2028, 2, 29, 12, 0, 0, 0), dates));
        EXPECT_FALSE(eventOccursOn(leap, dates.local(2025, 2, 28, 12, 0, 0, 0), dates));
        EXPECT_FALSE(eventOccursOn(leap, dates.local(2025, 3, 1, 12, 0, 0, 0), dates));
    }
}

// COUNT is counted without walking the days; on generated rules, starts and days it answers
// exactly as the day walk does.
TEST(FeedRecurrence, CountingMatchesTheDayWalk) {
    // The lists mix usable values with meaningless ones such as HOURLY, INTERVAL=x and UNTIL=junk,
    // so the fallback paths are compared too.
    const char* freqs[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY", "HOURLY", "weekly", ""};
    const char* byDays[] = {"", ";BYDAY=MO,WE,FR", ";BYDAY=SU", ";BYDAY=1TU,-1SA", ";BYDAY=XX"};
    const char* intervals[] = {"", ";INTERVAL=2", ";INTERVAL=3", ";INTERVAL=0", ";INTERVAL=x", ";INTERVAL=1000"};
    const char* untils[] = {"", ";UNTIL=20240320", ";UNTIL=20240301T120000Z", ";UNTIL=junk"};
    // The fixed seed makes a failing case repeat on the next run. It must not be zero, since this
    // xorshift would then return zero forever.
    std::uint32_t seed = 2026;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (const char* zone : {"America/New_York", "UTC"}) {
        const JSDate dates = datesIn(zone);
        for (int i = 0; i < 120; ++i) {
            const std::string rule = std::string("FREQ=") + freqs[next() % 7] + byDays[next() % 5] +
                                     intervals[next() % 6] + untils[next() % 4] +
                                     ";COUNT=" + std::to_string(1 + next() % 9);
            const double start = dates.local(2023, 1 + next() % 12, 1 + next() % 31, next() % 24, 0, 0, 0);
            const CalEvent event =
                eventOf(R"({"start":")" + JSDate::isoString(start) + R"(","rrule":")" + rule + R"(","exdates":[")" +
                            JSDate::isoString(dates.addDays(start, 3)) + R"("]})",
                        dates);
            // Irregular steps of 1 to 9 days cover about 500 days from the start. The exclusion
            // three days in is met only when a step lands there.
            for (int step = 0; step < 500; step += 1 + next() % 9) {
                const double day = dates.addDays(start, step);
                SCOPED_TRACE(std::string(zone) + " " + rule + " from " + dates.dayKey(start) + " on " +
                             dates.dayKey(day));
                ASSERT_EQ(eventOccursOn(event, day, dates), occursByWalking(event, day, dates));
            }
        }
    }
}

// An event from the first century with a large COUNT answers at once.
TEST(FeedRecurrence, AncientEventsWithLargeCounts) {
    const JSDate dates = datesIn("America/New_York");
    // By 2026 a monthly rule from year 1 has had roughly 24,300 turns, so a COUNT of 100,000 is
    // not used up. Walking about 740,000 days for each of the 3,000 questions would make this test
    // very slow.
    const CalEvent event = eventOf(R"({"start":"0001-01-01T09:00:00Z","rrule":"FREQ=MONTHLY;COUNT=100000"})", dates);
    int days = 0;
    for (int i = 0; i < 3000; ++i) days += eventOccursOn(event, dates.local(2026, 3, 1 + i % 31, 12, 0, 0, 0), dates);
    EXPECT_GT(days, 0);
    // Counting 1 January of year 1 as the first day, 1 January 2024 is number 738,886 and still
    // within COUNT, while 1 January 2026 is number 739,617 and past it.
    const CalEvent daily = eventOf(R"({"start":"0001-01-01T12:00:00Z","rrule":"FREQ=DAILY;COUNT=739000"})", dates);
    EXPECT_TRUE(eventOccursOn(daily, dates.local(2024, 1, 1, 12, 0, 0, 0), dates));
    EXPECT_FALSE(eventOccursOn(daily, dates.local(2026, 1, 1, 12, 0, 0, 0), dates));
}
