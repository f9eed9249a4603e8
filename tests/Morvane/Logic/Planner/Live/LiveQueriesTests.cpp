/*
 * Checks the read-only side of the plan: which sessions are upcoming, startable or missed at a
 * given minute, how they are grouped, looked up and summed, and how times are turned into dates
 * and text. Most tests share one document whose sessions sit at the edges of these rules and are
 * stored out of order, so a result shows whether a query sorts or keeps the stored order. The
 * clock comes in through a context. Where NaN is the expected answer a special comparison is used,
 * since NaN never equals itself.
 */
#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "tests/Morvane/Logic/Planner/Live/LiveTestDocuments.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using livetest::march;
using testsupport::json;

// The ids tell the cases apart: "gone" belongs to an assignment that doesn't exist, "closed" to a
// completed one, and "done" is finished itself. "e900" lasts 60 minutes by its start and end but
// has 30 in "minutes". The day keys "2025-9-30" and "2025-10-02" are there because they sort
// differently as text and as dates.
PlannerData queriesDocument() {
    return livetest::liveDocument(R"({
        "assignments":[{"id":"a","title":"Essay"},{"id":"c","title":"Done","completed":true},{"id":"p","dueDate":"2025-03-20T12:00"},
                       {"id":"s","studyFor":"p","dueDate":"2025-03-10T12:00"},{"id":"o","studyFor":"gone","dueDate":"2025-03-12T12:00"},
                       {"id":"c","title":"A later record with a taken id"}],
        "plan":{"sessions":[
          {"id":"e900","assignmentId":"a","dayKey":"2025-03-04","start":840,"end":900,"minutes":30},
          {"id":"e600","assignmentId":"a","dayKey":"2025-03-04","start":600,"end":645,"minutes":45},
          {"id":"done","assignmentId":"a","dayKey":"2025-03-05","start":600,"end":630,"minutes":30,"done":true},
          {"id":"gone","assignmentId":"x","dayKey":"2025-03-05","start":600,"end":630,"minutes":30},
          {"id":"closed","assignmentId":"c","dayKey":"2025-03-03","start":600,"end":630,"minutes":30},
          {"id":"old","assignmentId":"a","dayKey":"2025-03-03","start":600,"end":630,"minutes":30},
          {"id":"late","assignmentId":"a","dayKey":"2025-9-30","start":60,"end":90,"minutes":30,"manual":true},
          {"id":"early","assignmentId":"a","dayKey":"2025-10-02","start":0,"end":30,"minutes":30}]}})");
}

// Joins the ids in the order given, so comparisons also check the order.
std::string ids(const JSONValue::Array& sessions) {
    std::string out;
    for (const JSONValue& s : sessions) out += (out.empty() ? "" : ",") + JS::toString(s["id"]);
    return out;
}

// Walks the clock over the minutes where a session changes state. Start and end decide, and
// seconds within a minute don't.
TEST(LiveQueries, BoundariesOfUpcomingStartableAndMissed) {
    const PlannerData data = queriesDocument();
    const struct {
        double now;
        const char* upcoming;
        const char* missed;
        const char* startSig;
    } cases[] = {
        {march(4, 9, 49), "e900,e600,late,early", "old", ""},
        {march(4, 9, 50), "e900,e600,late,early", "old", "e600"},
        {march(4, 9, 59, 59), "e900,e600,late,early", "old", "e600"},
        {march(4, 10, 44), "e900,e600,late,early", "old", "e600"},
        {march(4, 10, 45), "e900,late,early", "e600,old", ""},
        {march(4, 14, 59, 59), "e900,late,early", "e600,old", "e900"},
        {march(4, 15, 0), "late,early", "e900,e600,old", ""},
    };
    // e600 runs from 10:00 to 10:45. It can be started from 9:50, ten minutes ahead, and is still
    // upcoming at 10:44; at 10:45 its end is reached and it becomes missed. For e900 the same
    // happens at 15:00, while 14:59:59 still counts as minute 899. Both lists keep the stored
    // order, so e900 stands before e600.
    for (const auto& c : cases) {
        const auto ctx = livetest::at(c.now);
        SCOPED_TRACE(JSDate::isoString(c.now));
        EXPECT_EQ(ids(PlanLive::upcoming(data, ctx)), c.upcoming);
        // never "closed": its assignment, the first with id "c", is completed
        EXPECT_EQ(ids(PlanLive::missed(data, ctx)), c.missed);
        EXPECT_EQ(PlanLive::startSig(data, ctx, std::nullopt, false), c.startSig);
    }
    const auto ctx = livetest::at(march(4, 10, 45));
    // The id passed in is left out of the missed list although that session's time is over.
    EXPECT_EQ(ids(PlanLive::missed(data, ctx, std::string("e600"))), "old");
    // The passed id is added to the signature even when its time is over, with "*" when the flag
    // is true and "~" when it is false, so a change of the flag alone gives a new signature.
    EXPECT_EQ(PlanLive::startSig(data, ctx, std::string("e600"), true), "e600*");
    EXPECT_EQ(PlanLive::startSig(data, livetest::at(march(4, 14, 50)), std::string("e600"), false), "e900,e600~");
    // 14 * 60 + 59 = 899; the 59 seconds are dropped, not rounded up.
    EXPECT_EQ(PlanLive::nowMinute(livetest::at(march(4, 14, 59, 59))), 899);
    EXPECT_EQ(ids(PlanLive::pinned(data, ctx)), "late");
    // Unlike upcoming, this one sorts by start: 600 comes before 840.
    EXPECT_EQ(ids(PlanLive::sessionsFor("2025-03-04", data)), "e600,e900");

    const auto groups = PlanLive::daysGrouped(data, ctx);
    std::string keys;
    for (const auto& g : groups) keys += g.key + ":" + ids(g.sessions) + " ";
    // Groups are ordered by key as text, which puts "2025-10-02" before "2025-9-30" because "1"
    // sorts before "9". Finished sessions and those of completed assignments are shown, but "gone"
    // is left out.
    EXPECT_EQ(keys, "2025-03-03:closed,old 2025-03-04:e600,e900 2025-03-05:done 2025-10-02:early 2025-9-30:late ");
    EXPECT_EQ(groups.front().date, march(3));
}

