/*
 * Checks on which local days a repeating event occurs, with New York as the main time zone so that
 * both clock changes are covered. Tables of single rules fix the expected answers, and smaller
 * tests cover splitting a rule into parameters and reading ICS dates. For COUNT, a slow day-by-day
 * walk serves as the reference against which randomly built rules are compared. That walk uses the
 * same rule reader and the same single-day test as the code it checks, so it can reveal counting
 * errors but not a misread FREQ or BYDAY; the tables have to catch those.
 */
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using PlanAvailability::Event;

// Built once and handed out by reference, so the many calls of at() share one set of zone data.
const JSDate& newYork() {
    static const JSDate dates = testsupport::datesIn("America/New_York");
    return dates;
}

// Months count from 1, and the time defaults to local midnight.
double at(std::int64_t y, std::int64_t m, std::int64_t d, std::int64_t h = 0, std::int64_t mi = 0) {
    return newYork().local(y, m, d, h, mi, 0, 0);
}

// Intervals must be counted in calendar days, not in elapsed hours. From midnight on 3 March to
// midnight on 11 March only 191 hours pass, which would round down to 7 days, yet the 11th is the
// eighth day on and belongs to a rule of every second day. In autumn, 3 November 23:00 is 96 hours
// after midnight on 31 October but only three days on, so it must not occur.
TEST(Recurrence, RulesAcrossBothClockChanges) {
    const struct Case {
        const char* name;
        double start;
        // A BYDAY without a known code falls back to the weekday of the start, here a Tuesday.
        // Numbers before a code are ignored: -1FR matches 14 March, which is not the last Friday
        // of its month. Monthly rows go by the day of the month whatever the INTERVAL, and months
        // without a 31st are skipped.
        const char* rule;
        // An exdate matches by local date, not by time: 23:30 on the 4th removes the 10:00
        // occurrence. The removed day still uses up one of the COUNT, so COUNT=3 from the 3rd ends
        // on the 5th and not on the 6th.
        std::vector<double> exdates;
        // Any instant of the day may be asked about, which is why some rows pass noon or 23:00
        // instead of midnight.
        double day;
        // A COUNT of 0 or of letters sets no limit, and neither does an UNTIL written with
        // hyphens. A readable UNTIL includes its own day.
        bool occurs;
    } cases[] = {
        {"daily/2 start", at(2025, 3, 3, 10), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 3, 3, 15), true},
        {"daily/2 next day", at(2025, 3, 3, 10), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 3, 4), false},
        {"daily/2 clock change day", at(2025, 3, 3, 10), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 3, 9, 12), true},
        {"daily/2 after spring", at(2025, 3, 3, 10), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 3, 11), true},
        {"daily/2 odd after spring", at(2025, 3, 3, 10), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 3, 12), false},
        {"daily/2 after fall", at(2025, 10, 31, 9), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 11, 4), true},
        {"daily/2 fall odd", at(2025, 10, 31, 9), "FREQ=DAILY;INTERVAL=2", {}, at(2025, 11, 3, 23), false},
        {"before the first start", at(2025, 3, 7, 10), "FREQ=DAILY", {}, at(2025, 3, 6), false},
        {"weekly byday Monday before Friday start",
         at(2025, 3, 7, 10),
         "FREQ=WEEKLY;BYDAY=MO,WE",
         {},
         at(2025, 3, 3),
         false},
        {"weekly byday Wednesday before", at(2025, 3, 7, 10), "FREQ=WEEKLY;BYDAY=MO,WE", {}, at(2025, 3, 5), false},
        {"weekly byday start day not listed", at(2025, 3, 7, 10), "FREQ=WEEKLY;BYDAY=MO,WE", {}, at(2025, 3, 7), false},
        {"weekly byday Monday after", at(2025, 3, 7, 10), "FREQ=WEEKLY;BYDAY=MO,WE", {}, at(2025, 3, 10), true},
        {"weekly byday Wednesday after", at(2025, 3, 7, 10), "FREQ=WEEKLY;BYDAY=MO,WE", {}, at(2025, 3, 12), true},
        {"weekly byday Thursday", at(2025, 3, 7, 10), "FREQ=WEEKLY;BYDAY=MO,WE", {}, at(2025, 3, 13), false},
        {"weekly/2 first week", at(2025, 3, 4, 10), "FREQ=WEEKLY;INTERVAL=2", {}, at(2025, 3, 11), false},
        {"weekly/2 second week", at(2025, 3, 4, 10), "FREQ=WEEKLY;INTERVAL=2", {}, at(2025, 3, 18), true},
        {"weekly across fall", at(2025, 10, 28, 10), "FREQ=WEEKLY", {}, at(2025, 11, 4), true},
        {"byday of no code", at(2025, 3, 4, 10), "FREQ=WEEKLY;BYDAY=XX", {}, at(2025, 3, 11), true},
        {"byday of no code other day", at(2025, 3, 4, 10), "FREQ=WEEKLY;BYDAY=XX", {}, at(2025, 3, 12), false},
        {"numbered byday", at(2025, 3, 4, 10), "FREQ=WEEKLY;BYDAY=-1FR,+2TU", {}, at(2025, 3, 14), true},
        {"monthly/3 February", at(2025, 1, 31, 10), "FREQ=MONTHLY;INTERVAL=3", {}, at(2025, 2, 28), false},
        {"monthly/3 March", at(2025, 1, 31, 10), "FREQ=MONTHLY;INTERVAL=3", {}, at(2025, 3, 31), true},
        {"monthly/3 April", at(2025, 1, 31, 10), "FREQ=MONTHLY;INTERVAL=3", {}, at(2025, 4, 30), false},
        {"monthly/3 May", at(2025, 1, 31, 10), "FREQ=MONTHLY;INTERVAL=3", {}, at(2025, 5, 31), true},
        {"yearly leap day", at(2024, 2, 29, 10), "FREQ=YEARLY", {}, at(2025, 2, 28), false},
        {"yearly leap day March", at(2024, 2, 29, 10), "FREQ=YEARLY", {}, at(2025, 3, 1), false},
        {"yearly next leap day", at(2024, 2, 29, 10), "FREQ=YEARLY", {}, at(2028, 2, 29), true},
        {"count 3 Monday", at(2025, 3, 3, 10), "FREQ=DAILY;COUNT=3", {at(2025, 3, 4, 23, 30)}, at(2025, 3, 3), true},
        {"count 3 excluded Tuesday",
         at(2025, 3, 3, 10),
         "FREQ=DAILY;COUNT=3",
         {at(2025, 3, 4, 23, 30)},
         at(2025, 3, 4),
         false},
        {"count 3 Wednesday", at(2025, 3, 3, 10), "FREQ=DAILY;COUNT=3", {at(2025, 3, 4, 23, 30)}, at(2025, 3, 5), true},
        {"count 3 Thursday", at(2025, 3, 3, 10), "FREQ=DAILY;COUNT=3", {at(2025, 3, 4, 23, 30)}, at(2025, 3, 6), false},
        {"count 0", at(2025, 3, 3, 10), "FREQ=DAILY;COUNT=0", {}, at(2025, 3, 30), true},
        {"count abc", at(2025, 3, 3, 10), "FREQ=DAILY;COUNT=abc", {}, at(2025, 3, 30), true},
        {"until day included", at(2025, 1, 1, 10), "FREQ=DAILY;UNTIL=20250110", {}, at(2025, 1, 10, 20), true},
        {"until next day", at(2025, 1, 1, 10), "FREQ=DAILY;UNTIL=20250110", {}, at(2025, 1, 11), false},
        {"until with hyphens", at(2025, 1, 1, 10), "FREQ=DAILY;UNTIL=2025-01-10", {}, at(2025, 1, 11), true},
        {"lower case", at(2025, 3, 7, 10), "freq=weekly;byday=mo", {}, at(2025, 3, 10), true},
        {"lower case other day", at(2025, 3, 7, 10), "freq=weekly;byday=mo", {}, at(2025, 3, 11), false},
        {"hourly start date", at(2025, 3, 7, 10), "FREQ=HOURLY", {}, at(2025, 3, 7, 22), true},
        {"hourly next day", at(2025, 3, 7, 10), "FREQ=HOURLY", {}, at(2025, 3, 8), false},
        {"prefix keeps FREQ unread", at(2025, 3, 7, 10), "RRULE:FREQ=DAILY", {}, at(2025, 3, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Event event(c.start, c.start + 3600000, JSONValue(c.rule), c.exdates);
        EXPECT_EQ(PlanAvailability::eventOccursOn(event, c.day, newYork()), c.occurs);
    }
    // Without a rule only the first start's date; a late-evening exdate removes that date.
    const Event once(at(2025, 3, 7, 10), at(2025, 3, 7, 11));
    EXPECT_TRUE(PlanAvailability::eventOccursOn(once, at(2025, 3, 7, 23, 59), newYork()));
    EXPECT_FALSE(PlanAvailability::eventOccursOn(once, at(2025, 3, 8), newYork()));
}

