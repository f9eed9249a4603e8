/*
 * Checks the month grid, the week strip and the day list of the calendar, including what they show
 * for odd stored values. Documents are built from JSON text and read through a context with a
 * fixed clock and zone, so the expected days don't move. The first tests compare dates and single
 * cells with recorded or written values. The later ones check monthCells against cell(), then
 * against itself after edits, because it keeps part of its reading between calls on one thread.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using namespace morvane::CalendarLogic;
using testsupport::TestContext;

namespace {

// Wednesday 4 March 2026, 10:00 in New York.
TestContext newYorkContext() {
    // The instant is 15:00 UTC, so the date is 4 March in UTC as well, and a UTC context can share
    // it.
    return TestContext(1772636400000, "America/New_York");
}

// Every argument is JSON text, so a settings value given as text needs its own quotes inside. The
// defaults stand for a document with no assignments, no classes and a null plan.
PlannerData documentWith(std::string_view settings, std::string_view assignments = "[]",
                         std::string_view classes = "[]", std::string_view plan = "null") {
    PlannerData data;
    data.set("settings", JSONParser::parse(settings));
    data.set("assignments", JSONParser::parse(assignments));
    data.set("classes", JSONParser::parse(classes));
    data.set("plan", JSONParser::parse(plan));
    return data;
}

// Empty fields between separators are kept, but getline yields nothing after a final separator, so
// a line whose last column is empty comes out one field short.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
    return fields;
}

}  // namespace

// Month grids and weekday names against JavaScript's Date in two zones, for 2024 to 2026 and odd
// settings (text, negative, beyond the week, fractional, junk).
TEST(CalendarGrid, MonthGridsMatchJavaScript) {
    const auto fixture = testsupport::fixture("calendar/month_grids.tsv");
    std::istringstream lines(testsupport::readFile(fixture));
    std::size_t cases = 0;
    for (std::string line; std::getline(lines, line); ++cases) {
        const std::vector<std::string> f = split(line, '\t');
        // Has to stop the test here, as the fields are read by index below.
        ASSERT_EQ(f.size(), 9u) << line;
        SCOPED_TRACE(line);
        const JSDate dates = testsupport::datesIn(f[0]);
        // The setting is pasted in as raw JSON, so the fixture can hold text, numbers or fractions
        // in this column.
        const PlannerData data = documentWith(R"({"weekStart":)" + f[1] + "}");
        // Noon on the 15th is well inside the month in either zone, so no shift can move it into a
        // neighbouring month.
        const auto days = monthDays(dates.local(std::stoll(f[2]), std::stoll(f[3]), 15, 12, 0, 0, 0), data, dates);
        ASSERT_FALSE(days.empty());
        EXPECT_EQ(JSDate::isoString(days.front().date), f[4]);
        EXPECT_EQ(std::to_string(days.size()), f[5]);
        // The trailing count stops at days.size() - lead, so a day already counted as leading
        // can't be counted twice.
        std::size_t lead = 0, trail = 0;
        while (lead < days.size() && days[lead].other) ++lead;
        while (trail < days.size() - lead && days[days.size() - 1 - trail].other) ++trail;
        EXPECT_EQ(std::to_string(lead), f[6]);
        EXPECT_EQ(std::to_string(trail), f[7]);
        std::string names;
        for (const std::string& name : weekdayNames(data)) names += (names.empty() ? "" : ",") + name;
        EXPECT_EQ(names, f[8]);
    }
    // Guards against a shortened fixture, which the loop alone would accept.
    EXPECT_EQ(cases, 1008u) << fixture;
}

TEST(CalendarGrid, WeeksAndInvalidDates) {
    const TestContext context = newYorkContext();
    const JSDate& dates = context.dates();
    const PlannerData monday = documentWith(R"({"weekStart":"1"})");
    // Week 0 holds today, 4 March, and the text "1" starts it on Monday the 2nd. Without a setting
    // weeks start on Sunday, so week -1 goes back from 1 March to 22 February.
    EXPECT_EQ(dates.dayKey(calWeekStart(0, monday, context)), "2026-03-02");
    EXPECT_EQ(dates.dayKey(calWeekStart(-1, documentWith("{}"), context)), "2026-02-22");
    // 8 March is a Sunday and so the last day of a week that starts on Monday.
    EXPECT_EQ(dates.dayKey(startOfWeek(dates.local(2026, 3, 8, 12, 0, 0, 0), monday, dates)), "2026-03-02");
    // An invalid date gives an empty month grid, but a week of invalid days.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(monthDays(nan, monday, dates).empty());
    EXPECT_TRUE(std::isnan(startOfWeek(nan, monday, dates)));
    for (const double t : weekDays(nan, dates)) EXPECT_TRUE(std::isnan(t));
    // Across the spring change the days keep their time of day.
    const auto days = weekDays(dates.local(2026, 3, 6, 9, 30, 0, 0), dates);
    // weekDays counts from the day it is given, Friday the 6th, so index 3 is Monday. The clocks
    // change on the 8th; adding 72 hours would give 10:30.
    EXPECT_EQ(dates.localStamp(days[3]), "2026-03-09T09:30:00");
}

TEST(CalendarGrid, CellsPillsDotsAndHeat) {
    // 10 March has two items and 11 March has eight, which brings out both forms of a cell. c2 has
    // no colour, h1 has no class and zz names a class that doesn't exist.
    const std::string assignments = R"([
        {"id":"t1","title":"Test","type":"test","classId":"c1","dueDate":"2026-03-10T09:00:00"},
        {"id":"t2","title":null,"type":"test","classId":"c2","dueDate":"2026-03-10T08:00:00","completed":true},
        {"id":"e1","type":"essay","classId":"c1","dueDate":"2026-03-11T09:00:00"},
        {"id":"q1","type":"quiz","classId":"c2","dueDate":"2026-03-11T10:00:00"},
        {"id":"h1","type":"homework","dueDate":"2026-03-11T11:00:00"},
        {"id":"h2","type":"homework","classId":"zz","dueDate":"2026-03-11T12:00:00"},
        {"id":"h3","type":"homework","classId":"c1","dueDate":"2026-03-11T13:00:00","completed":1},
        {"id":"h4","type":"homework","classId":"c3","dueDate":"2026-03-11T14:00:00"},
        {"id":"h5","type":"homework","classId":"c4","dueDate":"2026-03-11T15:00:00"},
        {"id":"h6","type":"homework","classId":"c5","dueDate":"2026-03-11T16:00:00"}])";
    const std::string classes = R"([{"id":"c1","color":"#111"},{"id":"c2"},{"id":"c3","color":"#333"},
        {"id":"c4","color":"#444"},{"id":"c5","color":"#555"}])";
    // Only s1 and s2 count as left to do on the 10th: s3 is done, s4 points to no assignment and
    // the day key of s5 is a number.
    const std::string plan = R"({"sessions":[
        {"id":"s1","assignmentId":"t1","dayKey":"2026-03-10","start":600,"minutes":30},
        {"id":"s2","assignmentId":"t1","dayKey":"2026-03-10","start":540,"minutes":"45"},
        {"id":"s3","assignmentId":"t1","dayKey":"2026-03-10","start":500,"minutes":20,"done":true},
        {"id":"s4","assignmentId":"gone","dayKey":"2026-03-10","start":400,"minutes":20},
        {"id":"s5","assignmentId":"t1","dayKey":20260310,"start":400,"minutes":20}]})";
    const PlannerData data = documentWith("{}", assignments, classes, plan);
    const TestContext context = newYorkContext();
    const JSDate& dates = context.dates();

    const MonthCell two =
        cell(dates.local(2026, 3, 10, 0, 0, 0, 0), false, dates.local(2026, 3, 10, 18, 0, 0, 0), true, data, context);
    // A day with two items shows them as pills, with t1 first although t2 is due earlier. A null
    // title becomes empty text, and a class without a colour gives the word "undefined".
    EXPECT_EQ(two.pills, (std::vector<Pill>{{"t1", "Test", "#111", false}, {"t2", "", "undefined", true}}));
    EXPECT_TRUE(two.dots.empty());
    // The finished t2 is not counted as heavy, and a single heavy item is no conflict.
    EXPECT_EQ(two.heavy, 1);
    EXPECT_FALSE(two.conflict());
    // The comparison is exact, so the sum is written out instead of 0.18, which may be a different
    // double.
    EXPECT_EQ(two.heatAlpha, 0.1 + 0.08);
    EXPECT_TRUE(two.isSel);
    EXPECT_FALSE(two.isToday);
    EXPECT_EQ(two.planLeft, 2);
    EXPECT_EQ(two.planMinutes, JSONValue("04530"));  // 0, then "45" by start, then 30

    const MonthCell many = cell(dates.local(2026, 3, 11, 0, 0, 0, 0), false, std::nullopt, true, data, context);
    EXPECT_TRUE(many.pills.empty());
    // Dots stand for distinct classes, not items, and stop at five. c1, c2, no class, zz and c3
    // fill them, so c4 and c5 are left out. An unknown class gives no colour, unlike a known one
    // that lacks it.
    EXPECT_EQ(many.dots,
              (std::vector<std::optional<std::string>>{"#111", "undefined", std::nullopt, std::nullopt, "#333"}));
    EXPECT_EQ(many.heavy, 2);
    EXPECT_TRUE(many.conflict());
    // Seven open items give 0.42; another 0.08 for each would have reached 0.66.
    EXPECT_EQ(many.heatAlpha, 0.42);
    EXPECT_EQ(many.planMinutes, JSONValue(0));

    const MonthCell off = cell(dates.local(2026, 3, 11, 0, 0, 0, 0), true, std::nullopt, false, data, context);
    EXPECT_EQ(off.heatAlpha, std::nullopt);
    EXPECT_TRUE(off.other);

    std::vector<std::string> order;
    for (const JSONValue& item : dayViewItems(dates.local(2026, 3, 11, 0, 0, 0, 0), data, dates))
        order.push_back(JS::toString(item["id"]));
    // Open items come first by due time, so the finished h3, due at 13:00, follows h6, due at
    // 16:00.
    EXPECT_EQ(order, (std::vector<std::string>{"e1", "q1", "h1", "h2", "h4", "h5", "h6", "h3"}));
    // The type must match exactly and the item must be open: "Test", the finished quiz and the
    // bare 5 add nothing.
    EXPECT_EQ(heavyCount(JSONParser::parse(R"([{"type":"test"},{"type":"Test"},{"type":"quiz","completed":1},5])")
                             .arrayValue()
                             .value()),
              1);

    // Week 1 begins on Sunday 8 March, which puts Tuesday the 10th at index 2.
    const std::vector<WeekDay> strip = week(1, std::nullopt, data, context);
    ASSERT_EQ(strip.size(), 7u);
    EXPECT_EQ(strip[2].key, "2026-03-10");
    EXPECT_EQ(strip[2].name, "Tue");
    ASSERT_EQ(strip[2].events.size(), 2u);
    EXPECT_EQ(strip[2].events[0].id, "t2");  // by due time
    // Unlike planLeft, the strip keeps finished sessions. They are ordered by start: s3 at 500, s2
    // at 540, s1 at 600.
    ASSERT_EQ(strip[2].study.size(), 3u);
    EXPECT_EQ(strip[2].study[0].id, "s3");
    EXPECT_EQ(strip[2].study[0].color, std::nullopt);
    EXPECT_EQ(strip[2].study[1].minutes, JSONValue("45"));
}

// The whole grid at once gives, cell for cell, what cell() gives day by day: due dates of every
// kind, items outside the grid and on its edges, completed and non-object items, and sessions
// whose day key is no text or whose assignment is gone.
TEST(CalendarGrid, MonthCellsEqualCellByCell) {
    // With weeks from Monday the March grid runs from 23 February to 5 April. So d falls one day
    // before it, while e and f are on its last two days. The number in g is 08:00 on 10 March in
    // New York.
    const std::string assignments = R"([
        {"id":"a","type":"test","classId":"c1","dueDate":"2026-03-10T09:00:00"},
        {"id":"b","type":"test","classId":"c2","dueDate":"2026-03-10T23:59:59.999"},
        {"id":"c","type":"quiz","classId":"c1","dueDate":"2026-03-10T00:00:00","completed":true},
        {"id":"d","type":"essay","dueDate":"2026-02-22T12:00:00"},
        {"id":"e","dueDate":"2026-04-04T08:00:00"},
        {"id":"f","dueDate":"2026-04-05T08:00:00"},
        {"id":"g","dueDate":1773144000000},
        {"id":"h","dueDate":null}, {"id":"i"}, {"id":"j","dueDate":"soon"}, 7, null,
        {"id":"k","classId":["x"],"dueDate":"2026-03-10T12:00:00"},
        {"id":"l","dueDate":"2026-03-18T09:00:00Z"}])";
    const std::string plan = R"({"sessions":[
        {"id":"s1","assignmentId":"a","dayKey":"2026-03-10","start":600,"minutes":30},
        {"id":"s2","assignmentId":"a","dayKey":"2026-03-10","start":540,"minutes":"45"},
        {"id":"s3","assignmentId":"b","dayKey":"2026-02-22","start":500,"minutes":20,"done":true},
        {"id":"s4","assignmentId":"gone","dayKey":"2026-03-11","start":400,"minutes":20},
        {"id":"s5","assignmentId":"a","dayKey":20260311,"start":400,"minutes":20},
        {"id":"s6","assignmentId":"a","dayKey":"2026-04-04","minutes":5}, 3]})";
    const PlannerData data =
        documentWith(R"({"weekStart":1})", assignments, R"([{"id":"c1","color":"#111"},{"id":"c2"}])", plan);
    const TestContext context = newYorkContext();
    const JSDate& dates = context.dates();
    // Late March and early April share some days, so the same items are placed in two different
    // grids.
    for (const double d : {dates.local(2026, 3, 20, 15, 0, 0, 0), dates.local(2026, 4, 1, 0, 0, 0, 0)}) {
        const std::vector<MonthCell> cells = monthCells(d, dates.local(2026, 3, 10, 8, 0, 0, 0), true, data, context);
        const std::vector<MonthDay> days = monthDays(d, data, dates);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(cells.size(), days.size());
        for (std::size_t i = 0; i < days.size(); ++i) {
            SCOPED_TRACE(dates.dayKey(days[i].date));
            EXPECT_EQ(cells[i],
                      cell(days[i].date, days[i].other, dates.local(2026, 3, 10, 8, 0, 0, 0), true, data, context));
        }
    }
    const std::vector<MonthCell> march =
        monthCells(dates.local(2026, 3, 20, 15, 0, 0, 0), std::nullopt, false, data, context);
    // Dereferences the search result unchecked, so the key has to be a day of the March grid.
    const auto on = [&](std::string_view key) { return *std::ranges::find(march, key, &MonthCell::key); };
    // Five items fall on this day, but a and c share c1, which leaves four dots.
    EXPECT_EQ(on("2026-03-10").dots.size(), 4u);  // c1, c2, none (g), ["x"]; done items count
    EXPECT_EQ(on("2026-03-10").planMinutes, JSONValue("04530"));
    EXPECT_EQ(on("2026-02-23").pills.size(), 0u);
    EXPECT_TRUE(monthCells(std::numeric_limits<double>::quiet_NaN(), std::nullopt, true, data, context).empty());
}

// A grid keeps what it read of the due dates for the next: an edit to the list, in place or by a
// new list, and another zone are seen by the next grid.
TEST(CalendarGrid, MonthCellsFollowTheListAndTheZone) {
    // 02:00 UTC on 10 March is 22:00 on the 9th in New York, so the zone alone decides the day.
    PlannerData data = documentWith("{}", R"([{"id":"a","dueDate":"2026-03-10T02:00:00Z"}])");
    const TestContext newYork = newYorkContext();
    const TestContext utc(1772636400000, "UTC");
    const double march = newYork.dates().local(2026, 3, 20, 15, 0, 0, 0);
    // Reads ids from pills, so it suits days with few items; a crowded day shows dots and would
    // return none.
    const auto idsOn = [&](const TestContext& context, std::string_view key) {
        std::vector<std::string> ids;
        for (const MonthCell& c : monthCells(march, std::nullopt, false, data, context)) {
            if (c.key != key) continue;
            for (const Pill& p : c.pills) ids.push_back(p.id);
        }
        return ids;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(idsOn(newYork, "2026-03-09"), Ids{"a"});
    // Switching zone between calls on the same unchanged document shows that days worked out for
    // one zone aren't reused for the other.
    EXPECT_EQ(idsOn(utc, "2026-03-10"), Ids{"a"});
    EXPECT_EQ(idsOn(utc, "2026-03-09"), Ids{});
    // Refers into the document's current list, so it must not be used once data.set below has
    // replaced that list.
    JSONValue::Array& list = *data.mutableValue("assignments")->mutableArray();
    list.push_back(JSONParser::parse(R"({"id":"b","dueDate":"2026-03-10T12:00:00Z"})"));
    EXPECT_EQ(idsOn(utc, "2026-03-10"), (Ids{"a", "b"}));
    data.mutableValue("assignments")->mutableElement(0)->mutableObject()->set("dueDate", JSONValue("2026-03-11"));
    EXPECT_EQ(idsOn(utc, "2026-03-10"), Ids{"b"});
    EXPECT_EQ(idsOn(utc, "2026-03-11"), Ids{"a"});
    // The new list has one record, on a day that was asked for before, so a stale reading would
    // still return b.
    data.set("assignments", JSONParser::parse(R"([{"id":"d","dueDate":"2026-03-10T12:00:00Z"}])"));
    EXPECT_EQ(idsOn(utc, "2026-03-10"), Ids{"d"});
    EXPECT_EQ(idsOn(newYork, "2026-03-10"), Ids{"d"});
}

// A grid after each edit equals one read afresh on another thread, which keeps nothing: dates
// moved, records added, removed and replaced, ids doubled and gone with sessions on them.
TEST(CalendarGrid, MonthCellsAfterEditsEqualAFreshRead) {
    // s2 points to x, which doesn't exist yet, and s3 names no assignment. The edits below add x
    // and later rename it, so its session gains and loses its assignment.
    PlannerData data = documentWith(R"({"weekStart":1})", R"([
        {"id":"a","type":"test","classId":"c1","dueDate":"2026-03-10T09:00:00"},
        {"id":"b","type":"test","classId":"c2","dueDate":"2026-03-10T23:59:59.999"},
        {"id":"c","dueDate":"2026-03-12T10:00:00"}, 7, {"id":"d","dueDate":"soon"},
        {"id":"e","dueDate":"2026-03-24T08:00:00"}, {"dueDate":"2026-03-25T08:00:00"}])",
                                    R"([{"id":"c1","color":"#111"},{"id":"c2"}])", R"({"sessions":[
        {"id":"s1","assignmentId":"a","dayKey":"2026-03-10","start":600,"minutes":30},
        {"id":"s2","assignmentId":"x","dayKey":"2026-03-11","start":400,"minutes":20},
        {"id":"s3","dayKey":"2026-03-12","start":400,"minutes":20}]})");
    const TestContext context = newYorkContext();
    const JSDate& dates = context.dates();
    const double march = dates.local(2026, 3, 20, 15, 0, 0, 0);
    // join() finishes the other thread before cells is returned and before the next edit, so the
    // document is never read and changed at once.
    const auto fresh = [&] {
        std::vector<MonthCell> cells;
        std::thread([&] { cells = monthCells(march, std::nullopt, true, data, context); }).join();
        return cells;
    };
    // Fetches the list anew at each use, since the last edit puts another in its place.
    const auto list = [&] { return data.mutableValue("assignments")->mutableArray(); };
    const auto record = [](std::string_view json) { return JSONParser::parse(json); };
    // The edits build on one another and their positions refer to the list as earlier edits left
    // it, so they can't be reordered. For example, x goes in at position 1 and moves to the front
    // once the first a is erased. Position 3 then holds the bare 7 that f replaces, position 5
    // holds e, and position 0 is still x when its id becomes y.
    const std::function<void()> edits[] = {
        [&] { list()->at(2).mutableObject()->set("dueDate", JSONValue("2026-03-24T07:00:00")); },
        [&] { list()->insert(list()->begin() + 1, record(R"({"id":"x","dueDate":"2026-03-11T08:00:00"})")); },
        [&] { list()->push_back(record(R"({"id":"a","dueDate":"2026-03-02T08:00:00"})")); },
        [&] { list()->erase(list()->begin()); },
        [&] { list()->pop_back(); },
        [&] { list()->at(3) = record(R"({"id":"f","dueDate":"2026-03-11T08:00:00"})"); },
        [&] { list()->erase(list()->begin() + 5); },
        [&] { list()->at(0).mutableObject()->set("id", JSONValue("y")); },
        [&] { data.set("assignments", record(R"([{"id":"a","dueDate":"2026-03-10T12:00:00Z"}])")); },
    };
    // Also fills this thread's kept reading, so the first edit already meets an older state.
    EXPECT_EQ(monthCells(march, std::nullopt, true, data, context), fresh());
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        // Names the failing edit by its index.
        SCOPED_TRACE(i);
        edits[i]();
        EXPECT_EQ(monthCells(march, std::nullopt, true, data, context), fresh());
    }
}
