/*
 * Tests how planned study sessions become reminder pushes. The time texts and the settings are
 * checked alone, then build, which turns sessions into entries, drops those that are finished,
 * unreadable or outside the delivery window, and orders and limits the rest, and last the
 * signature of a finished list. A test context fixes the current instant and the zone, so all
 * expected instants can be worked out from New York wall times. Sessions store their times in
 * minutes after midnight, while entries hold instants in milliseconds.
 */
#include "Morvane/Logic/SessionPushes.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

// Noon on Wednesday 4 March 2026 in New York.
constexpr double kNoon = 1772643600000;
// In milliseconds, for arithmetic on instants; it does not apply to the start and end of a
// session.
constexpr double kMinute = 60000;

TEST(SessionPushes, FmtTimeAndRanges) {
    // Values are formatted as they come, without clamping to one day or rounding: 90.5 is hour 1
    // and minute 30.5, and -30 is hour -1 with a minute remainder of -30. Hours 0, 12 and 24 all
    // show as 12.
    const struct {
        double minutes;
        const char* text;
    } times[] = {
        {0, "12:00 AM"},    {5, "12:05 AM"},    {570, "9:30 AM"},    {725, "12:05 PM"},  {1020, "5:00 PM"},
        {1439, "11:59 PM"}, {1440, "12:00 PM"}, {90.5, "1:30.5 AM"}, {-0.0, "12:00 AM"}, {-30, "-1:-30 AM"},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.minutes);
        EXPECT_EQ(SessionPushes::fmtTime(t.minutes), t.text);
    }
    // The start loses its AM or PM when the end falls in the same half of the day; a range across
    // noon, such as 690 to 780, names both.
    const struct {
        double start;
        double end;
        const char* text;
    } ranges[] = {
        {570, 630, "9:30 \u2013 10:30 AM"},
        {690, 780, "11:30 AM \u2013 1:00 PM"},
        {780, 840, "1:00 \u2013 2:00 PM"},
        {660, 690, "11:00 \u2013 11:30 AM"},
        {990, 1040, "4:30 \u2013 5:20 PM"},
        // An end that is no number shares neither half of the day with the start.
        {990, std::numeric_limits<double>::quiet_NaN(), "4:30 PM \u2013 NaN:NaN AM"},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(SessionPushes::fmtTimeRange(r.start, r.end), r.text);
    }
}

TEST(SessionPushes, LeadAndEnabledReadTheSettings) {
    // A lead that is not among the accepted values, such as 20 or 5.5, falls back to 10, while the
    // text "30" is read as a number. Only a literal false switches reminders off; 0 and null do
    // not. The subscriptions must be an array with at least one entry.
    const struct {
        const char* settings;
        const char* subscriptions;
        std::int64_t lead;
        bool enabled;
    } cases[] = {
        {R"({"sessionReminderLead":15})", R"([{"endpoint":"e"}])", 15, true},
        {R"({"sessionReminderLead":"30"})", "[1]", 30, true},
        {R"({"sessionReminderLead":20})", "[1]", 10, true},
        {R"({"sessionReminderLead":5.5})", "[1]", 10, true},
        {"{}", "[1]", 10, true},
        {R"({"sessionReminders":false,"sessionReminderLead":5})", "[1]", 5, false},
        {R"({"notifications":false})", "[1]", 10, false},
        {R"({"notifications":0,"sessionReminders":null})", "[1]", 10, true},
        {"{}", "[]", 10, false},
        {"{}", R"({"0":1})", 10, false},
        {"[5]", "[1]", 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.subscriptions);
        PlannerData data;
        data.set("settings", JSONParser::parse(c.settings));
        data.set("pushSubscriptions", JSONParser::parse(c.subscriptions));
        EXPECT_EQ(SessionPushes::lead(data), c.lead);
        EXPECT_EQ(SessionPushes::enabled(data), c.enabled);
    }
    // With both values absent, the lead is still the default 10, but without a subscription
    // nothing is enabled.
    PlannerData data;
    data.set("settings", std::nullopt);
    data.set("pushSubscriptions", std::nullopt);
    EXPECT_EQ(SessionPushes::lead(data), 10);
    EXPECT_FALSE(SessionPushes::enabled(data));
}

// Wraps the given sessions in a planner made for edge cases: a class whose id is the text "7", a
// completed assignment, one without a title, and a second "a1" that must lose to the first.
PlannerData planner(std::string_view sessions) {
    PlannerData data;
    data.set("classes", JSONParser::parse(R"([{"id":"bio","name":"Biology"},{"id":"7","name":"Art"}])"));
    data.set("assignments", JSONParser::parse(R"([
        {"id":"a1","title":"Essay","classId":"bio"},
        {"id":"a2","title":"Done already","completed":true},
        {"id":"a3"},
        {"id":"a1","title":"A later copy"}])"));
    data.set("plan", JSONObject{{"sessions", JSONParser::parse(sessions)}});
    return data;
}