TEST(LiveQueries, ActiveBookedIndexAndDeadlines) {
    PlannerData data = queriesDocument();
    const auto ctx = livetest::at(march(6, 12));
    // Day keys are compared as text here too, so both keys with month 9 and 10 lie after
    // "2025-03-06".
    EXPECT_TRUE(PlanLive::isActive(data, ctx));  // "late" and "early" sort after today
    data.set("plan", json(R"({"sessions":[{"id":"d","assignmentId":"a","dayKey":"2025-03-06","done":true}]})"));
    // A session today keeps the plan active even when it is done.
    EXPECT_TRUE(PlanLive::isActive(data, ctx));
    data.set(
        "plan",
        json(
            R"({"sessions":[{"id":"d","assignmentId":"a","dayKey":"2025-03-05"},{"assignmentId":"x","dayKey":"2025-04-01"}]})"));
    // One session was yesterday. The other is in April, but its assignment doesn't exist, so it
    // can't keep the plan active.
    EXPECT_FALSE(PlanLive::isActive(data, ctx));

    data = queriesDocument();
    // The sum uses "minutes", not end minus start, so e900 adds 30 and not 60. The six sessions of
    // "a" hold 195 minutes; the expected 165 is one 30 short, which matches the finished session
    // not counting.
    EXPECT_EQ(PlanLive::bookedMinutes(json("\"a\""), data), 30 + 45 + 30 + 30 + 30);
    EXPECT_EQ(PlanLive::bookedMinutes(json("\"x\""), data), 0);  // deleted: not live
    EXPECT_EQ(PlanLive::bookedMinutes(std::nullopt, data), 0);
    data.set(
        "plan",
        json(
            R"({"sessions":[{"assignmentId":"a","minutes":30},{"assignmentId":"a","minutes":45},{"assignmentId":"a"}]})"));
    // One session without "minutes" turns the whole sum into NaN instead of counting as 0.
    testsupport::expectSameDouble(NAN, PlanLive::bookedMinutes(json("\"a\""), data));
    data.set("plan", json(R"({"sessions":[{"assignmentId":"a","minutes":30},{"assignmentId":"a","minutes":45}]})"));
    EXPECT_EQ(PlanLive::bookedMinutes(json("\"a\""), data), 75);

    data = queriesDocument();
    // The position is that in the stored list, and sessions without a living assignment are found
    // as well.
    EXPECT_EQ(PlanLive::index(data, json("\"gone\"")), 3U);
    EXPECT_EQ(PlanLive::index(data, std::nullopt), std::nullopt);
    // The answer follows the order of the request. An unknown id is skipped, and an id asked for
    // twice is returned twice.
    EXPECT_EQ(
        ids(PlanLive::sessionsById({json("\"gone\""), json("\"nope\""), json("\"e600\""), json("\"gone\"")}, data)),
        "gone,e600,gone");
    data.set("plan", json(R"({"sessions":[5,{"id":7}]})"));
    // An absent id matches the first entry that has no id, here the bare number 5. In the full
    // document above each session has one, so the same call finds nothing.
    EXPECT_EQ(PlanLive::index(data, std::nullopt), 0U);
    EXPECT_EQ(PlanLive::index(data, json("7")), 1U);
    // Ids are compared with their type: the number 7 is found, the string "7" is not.
    EXPECT_EQ(PlanLive::index(data, json("\"7\"")), std::nullopt);

    data = queriesDocument();
    const JSDate& dates = ctx.dates();
    const auto deadlineOf = [&](const char* id) {
        return PlanLive::deadline(json(std::string(R"({"assignmentId":")") + id + "\"}"), data, dates);
    };
    // "s" has a due date of its own, 10 March, yet the date of the assignment it studies for wins.
    // "o" falls back on its own date because its parent doesn't exist.
    EXPECT_EQ(deadlineOf("s"), march(20));  // the parent's
    EXPECT_EQ(deadlineOf("o"), march(12));  // the parent is gone
    EXPECT_EQ(deadlineOf("a"), std::nullopt);
    EXPECT_EQ(deadlineOf("x"), std::nullopt);
}

