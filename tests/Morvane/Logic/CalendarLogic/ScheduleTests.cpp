/*
 * Tests the weekly schedule built from planner data, along with the helpers that assign lanes,
 * match titles to classes, pick colours and format times. documentWith assembles the data from
 * JSON snippets and newYorkContext fixes the clock, and the schedule tests pass both to schedule
 * and check the blocks, range and totals it returns. Several expected values follow JavaScript's
 * number and text conversions, odd results included, so they should not be tidied. The one-decimal
 * format is also compared with a fixture and, where node is installed, with live output.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/fixtures/ToFixedOracle.h"

using namespace morvane;
using namespace morvane::CalendarLogic;
using testsupport::TestContext;

namespace {

// Wednesday 4 March 2026, 10:00 in New York.
TestContext newYorkContext() {
    // The instant is 15:00 UTC. The tests rely on it for today being index 3 of the week and for
    // nowMin being 600.
    return TestContext(1772636400000, "America/New_York");
}

// Each argument is JSON text for one section, and the defaults stand for no events, no plan and no
// classes. The assignment a1 is present in every document because session refers to it.
PlannerData documentWith(std::string_view settings, std::string_view calEvents = "[]", std::string_view plan = "null",
                         std::string_view classes = "[]") {
    PlannerData data;
    data.set("settings", JSONParser::parse(settings));
    data.set("calEvents", JSONParser::parse(calEvents));
    data.set("plan", JSONParser::parse(plan));
    data.set("classes", JSONParser::parse(classes));
    data.set("assignments", JSONParser::parse(R"([{"id":"a1","title":"Lab"}])"));
    return data;
}

// One empty list per weekday, so that study windows do not stretch the visible hours.
constexpr const char* kNoWindows = R"({"studyWindows":[[],[],[],[],[],[],[]]})";

// Sets only the start and end, in minutes after midnight; scheduleLanes fills in the lanes.
Block block(double s, double e) {
    Block b;
    b.s = s;
    b.e = e;
    return b;
}

// The minutes text is inserted unquoted, so a caller can pass a number such as 30 or a JSON string
// with its own quotes.
std::string session(std::string_view id, std::string_view dayKey, double start, double end, std::string_view minutes) {
    return R"({"id":")" + std::string(id) + R"(","assignmentId":"a1","title":"Study","dayKey":")" +
           std::string(dayKey) + R"(","start":)" + std::to_string(start) + R"(,"end":)" + std::to_string(end) +
           R"(,"minutes":)" + std::string(minutes) + "}";
}

}  // namespace

TEST(Schedule, EmptyWeekAndWindows) {
    const Schedule empty = schedule(0, documentWith(kNoWindows), newYorkContext());
    // An empty week shows 480 to 900, that is 8:00 to 15:00, with an hour mark at both ends. The
    // odd height is what 420 times 1.1 gives in doubles, so the comparison is meant to be exact.
    EXPECT_EQ(empty.lo, 480);
    EXPECT_EQ(empty.hi, 900);
    EXPECT_EQ(empty.hours, (std::vector<double>{480, 540, 600, 660, 720, 780, 840, 900}));
    EXPECT_EQ(empty.height(), 462.00000000000006);
    ASSERT_EQ(empty.days.size(), 7u);
    EXPECT_EQ(empty.days[0].key, "2026-03-01");
    EXPECT_EQ(empty.days[0].name, "Sun");
    EXPECT_TRUE(empty.days[3].isToday);
    EXPECT_EQ(empty.nowMin, 600);
    EXPECT_FALSE(empty.hasFeeds);

    const Schedule widened = schedule(
        0,
        documentWith(
            R"({"studyWindows":[[],[{"start":"06:30","end":"20:00"},{"start":"9","end":"8"}],[],[],[],[],[]]})"),
        newYorkContext());
    // 06:30 is minute 390, which is rounded down to the full hour 360. 20:00 is 1200, already a
    // full hour.
    EXPECT_EQ(widened.lo, 360);
    EXPECT_EQ(widened.hi, 1200);

    // The session starts at 430, so the top moves to 420. Its end would fit far sooner, but the
    // range keeps the seven hours of the empty week and runs to 840.
    const std::string plan = R"({"sessions":[)" + session("s1", "2026-03-04", 430, 460, "30") + "]}";
    const Schedule early = schedule(0, documentWith(kNoWindows, "[]", plan), newYorkContext());
    EXPECT_EQ(early.lo, 420);
    EXPECT_EQ(early.hi, 840);
    EXPECT_EQ(early.studyCount, 1);
    EXPECT_EQ(early.studyMinutes, JSONValue(30));
}

TEST(Schedule, Lanes) {
    // The second block overlaps the first and takes lane 1. The third starts just as the first
    // ends, so it reuses lane 0. All three belong to one overlapping group and therefore report
    // two lanes.
    const std::vector<Block> laned = scheduleLanes({block(540, 600), block(570, 660), block(600, 630)});
    std::vector<std::pair<std::int64_t, std::int64_t>> lanes;
    for (const Block& b : laned) lanes.emplace_back(b.lane, b.lanes);
    EXPECT_EQ(lanes, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 2}, {1, 2}, {0, 2}}));

    // Of two blocks with the same start, the longer one is placed first.
    const std::vector<Block> sameStart = scheduleLanes({block(540, 560), block(540, 600)});
    EXPECT_EQ(sameStart[0].e, 600);
    EXPECT_EQ(sameStart[0].lane, 0);

    // A block that starts exactly when the previous one ends opens a new group and has the full
    // width.
    const std::vector<Block> touching = scheduleLanes({block(540, 600), block(600, 660)});
    EXPECT_EQ(touching[1].lanes, 1);
    // The third block starts 40 minutes after the second ends, yet it still shares their group and
    // its two lanes.
    const std::vector<Block> unreadable = scheduleLanes({block(540, NAN), block(600, 660), block(700, 710)});
    EXPECT_EQ(unreadable[2].lanes, 2);  // a NaN end keeps the group open
}

TEST(Schedule, PixelsStudyTotalsAndCuts) {
    // The first session lasts five minutes but states 0, and the second gives its minutes as the
    // string "45". Zero falls back to the length, 5, and adding a string then joins the two as
    // text, giving "545".
    const std::string plan = R"({"sessions":[)" + session("s1", "2026-03-04", 600, 605, "0") + "," +
                             session("s2", "2026-03-04", 610, 650, "\"45\"") + "]}";
    // New York is five hours behind UTC on this date, so the event runs from 23:00 on Wednesday to
    // 01:00 on Thursday. It is cut at midnight, 1440, and the remaining hour is not shown on
    // Thursday.
    const std::string events = R"([{"feedId":"f","title":"Late","start":"2026-03-05T04:00:00.000Z",)"
                               R"("end":"2026-03-05T06:00:00.000Z","allDay":false,"rrule":null,"exdates":[]}])";
    const Schedule week = schedule(0, documentWith(kNoWindows, events, plan), newYorkContext());
    const std::vector<Block>& wednesday = week.days[3].blocks;
    ASSERT_EQ(wednesday.size(), 3u);
    // A five-minute block is still drawn 18 high. The next session starts only ten minutes later,
    // so it is moved down to leave a gap of 2.
    EXPECT_EQ(wednesday[0].h, 18);
    EXPECT_NEAR(wednesday[1].y, wednesday[0].y + 18 + 2, 1e-9);  // pushed below the short block
    EXPECT_EQ(week.studyMinutes, JSONValue("545"));              // 0 counts its length, "45" joins as text
    EXPECT_EQ(wednesday[2].s, 1380);
    EXPECT_EQ(wednesday[2].e, 1440);
    EXPECT_EQ(wednesday[2].title, "Late");
    EXPECT_TRUE(week.days[4].blocks.empty());
    EXPECT_EQ(week.hi, 1440);
    EXPECT_EQ(week.periods, 1);
}

TEST(Schedule, InvalidClock) {
    // With no valid time the week must still be built. The dates and the current minute stay NaN,
    // while the day number and weekday are expected as 0.
    TestContext context(std::numeric_limits<double>::quiet_NaN(), "America/New_York");
    const Schedule week = schedule(0, documentWith(kNoWindows), context);
    for (const ScheduleDay& day : week.days) {
        EXPECT_TRUE(std::isnan(day.date));
        EXPECT_EQ(day.key, "NaN-NaN-NaN");
        EXPECT_EQ(day.dayNumber, 0);
        EXPECT_EQ(day.weekday, 0);
    }
    EXPECT_TRUE(std::isnan(week.nowMin));
    // An offset this large lies far outside the range of a JavaScript date, so the answer has to
    // be NaN and not a wrapped number.
    EXPECT_TRUE(
        std::isnan(calWeekStart(std::numeric_limits<std::int64_t>::max() / 2, documentWith("{}"), newYorkContext())));
}

TEST(ScheduleFeeds, ClassMatchingAndColours) {
    const PlannerData data = documentWith(
        "{}", "[]", "null",
        R"([{"id":"c1","name":"Chemistry","color":"#111"},{"id":"c2","name":"Chem"},{"id":"c3","name":"AP Chem","color":"#333"},
            {"id":"c4","name":"PE","color":"#444"},{"id":"c5","name":"Art"},{"id":"c6","name":"Chem"}])");
    // Names match as whole words after normalising, so "Biochemistry" finds nothing. The longer
    // name wins over list order: "AP Chem period 3" gives c3 although "Chem" comes earlier.
    // Between the two classes named "Chem" the first is taken. The two-letter "PE" matches
    // nothing, while the three-letter "Art" does.
    const struct {
        const char* title;
        const char* classId;  // "" for none
    } cases[] = {{"Chemistry", "c1"},
                 {"AP chemistry lab", "c1"},
                 {"CHEMISTRY-101", "c1"},
                 {"Biochemistry", ""},
                 {"AP Chem period 3", "c3"},
                 {"Chem quiz", "c2"},
                 {"PE", ""},
                 {"Art history", "c5"},
                 {"AP Chem \u2014 Lab!", "c3"},
                 {"", ""}};
    for (const auto& c : cases) {
        const auto cls = scheduleClassFor(JSONValue(c.title), data);
        EXPECT_EQ(cls ? JS::toString((*cls)["id"]) : "", c.classId) << c.title;
    }
    // Text is lower-cased and each run of punctuation and spaces becomes one space, with none left
    // at the ends. The number 0 gives an empty string, not "0".
    EXPECT_EQ(schNorm(JSONValue("AP Chem \u2014 Lab!")), "ap chem lab");
    EXPECT_EQ(schNorm(JSONValue(0)), "");
    EXPECT_EQ(scheduleColorFor(JSONValue("AP Chem"), data), "#333");
    EXPECT_EQ(scheduleColorFor(std::nullopt, data), "#4F46E5");
    // A matched class without a colour falls back to the title's hash, like no class at all.
    EXPECT_EQ(scheduleColorFor(JSONValue("Art history"), data), scheduleColorFor(JSONValue("art  HISTORY!"), data));
    // No class matches, so the title's character codes choose the colour: 97 * 31 + 98 is 3105,
    // and modulo 10 that is entry 5.
    EXPECT_EQ(scheduleColorFor(JSONValue("ab"), data), palette[(97 * 31 + 98) % 10]);
}

TEST(ScheduleFeeds, AllDayLabels) {
    const std::string events =
        R"([{"title":"Trip","start":"2026-03-03T05:00:00.000Z","end":"2026-03-05T05:00:00.000Z","allDay":true},
            {"title":"Trip","start":"2026-03-04T05:00:00.000Z","end":"2026-03-05T05:00:00.000Z","allDay":true},
            {"start":"2026-03-04T05:00:00.000Z","end":"2026-03-05T05:00:00.000Z","allDay":true},
            {"start":"2026-03-04T05:00:00.000Z","end":"2026-03-04T05:00:00.000Z","allDay":true},
            {"title":"Week","start":"2026-03-01T05:00:00.000Z","end":"2026-03-08T05:00:00.000Z","allDay":true},
            {"title":"Day","start":"2026-03-04T05:00:00.000Z","end":"2026-03-05T05:00:00.000Z","allDay":true}])";
    const PlannerData data = documentWith("{}", events);
    const JSDate dates = testsupport::datesIn("America/New_York");
    // 05:00 UTC is local midnight here. The two trips merge into one label, but the two untitled
    // events stay separate and come first. The event whose end equals its start still shows on
    // that day.
    EXPECT_EQ(scheduleDayLabelsFor(dates.local(2026, 3, 4, 12, 0, 0, 0), data, dates),
              (std::vector<std::string>{"Event", "Event", "Day", "Trip", "Week"}));
    // The end is exclusive: the trips end at midnight on the 5th and are gone, while the week runs
    // through the 7th.
    EXPECT_EQ(scheduleDayLabelsFor(dates.local(2026, 3, 5, 12, 0, 0, 0), data, dates),
              (std::vector<std::string>{"Week"}));
}

TEST(ScheduleFormat, Labels) {
    // Minutes within the hour are dropped. 1440 wraps round to midnight and NaN reads as midnight,
    // but -30 rounds down to hour -1 and does not wrap.
    const struct {
        double minutes;
        const char* label;
    } hours[] = {{0, "12 AM"},  {60, "1 AM"},    {90, "1 AM"},    {720, "12 PM"}, {750, "12 PM"},
                 {780, "1 PM"}, {1439, "11 PM"}, {1440, "12 AM"}, {NAN, "12 AM"}, {-30, "-1 AM"}};
    for (const auto& c : hours) EXPECT_EQ(hourLabel(c.minutes), c.label) << c.minutes;

    // Values convert as JavaScript would: true is 1, "90" is 90, [75] is 75 and an object is NaN.
    // Rounding comes before the split into hours, so 59.5 becomes 60 and prints "1h". Negative
    // values print as zero.
    const struct {
        const char* json;  // "" for no value
        const char* text;
    } durations[] = {{"", "0m"},     {"0", "0m"},       {"null", "0m"},       {"\"\"", "0m"},   {"false", "0m"},
                     {"true", "1m"}, {"45", "45m"},     {"60", "1h"},         {"90", "1h 30m"}, {"59.5", "1h"},
                     {"0.4", "0m"},  {"-5", "0m"},      {"\"90\"", "1h 30m"}, {"120", "2h"},    {"125", "2h 5m"},
                     {"{}", "NaNh"}, {"[75]", "1h 15m"}};
    for (const auto& c : durations) {
        const std::string json = c.json;
        EXPECT_EQ(json.empty() ? fmtDur(std::nullopt) : fmtDur(JSONParser::parse(json)), c.text) << json;
    }
    EXPECT_EQ(fmtDur(150.0), "2h 30m");
    EXPECT_EQ(fmtDur(INFINITY), "Infinityh");

    // Rounding looks at the exact stored double. 2.25 is a true tie and goes away from zero to
    // 2.3, while 1.45 is stored slightly below its written value and gives 1.4. A small negative
    // keeps its sign as "-0.0", but negative zero loses it. From 1e21 on, the exponent form
    // appears.
    const struct {
        double x;
        const char* text;
    } fixed[] = {{2.25, "2.3"},          {1.45, "1.4"},
                 {0.05, "0.1"},          {0.04, "0.0"},
                 {0.03, "0.0"},          {-0.04, "-0.0"},
                 {-0.0, "0.0"},          {3, "3.0"},
                 {0.15, "0.1"},          {0.25, "0.3"},
                 {-2.25, "-2.3"},        {NAN, "NaN"},
                 {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
                 {1e21, "1e+21"},        {123456.789, "123456.8"}};
    for (const auto& c : fixed) EXPECT_EQ(toFixed1String(c.x), c.text) << c.x;
    EXPECT_EQ(toFixed1(-2.25), -2.3);
    // The numeric version keeps the negative zero, which an == comparison would not reveal.
    EXPECT_TRUE(std::signbit(toFixed1(-0.04)));
    EXPECT_EQ(toFixed1(1e300), 1e300);
}

// One decimal as JavaScript's toFixed(1) writes it, from the committed fixture and, when node
// is installed, on 100,000 more doubles live.
TEST(ScheduleFormat, ToFixedOneMatchesJavaScript) {
    const auto fixture = testsupport::fixture("calendar/tofixed1.tsv");
    // The full count is required, so a short or empty fixture cannot pass.
    EXPECT_EQ(testsupport::compareToFixed(testsupport::readFile(fixture)), 2000u) << fixture;
    if (!testsupport::haveNode()) return;
    const auto live = testsupport::runCommand("node " + testsupport::toolsDir() + "/tofixed1_oracle.js 100000");
    // Asserted, not merely expected, because the next line dereferences the result.
    ASSERT_TRUE(live);
    EXPECT_EQ(testsupport::compareToFixed(*live), 100000u);
}