TEST(SessionPushes, BuildWritesTitlesBodiesAndInstants) {
    const testsupport::TestContext context(kNoon, "America/New_York");
    // The first four sessions must survive, although one start is a text and one day key lacks its
    // zeros. "skip-now" starts at 730, or 12:10, so its reminder would be due exactly at the
    // current noon, which is too late. "skip-far" is eight days off.
    const PlannerData data = planner(R"([
        {"id":"s1","assignmentId":"a1","dayKey":"2026-03-04","start":990,"end":1040,"classId":"bio"},
        {"id":"s2","assignmentId":"a1","dayKey":"2026-03-04","start":"750","end":800},
        {"id":"s3","assignmentId":"a3","dayKey":"2026-3-5","start":630.5,"end":660,"classId":7},
        {"id":"s4","assignmentId":"a1","dayKey":"2026-03-04","start":990,"end":1040,"classId":"gone"},
        {"id":"skip-done","assignmentId":"a1","dayKey":"2026-03-04","start":990,"done":1},
        {"id":"skip-completed","assignmentId":"a2","dayKey":"2026-03-04","start":990},
        {"id":"skip-deleted","assignmentId":"a9","dayKey":"2026-03-04","start":990},
        {"id":"skip-day","assignmentId":"a1","dayKey":"x","start":990},
        {"id":"skip-start","assignmentId":"a1","dayKey":"2026-03-04","start":"soon"},
        {"id":"skip-now","assignmentId":"a1","dayKey":"2026-03-04","start":730},
        {"id":"skip-far","assignmentId":"a1","dayKey":"2026-03-12","start":990}
    ])");
    const JSDate& dates = context.dates();
    const double s2Start = dates.local(2026, 3, 4, 12, 30, 0, 0);
    const double s3Start = dates.local(2026, 3, 5, 10, 30, 0, 0);
    const double s1Start = dates.local(2026, 3, 4, 16, 30, 0, 0);
    // An entry's id joins the session id and the reminder instant, so moving a session also
    // changes its id.
    const auto entry = [](std::string id, double at, double start, const char* title, const char* body) {
        return JSONValue(JSONObject{
            {"id", id + "@" + jsNumberString(at)}, {"at", at}, {"start", start}, {"title", title}, {"body", body}});
    };

    // Entries are ordered by reminder instant, and s1 and s4, which share one, stay in plan order.
    // The class in the body comes from the session alone: s2 has none and shows none, although its
    // assignment belongs to Biology, and the unknown class of s4 is left out.
    const JSONValue::Array shown = SessionPushes::build(data, context, false);
    const JSONValue::Array expectShown = {
        entry("s2", s2Start - 10 * kMinute, s2Start, "Essay in 10 min", "12:30 \u2013 1:20 PM"),
        entry("s1", s1Start - 10 * kMinute, s1Start, "Essay in 10 min", "4:30 \u2013 5:20 PM \u00B7 Biology"),
        entry("s4", s1Start - 10 * kMinute, s1Start, "Essay in 10 min", "4:30 \u2013 5:20 PM"),
        // The texts keep the fraction of the start; the instant drops it.
        entry("s3", s3Start - 10 * kMinute, s3Start, "undefined in 10 min", "10:30.5 \u2013 11:00 AM \u00B7 Art"),
    };
    ASSERT_EQ(shown.size(), expectShown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        // Comparing the printed text checks the order of the keys as well and makes a failure
        // readable.
        EXPECT_EQ(shown[i].description(), expectShown[i].description());
    }
    // The session starts 30 minutes after noon and the lead is 10, so the instant is noon plus 20
    // minutes, or 1,200,000 milliseconds.
    EXPECT_EQ(shown[0]["id"]->description(), "\"s2@1772644800000\"");

    const JSONValue::Array hidden = SessionPushes::build(data, context, true);
    ASSERT_EQ(hidden.size(), 4u);
    // With details hidden, the title and body must not name the assignment or the class; only the
    // lead and the start time remain.
    EXPECT_EQ(
        hidden[1].description(),
        entry("s1", s1Start - 10 * kMinute, s1Start, "Study session in 10 min", "Starts at 4:30 PM.").description());
    EXPECT_EQ(*hidden[3]["body"]->stringValue(), "Starts at 10:30.5 AM.");
}