// Compares dateAt with recorded answers. A row holds the time zone, three date parts, the minute
// of the day and the expected time as a string.
TEST(LiveQueries, DateAtAgreesWithThePage) {
    const JSONValue cases = JSONParser::parse(testsupport::readFile(testsupport::fixture("plan/plan_js.json")));
    // Stops here if the list is missing, since the loop dereferences it.
    ASSERT_TRUE(cases["dateAts"]);
    for (const JSONValue& c : *cases["dateAts"]->arrayValue()) {
        SCOPED_TRACE(c.description());
        const auto& r = *c.arrayValue();
        const JSDate dates = testsupport::datesIn(*r[0].stringValue());
        const auto n = [&](std::size_t i) { return static_cast<std::int64_t>(*r[i].numberValue()); };
        const double day = dates.local(n(1), n(2), n(3), 12, 0, 0, 0);
        // EXPECT_EQ can't succeed with NaN on both sides, so a row expecting NaN would fail here;
        // such input is checked separately below.
        EXPECT_EQ(PlanLive::dateAt(day, *r[4].numberValue(), dates), JS::stringToNumber(*r[5].stringValue()));
    }
    const JSDate dates = testsupport::datesIn("UTC");
    // A NaN day, an infinite minute and one far beyond the range of dates must each give NaN and
    // not a wrapped or clipped time.
    testsupport::expectSameDouble(NAN, PlanLive::dateAt(NAN, 10, dates));
    testsupport::expectSameDouble(NAN, PlanLive::dateAt(0, INFINITY, dates));
    testsupport::expectSameDouble(NAN, PlanLive::dateAt(0, 1e300, dates));
}

TEST(LiveQueries, OverlapNamesAndWhenTexts) {
    const std::vector<PlanBlock> blocks = {{600, 660, "Soccer"},    {659, 720, "Work"}, {630, 700, "Soccer"},
                                           {0, 1440, std::nullopt}, {600, 700, ""},     {NAN, 700, "N"}};
    // The first Soccer ends at 660 and only touches the range, so Work comes first, followed by
    // the second Soccer. Blocks with no name or an empty one are skipped, and a NaN start never
    // overlaps.
    EXPECT_EQ(PlanLive::overlapNames(blocks, 660, 720), (std::vector<std::string>{"Work", "Soccer"}));
    // Both Soccer blocks overlap now, but a name is listed once, at its first place.
    EXPECT_EQ(PlanLive::overlapNames(blocks, 600, 700), (std::vector<std::string>{"Soccer", "Work"}));

    const JSDate dates = testsupport::datesIn("America/New_York");
    const JSONValue five = json(R"([{"dayKey":"2025-03-03","start":540},{"dayKey":"2025-03-03","start":990},
        {"dayKey":"2025-03-05","start":795},{"dayKey":"2025-03-06"},{"dayKey":"x"}])");
    // Three entries are written out and the others only counted, so the missing start and the bad
    // day key at the end don't show. 990 is 16 * 60 + 30, hence 4:30 PM.
    EXPECT_EQ(PlanLive::fitWhen(*five.arrayValue(), dates), "Mon 9:00 AM, Mon 4:30 PM, Wed 1:15 PM and 2 more");
    const JSONValue odd = json(R"([{"dayKey":"2025-13","start":60},{"dayKey":7,"start":"x"}])");
    // With just two entries both are written out, and bad values appear as text instead of causing
    // a failure.
    EXPECT_EQ(PlanLive::fitWhen(*odd.arrayValue(), dates), "Invalid Date 1:00 AM, Invalid Date NaN:NaN AM");
}

}  // namespace
}  // namespace morvane