TEST(Recurrence, RuleParameters) {
    // Keys are put in upper case while values stay as written. Pieces without a key or without an
    // equals sign are dropped, the split is at the first equals sign, and the last of several
    // equal keys wins, so INTERVAL is 3.
    const auto p = PlanAvailability::ruleParams(JSONValue("freq=Weekly;;=x;BYDAY;INTERVAL=2;X=a=b;interval=3"));
    EXPECT_EQ(p.size(), 3U);
    EXPECT_EQ(p.at("FREQ"), "Weekly");
    EXPECT_EQ(p.at("INTERVAL"), "3");
    EXPECT_EQ(p.at("X"), "a=b");
    EXPECT_TRUE(PlanAvailability::ruleParams(std::nullopt).empty());
    // The prefix stays part of the key, so no FREQ is found and such a rule occurs on its start
    // date alone, as the last row of the table above expects.
    EXPECT_EQ(PlanAvailability::ruleParams(JSONValue("RRULE:FREQ=DAILY")).count("RRULE:FREQ"), 1U);
}

TEST(Recurrence, ICSDatesAgreeWithThePage) {
    // Each row holds a zone name, the ICS text and the expected time value, the last as text that
    // is turned back into a number before comparing.
    const JSONValue cases = JSONParser::parse(testsupport::readFile(testsupport::fixture("plan/plan_js.json")));
    ASSERT_TRUE(cases["icsDates"]);
    for (const JSONValue& c : *cases["icsDates"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        const auto& row = *c.arrayValue();
        const auto parsed =
            PlanAvailability::parseICSDate(*row[1].stringValue(), false, testsupport::datesIn(*row[0].stringValue()));
        ASSERT_TRUE(parsed);
        testsupport::expectSameDouble(JS::stringToNumber(*row[2].stringValue()), *parsed);
    }
    const JSDate& dates = newYork();
    // With the second argument true the time of day is dropped and local midnight of the written
    // date is returned. Surrounding white space is accepted.
    EXPECT_EQ(PlanAvailability::parseICSDate(" 20250110T120000Z\n", true, dates), at(2025, 1, 10));
    // The form is strict: no hyphens, seconds required, a capital Z, eight digits for the date,
    // and ASCII digits only, which rules out the Arabic-Indic ones.
    for (const char* bad : {"2025-01-10", "20250110T1200", "20250110T120000z", "2025011", "\u0662\u0660250110", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PlanAvailability::parseICSDate(bad, false, dates));
    }
}

// What a walk from the first start would answer, day by day: the reference for the count.
bool walkedOccursOn(const Event& ev, double day, const JSDate& dates) {
    const double d = dates.startOfDay(day);
    const double s = dates.startOfDay(ev.start);
    if (s > d) return false;
    // Exdates are tested before the rule, and values that are not finite are skipped so that an
    // unreadable one removes no day.
    for (const double x : ev.exdates) {
        if (std::isfinite(x) && dates.isSameDay(x, d)) return false;
    }
    if (!JS::truthy(ev.rrule)) return dates.isSameDay(ev.start, d);
    if (!PlanAvailability::ruleOccursOn(ev, d, dates)) return false;
    const auto p = PlanAvailability::ruleParams(ev.rrule);
    // A missing COUNT becomes NaN. The negated comparison on the next line then treats NaN, zero
    // and negative counts alike, as no limit. It also lets the first day through without a walk,
    // since nothing precedes it.
    const double count = p.count("COUNT") ? PlanJS::parseInt(p.at("COUNT")) : NAN;
    if (!(count > 0) || !(d > s)) return true;
    double n = 0;
    // Counts the rule days from the start up to the day before the one asked about. With COUNT=3
    // from 3 March, asking for the 6th meets the 3rd, 4th and 5th and answers no, while asking for
    // the 5th meets only two and answers yes. Exdates are not looked at here, because an excluded
    // day still counts.
    for (double t = s; t < d; t = dates.addDays(t, 1)) {
        if (std::isnan(t)) return true;
        if (PlanAvailability::ruleOccursOn(ev, t, dates) && ++n >= count) return false;
    }
    return true;
}

TEST(Recurrence, CountAgreesWithADayWalk) {
    // The fixed seed gives the same rules on each run, so a failure can be repeated.
    std::mt19937 random(20251214);
    const char* freqs[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const char* codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const JSDate& dates = newYork();
    for (int i = 0; i < 400; ++i) {
        std::string rule = std::string("FREQ=") + freqs[random() % 4];
        // The interval runs from 0 to 3, so the meaningless 0 is compared as well.
        if (random() % 2) rule += ";INTERVAL=" + std::to_string(random() % 4);
        if (random() % 2) {
            rule += ";BYDAY=";
            for (int k = 0, n = 1 + static_cast<int>(random() % 3); k < n; ++k)
                rule += std::string(k ? "," : "") + codes[random() % 7];
        }
        rule += ";COUNT=" + std::to_string(1 + random() % 60);
        // One rule in ten starts in the year 1000. The days asked about stay near the start, so
        // the reference walk remains short even then.
        const bool ancient = i % 10 == 0;
        const std::int64_t year = ancient ? 1000 : 2020 + random() % 6;
        // The day goes up to 31 whatever the month, so local() is also given dates such as 31
        // April.
        const double start = at(year, 1 + random() % 12, 1 + random() % 31, random() % 24);
        std::vector<double> exdates;
        if (random() % 3 == 0) exdates.push_back(dates.addDays(start, random() % 20));
        const Event event(start, start + 3600000, JSONValue(rule), exdates);
        for (int k = 0; k < 12; ++k) {
            // The cast to a signed type must come before the subtraction, or small values would
            // wrap around. The range is 20 days before the start to 1479 days after it, which
            // includes days that must be refused.
            const double day = dates.addDays(start, static_cast<std::int64_t>(random() % 1500) - 20);
            SCOPED_TRACE(rule + " from " + dates.dayKey(start) + " on " + dates.dayKey(day));
            EXPECT_EQ(PlanAvailability::eventOccursOn(event, day, dates), walkedOccursOn(event, day, dates));
        }
    }
}

// No time is measured here. A walk from the year 1000 would take about 374,000 steps for each
// question, and with thousands of questions a return to walking would show as a very slow test.
TEST(Recurrence, CountFromLongAgoCostsNoWalk) {
    const JSDate& dates = newYork();
    const double start = at(1000, 1, 6, 9);
    const Event endless(start, start + 3600000, JSONValue("FREQ=DAILY;COUNT=999999999"));
    // The five occurrences are used up within the first weeks, so no day in 2025 can match.
    const Event spent(start, start + 3600000, JSONValue("FREQ=WEEKLY;BYDAY=MO,TU;COUNT=5"));
    const Event leapDays(at(1004, 2, 29, 9), at(1004, 2, 29, 10), JSONValue("FREQ=YEARLY;COUNT=250"));
    for (int i = 0; i < 2000; ++i) {
        const double day = dates.addDays(at(2025, 3, 3), i % 28);
        EXPECT_TRUE(PlanAvailability::eventOccursOn(endless, day, dates));
        EXPECT_FALSE(PlanAvailability::eventOccursOn(spent, day, dates));
    }
    // 1004 to 2028 holds 250 leap years by the Gregorian rule (1100, 1300 … 1900 are none), so 2028
    // is the 250th.
    EXPECT_TRUE(PlanAvailability::eventOccursOn(leapDays, at(2028, 2, 29), dates));
    // With one occurrence fewer, the 250th leap day falls just outside the count. The end of 0
    // lies after the start in neither sense that matters here: the answer depends on the start
    // alone.
    EXPECT_FALSE(PlanAvailability::eventOccursOn(Event(at(1004, 2, 29, 9), 0, JSONValue("FREQ=YEARLY;COUNT=249")),
                                                 at(2028, 2, 29), dates));
}

TEST(Recurrence, OddRecordsGiveAnAnswer) {
    const JSDate& dates = newYork();
    // The unreadable end and the null and "junk" exdates do not spoil the record. The one readable
    // exdate removes the 4th although its time differs from the start.
    const Event fromText(JSONParser::parse(R"({"start":"2025-03-03T10:00","end":"x","rrule":"FREQ=DAILY",
                                               "exdates":["2025-03-04T09:00", null, "junk"]})"),
                         dates);
    EXPECT_TRUE(PlanAvailability::eventOccursOn(fromText, at(2025, 3, 5), dates));
    EXPECT_FALSE(PlanAvailability::eventOccursOn(fromText, at(2025, 3, 4), dates));
    // A record that is no object gets NaN as its start and so occurs on no day asked about.
    const Event notObject(JSONValue(5), dates);
    EXPECT_TRUE(std::isnan(notObject.start));
    EXPECT_FALSE(PlanAvailability::eventOccursOn(notObject, at(2025, 3, 5), dates));
    // Numbers too large for an integer, a date with month 99 and negative values must give the
    // same answer as the walk.
    for (const char* rule : {"FREQ=DAILY;UNTIL=99999999", "FREQ=WEEKLY;INTERVAL=99999999999999999999999999",
                             "FREQ=DAILY;COUNT=99999999999999999999", "FREQ=MONTHLY;COUNT=-4;INTERVAL=-2"}) {
        SCOPED_TRACE(rule);
        const Event event(at(2025, 3, 3, 10), at(2025, 3, 3, 11), JSONValue(rule));
        EXPECT_EQ(PlanAvailability::eventOccursOn(event, at(2025, 4, 3), dates),
                  walkedOccursOn(event, at(2025, 4, 3), dates));
    }
    // Ten thousand unknown parts must not hide the FREQ that stands before them.
    std::string huge = "FREQ=DAILY";
    for (int i = 0; i < 10000; ++i) huge += ";X" + std::to_string(i) + "=1";
    EXPECT_TRUE(PlanAvailability::eventOccursOn(Event(at(2025, 3, 3), 0, JSONValue(huge)), at(2025, 3, 9), dates));
}

}  // namespace
}  // namespace morvane