TEST(SessionPushes, BuildKeepsTheDeliveryWindow) {
    testsupport::TestContext context(kNoon, "America/New_York");
    PlannerData data = planner(R"([{"id":"s1","assignmentId":"a1","dayKey":"2026-03-04","start":990,"end":1040}])");
    data.set("settings", JSONObject{{"sessionReminderLead", 30}});
    // The session starts at 990 minutes, or 16:30, and the lead is 30, so its reminder is due at
    // 16:00. The cases place now around that instant.
    const double at = context.dates().local(2026, 3, 4, 16, 0, 0, 0);
    const struct {
        double now;
        bool shown;
    } cases[] = {
        {at - 60000, false},  // a minute ahead is too late
        {at - 60001, true},
        {at - 604800000, true},  // seven days ahead is the furthest
        {at - 604800001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(jsNumberString(c.now - at));
        // Only the clock moves between cases; the planner stays the same, so the window alone
        // decides whether the entry appears.
        context.setNow(c.now);
        const JSONValue::Array list = SessionPushes::build(data, context, false);
        ASSERT_EQ(list.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(*list[0]["title"]->stringValue(), "Essay in 30 min");
        }
    }
}

TEST(SessionPushes, BuildKeepsTheFortyEarliestInPlanOrderOnTies) {
    const testsupport::TestContext context(kNoon, "America/New_York");
    std::string sessions = "[";
    // Later sessions first, two sessions a minute, 45 in all.
    for (int i = 44; i >= 0; --i) {
        // The integer division pairs the sessions: 0 and 1 start at minute 600, 2 and 3 at 601, up
        // to 44 alone at 622.
        sessions += std::string(i == 44 ? "" : ",") + R"({"id":"s)" + std::to_string(i) +
                    R"(","assignmentId":"a1","dayKey":"2026-03-05","start":)" + std::to_string(600 + i / 2) + "}";
    }
    sessions += "]";
    const JSONValue::Array list = SessionPushes::build(planner(sessions), context, true);
    // The five latest sessions, 40 to 44, are dropped although the plan lists them first, so the
    // limit has to be applied after sorting.
    ASSERT_EQ(list.size(), 40u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Sessions 2k and 2k+1 share a start; plan order lists 2k+1 first.
        const std::size_t session = i % 2 == 0 ? i + 1 : i - 1;
        // The list runs s1, s0, s3, s2 and so on. The "@" in the prefix keeps "s1" from also
        // accepting "s10".
        EXPECT_TRUE(list[i]["id"]->stringValue()->starts_with("s" + std::to_string(session) + "@")) << i;
    }
    // A planner without any data gives an empty list and no error.
    EXPECT_TRUE(SessionPushes::build(PlannerData(), context, false).empty());
}

TEST(SessionPushes, SignatureChangesExactlyWithAnIdTitleOrBody) {
    const JSONValue base = JSONObject{{"id", "s1@1772663400000"},
                                      {"at", 1772663400000},
                                      {"start", 1772664000000},
                                      {"title", "Essay in 10 min"},
                                      {"body", "4:30 \u2013 5:20 PM \u00B7 Biology"}};
    const std::string signature = SessionPushes::signature({base});
    // The signature is a JSON array with one triple of id, title and body for each entry.
    EXPECT_EQ(signature, "[[\"s1@1772663400000\",\"Essay in 10 min\",\"4:30 \u2013 5:20 PM \u00B7 Biology\"]]");
    EXPECT_EQ(SessionPushes::signature({}), "[]");

    // Changes one field in a copy, so base stays the same for every comparison.
    const auto with = [&base](std::string_view key, std::optional<JSONValue> value) {
        JSONObject changed = *base.objectValue();
        changed.set(key, std::move(value));
        return SessionPushes::signature({JSONValue(changed)});
    };
    // The two instants are not part of the signature themselves; a new reminder time shows through
    // the id, which contains it.
    EXPECT_EQ(with("start", 0), signature);
    EXPECT_EQ(with("at", 0), signature);
    EXPECT_NE(with("id", "s1@1772663460000"), signature);
    EXPECT_NE(with("title", "Essay in 15 min"), signature);
    EXPECT_NE(with("body", "4:30 \u2013 5:25 PM \u00B7 Biology"), signature);
    // An absent field is written as null, so each entry keeps its three places.
    EXPECT_EQ(with("body", std::nullopt), R"([["s1@1772663400000","Essay in 10 min",null]])");
    // Entries that are not objects are not skipped: each still gives a triple, made of nulls.
    EXPECT_EQ(SessionPushes::signature({JSONValue("s1"), JSONValue(nullptr)}), "[[null,null,null],[null,null,null]]");
}

}  // namespace
}  // namespace morvane
