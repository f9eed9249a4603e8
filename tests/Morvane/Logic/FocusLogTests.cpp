/*
 * Tests the part of `PlannerLogic` that keeps study time, the daily streak and the activity log
 * inside a planner document. `logFocusMinutes` and `updateStreak` write to `days` and `streak` of
 * the same "focus" record and bring it into shape as `normalizeFocus` does, while `focusMinutes`
 * only reads it. Stored values may be malformed, so the cases pin down JavaScript's conversions
 * and member order as exact JSON text. Days are local ones, and the chosen time falls on different
 * dates in New York and UTC, which exposes any mix-up.
 */
#include "Morvane/Logic/FocusLog.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::documentWith;
using testsupport::json;
using testsupport::textOf;

// 23:30 on Wednesday 4 March 2026 in New York, already 5 March in UTC.
constexpr double kNow = 1772685000000;

// The repair is shallow. A focus value that is not an object, arrays included, is replaced as a
// whole, and then `days` and `streak` are each replaced if they are missing or primitive. What
// they contain is left alone, so a count of "7" remains text. A replaced member keeps its
// position, as with `streak` before `x`.
TEST(FocusLog, NormalizeFocusRepairsInPlaceAndAlwaysWritesBack) {
    constexpr const char* fresh = R"({"days":{},"streak":{"count":0,"lastDate":""}})";
    const struct {
        const char* focus;  // nullptr: no "focus" key at all
        const char* repaired;
    } cases[] = {
        {nullptr, fresh},
        {"null", fresh},
        {"[1,2]", fresh},
        {"\"focus\"", fresh},
        {"{}", fresh},
        // Arrays pass as JavaScript objects; added members go last, repaired ones stay put.
        {R"({"days":[3],"extra":1})", R"({"days":[3],"extra":1,"streak":{"count":0,"lastDate":""}})"},
        {R"({"streak":5,"x":true,"days":""})", R"({"streak":{"count":0,"lastDate":""},"x":true,"days":{}})"},
        {R"({"streak":{"count":"7"},"days":{"2026-03-04":1}})", R"({"streak":{"count":"7"},"days":{"2026-03-04":1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus ? c.focus : "(absent)");
        PlannerData data;
        if (c.focus) {
            data.set("focus", JSONParser::parse(c.focus));
        } else {
            // Merely skipping the call would leave whatever focus a new `PlannerData` starts with.
            data.set("focus", std::nullopt);
        }
        const JSONObject focus = PlannerLogic::normalizeFocus(data);
        EXPECT_EQ(JSONValue(focus).description(), c.repaired);
        // The returned copy and the stored record must agree, so a caller may go on working with
        // either.
        EXPECT_EQ(textOf(data["focus"]), c.repaired);
    }
}

// Minutes are rounded first with halves going up, so 24.5 logs 25 and -0.5 logs nothing. The
// result is then added to the day's `m` and, if a class is given, to its entry in `c`. A total
// that is not above zero is removed rather than stored: 50 - 60 takes out both the class and the
// day. NaN fails the same test and is removed as well.
TEST(FocusLog, LogFocusMinutesRoundsAddsAndNeverGoesBelowZero) {
    const struct {
        const char* name;
        const char* focus;
        double minutes;
        std::optional<std::string_view> classId;
        // Unset and empty both mean the local day of the context. At `kNow` that is 2026-03-04,
        // although UTC is already on the 5th.
        std::optional<std::string_view> day;
        // False means that the rounded minutes were 0 or NaN, and then the document must be
        // untouched: the "null" focus stays null.
        bool logged;
        const char* after;
    } cases[] = {
        {"rounds to nothing: the focus record is not even repaired", "null", 0.4, "c1", std::nullopt, false, "null"},
        {"rounds -0.5 to 0", "null", -0.5, std::nullopt, std::nullopt, false, "null"},
        {"NaN logs nothing", "null", kNaN, std::nullopt, std::nullopt, false, "null"},
        {"halves go up; today is the local day", "null", 24.5, "c1", std::nullopt, true,
         R"({"days":{"2026-03-04":{"m":25,"c":{"c1":25}}},"streak":{"count":0,"lastDate":""}})"},
        {"an empty day and an empty class mean today and no class", R"({"days":{}})", 10, "", "", true,
         R"({"days":{"2026-03-04":{"m":10,"c":{}}},"streak":{"count":0,"lastDate":""}})"},
        {"a second call adds to the day and the class", R"({"days":{"2026-03-04":{"m":25,"c":{"c1":25}}}})", 25, "c1",
         std::nullopt, true, R"({"days":{"2026-03-04":{"m":50,"c":{"c1":50}}},"streak":{"count":0,"lastDate":""}})"},
        {"taking off more than was logged removes the class and the day",
         R"({"days":{"2026-03-04":{"m":50,"c":{"c1":50}},"2026-03-03":{"m":5,"c":{}}}})", -60, "c1", std::nullopt, true,
         R"({"days":{"2026-03-03":{"m":5,"c":{}}},"streak":{"count":0,"lastDate":""}})"},
        {"the day stays while other time remains; the class goes at 0",
         R"({"days":{"2026-03-02":{"m":40,"c":{"c1":20,"c2":20}}}})", -20, "c1", "2026-03-02", true,
         R"({"days":{"2026-03-02":{"m":20,"c":{"c2":20}}},"streak":{"count":0,"lastDate":""}})"},
        {"a stored text joins the minutes as text: \"10\" + 5 is 105",
         R"({"days":{"2026-03-01":{"m":"10","c":{"c1":"2"}}}})", 5, "c1", "2026-03-01", true,
         R"({"days":{"2026-03-01":{"m":105,"c":{"c1":25}}},"streak":{"count":0,"lastDate":""}})"},
        {"a text that is no number gives NaN, which removes the day and the class",
         R"({"days":{"2026-03-01":{"m":"abc","c":{"c1":"x"}},"2026-03-02":{"m":1}}})", 5, "c1", "2026-03-01", true,
         R"({"days":{"2026-03-02":{"m":1}},"streak":{"count":0,"lastDate":""}})"},
        {"malformed entries are started afresh; their neighbours stay",
         R"({"days":{"2026-03-01":[7],"2026-03-02":{"m":3,"c":[1]},"2026-03-03":{"x":1}}})", 2, std::nullopt,
         std::nullopt, true,
         R"({"days":{"2026-03-01":[7],"2026-03-02":{"m":3,"c":[1]},"2026-03-03":{"x":1},"2026-03-04":{"m":2,"c":{}}},)"
         R"("streak":{"count":0,"lastDate":""}})"},
        {"a bad \"c\" becomes {} in its place; a missing \"m\" counts as 0",
         R"({"days":{"2026-03-01":[7],"2026-03-02":{"c":[1],"x":1}}})", 2, "c9", "2026-03-02", true,
         R"({"days":{"2026-03-01":[7],"2026-03-02":{"c":{"c9":2},"x":1,"m":2}},"streak":{"count":0,"lastDate":""}})"},
        {"days that are an array start as a new object", R"({"days":[1],"streak":{"count":2}})", 3, std::nullopt,
         "2026-03-01", true, R"({"days":{"2026-03-01":{"m":3,"c":{}}},"streak":{"count":2}})"},
    };
    const testsupport::TestContext context(kNow, "America/New_York");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data = documentWith({{"focus", json(c.focus)}});
        EXPECT_EQ(PlannerLogic::logFocusMinutes(c.minutes, c.classId, c.day, data, context), c.logged);
        // Comparing the whole record also shows that only the addressed day is repaired. In the
        // malformed cases `[7]` stays beside the new entry, and an array under `days`, which
        // `normalizeFocus` lets pass, gives way to an object as soon as time is logged.
        EXPECT_EQ(textOf(data["focus"]), c.after);
    }
}

TEST(FocusLog, KeepsTheNewestFourHundredDays) {
    const testsupport::TestContext context(kNow, "America/New_York");
    const JSDate& dates = context.dates();
    // 401 days, the newest yesterday, in an order that is not the calendar's.
    JSONObject days;
    // Even steps add the days 2, 4, up to 400 back, and odd steps run from 401 back to yesterday,
    // so all 401 days occur once. The mixed order matters because dropping the first members
    // inserted would otherwise look the same as dropping the oldest dates.
    for (int back = 1; back <= 401; ++back) {
        days.set(dates.dayKey(dates.addDays(kNow, back % 2 == 0 ? -back : -(402 - back))), JSONObject{{"m", 1}});
    }
    PlannerData data = documentWith({{"focus", json("{}")}});
    data.set("focus", JSONObject{{"days", days}});
    const std::string oldest = dates.dayKey(dates.addDays(kNow, -401));
    const std::string secondOldest = dates.dayKey(dates.addDays(kNow, -400));
    const std::string older = dates.dayKey(dates.addDays(kNow, -402));

    // Today makes 402 days, so the two oldest, 401 and 400 days back, have to go, and the day 399
    // back is the oldest one kept.
    ASSERT_TRUE(PlannerLogic::logFocusMinutes(5, std::nullopt, std::nullopt, data, context));
    JSONObject kept = *(*data["focus"])["days"]->objectValue();
    EXPECT_EQ(kept.count(), 400u);
    EXPECT_FALSE(kept.contains(oldest));
    EXPECT_FALSE(kept.contains(secondOldest));
    EXPECT_TRUE(kept.contains("2026-03-04"));
    EXPECT_TRUE(kept.contains(dates.dayKey(dates.addDays(kNow, -399))));

    // A day older than every kept one goes as soon as it is added.
    ASSERT_TRUE(PlannerLogic::logFocusMinutes(5, std::nullopt, older, data, context));
    kept = *(*data["focus"])["days"]->objectValue();
    EXPECT_EQ(kept.count(), 400u);
    EXPECT_FALSE(kept.contains(older));
}

// The range includes `from` and excludes `to`, and keys are compared as text, not as dates. That
// is why "2026-03-08T" falls before "2026-03-09", and why "9" is counted only in the widest range.
// `m` is converted to a number, so "20" is 20 and true is 1, while null, a missing `m` and "lots"
// add 0. The sum is truncated once at the end: 10.7 + 20 + 1 + 0.6 is 32.3, whereas truncating
// each part would give 31.
TEST(FocusLog, FocusMinutesCountsTheDaysInRangeWithNumberConversion) {
    const PlannerData data = documentWith({{"focus", json(R"({"days":{
        "2026-03-01": {"m": 1000},
        "2026-03-02": {"m": 10.7},
        "2026-03-03": {"m": "20"},
        "2026-03-04": {"m": true},
        "2026-03-05": {"m": null},
        "2026-03-06": {"c": {}},
        "2026-03-07": {"m": "lots"},
        "2026-03-08": [500],
        "2026-03-08T": {"m": 0.6},
        "2026-03-09": {"m": 1000},
        "9": {"m": 1000}
    }})")}});
    const struct {
        const char* from;
        const char* to;
        std::int64_t minutes;
    } cases[] = {
        {"2026-03-02", "2026-03-09", 32},  // 10.7 + 20 + 1 + 0 + 0.6, truncated
        {"2026-03-02", "2026-03-02", 0},    {"2026-03-09", "2026-03-02", 0},
        {"2026-03-01", "2026-03-02", 1000}, {"", "\U0010FFFF", 3032},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        EXPECT_EQ(PlannerLogic::focusMinutes(data, c.from, c.to), c.minutes);
    }

    // Truncation goes toward zero; rounding down would give -3.
    EXPECT_EQ(PlannerLogic::focusMinutes(documentWith({{"focus", json(R"({"days":{"a":{"m":-2.9}}})")}}), "a", "b"),
              -2);
    // A total beyond the integer range is held at the largest value, since converting such a
    // double directly is undefined in C++.
    EXPECT_EQ(PlannerLogic::focusMinutes(documentWith({{"focus", json(R"({"days":{"a":{"m":1e300}}})")}}), "a", "b"),
              std::numeric_limits<std::int64_t>::max());
    // Days held in an array are not counted, even though the range would take in the key "0". Like
    // the null focus below, they give 0.
    EXPECT_EQ(PlannerLogic::focusMinutes(documentWith({{"focus", json(R"({"days":[{"m":5}]})")}}), "", "z"), 0);
    EXPECT_EQ(PlannerLogic::focusMinutes(documentWith({{"focus", json("null")}}), "", "z"), 0);
}

struct StreakCase {
    const char* name;
    const char* streak;
    const char* assignments;
    // Lets the day count even while something due today is still open.
    bool alsoCountsToday;
    bool changed;
    const char* after;
};

// The streak moves only if the day qualifies: nothing due today is open, or `alsoCountsToday` is
// set. With no assignments at all the day qualifies. Then `lastDate` decides: today changes
// nothing, yesterday adds one to the count, and anything else restarts at 1. Only text due dates
// are matched, so the number 20260304 holds nothing up. The comparison is strict too:
// `["2026-03-03"]` would equal yesterday after conversion to text, yet it restarts the count, and
// the extra member `best` survives.
TEST(FocusLog, UpdateStreakCountsConsecutiveDaysOnce) {
    // Today is 4 March in New York, yesterday 3 March.
    const StreakCase cases[] = {
        {"after yesterday the count grows", R"({"count":4,"lastDate":"2026-03-03"})", "[]", false, true,
         R"({"count":5,"lastDate":"2026-03-04"})"},
        {"a count stored as text grows by number", R"({"count":"4","lastDate":"2026-03-03"})", "[]", false, true,
         R"({"count":5,"lastDate":"2026-03-04"})"},
        {"a gap restarts at 1", R"({"count":9,"lastDate":"2026-03-01"})", "[]", false, true,
         R"({"count":1,"lastDate":"2026-03-04"})"},
        {"already counted today", R"({"count":3,"lastDate":"2026-03-04"})", "[]", false, false,
         R"({"count":3,"lastDate":"2026-03-04"})"},
        {"a new streak", R"({"count":0,"lastDate":""})", "[]", false, true, R"({"count":1,"lastDate":"2026-03-04"})"},
        {"something due today is open", R"({"count":4,"lastDate":"2026-03-03"})",
         R"([{"dueDate":"2026-03-04T09:00","completed":true},{"dueDate":"2026-03-04"}])", false, false,
         R"({"count":4,"lastDate":"2026-03-03"})"},
        {"studied today counts all the same", R"({"count":4,"lastDate":"2026-03-03"})",
         R"([{"dueDate":"2026-03-04","completed":false}])", true, true, R"({"count":5,"lastDate":"2026-03-04"})"},
        {"everything due today is done; other days and odd records do not matter",
         R"({"count":4,"lastDate":"2026-03-03"})",
         R"([{"dueDate":"2026-03-04T23:59","completed":"yes"},{"dueDate":"2026-03-05"},{"dueDate":20260304},)"
         R"("2026-03-04",null])",
         false, true, R"({"count":5,"lastDate":"2026-03-04"})"},
        {"a streak that is not an object starts afresh", "[4]", "[]", false, true,
         R"({"count":1,"lastDate":"2026-03-04"})"},
        {"lastDate must be the text itself", R"({"count":2,"lastDate":["2026-03-03"],"best":7})", "[]", false, true,
         R"({"count":1,"lastDate":"2026-03-04","best":7})"},
    };
    const testsupport::TestContext context(kNow, "America/New_York");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data = documentWith({{"focus", json(std::string(R"({"days":{},"streak":)") + c.streak + "}")}});
        data.set("assignments", JSONParser::parse(c.assignments));
        EXPECT_EQ(PlannerLogic::updateStreak(data, context, c.alsoCountsToday), c.changed);
        if (c.changed) {
            EXPECT_EQ(textOf((*data["focus"])["streak"]), c.after);
        } else {
            EXPECT_EQ(textOf((*data["focus"])["streak"]), c.streak) << "an unchanged streak is not written back";
        }
    }
}

// The first two calls fall on 4 March, so the second changes nothing. An hour later it is 5 March
// in New York and the count becomes 2, although both moments lie on 5 March in UTC. Two more days
// skip the 6th, and the count returns to 1.
TEST(FocusLog, UpdateStreakTwiceOnOneDayThenOnTheNextDays) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    EXPECT_TRUE(PlannerLogic::updateStreak(data, context, false));
    EXPECT_FALSE(PlannerLogic::updateStreak(data, context, false));
    context.advance(60 * 60000);  // 00:30 on 5 March
    EXPECT_TRUE(PlannerLogic::updateStreak(data, context, false));
    EXPECT_EQ(textOf((*data["focus"])["streak"]), R"({"count":2,"lastDate":"2026-03-05"})");
    context.advance(2 * 86400000.0);
    EXPECT_TRUE(PlannerLogic::updateStreak(data, context, false));
    EXPECT_EQ(textOf((*data["focus"])["streak"]), R"({"count":1,"lastDate":"2026-03-07"})");
}

// An entry starts with the UTC time `t` and the `kind`, and then the details are set over it. A
// detail of the same name therefore replaces the value in place, as "moved due date" does with
// "moved". The key "0" comes first because JavaScript objects list integer keys before the others.
TEST(FocusLog, LogActivityAppendsAndKeepsTheNewestFourHundred) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    PlannerLogic::logActivity("completed", JSONObject{{"id", "a1"}}, data, context);
    PlannerLogic::logActivity("moved", JSONObject{{"to", "2026-03-06"}, {"kind", "moved due date"}, {"0", 1}}, data,
                              context);
    EXPECT_EQ(textOf(data["activity"]),
              R"([{"t":"2026-03-05T04:30:00.000Z","kind":"completed","id":"a1"},)"
              R"({"0":1,"t":"2026-03-05T04:30:00.000Z","kind":"moved due date","to":"2026-03-06"}])");

    JSONValue::Array full;
    for (int i = 0; i < 400; ++i) full.push_back(JSONObject{{"n", i}});
    data.set("activity", JSONValue(full));
    // The 401st entry pushes out the one with `n` 0, so the list now begins at 1. The supplied `t`
    // replaces the clock's time.
    PlannerLogic::logActivity("accepted", JSONObject{{"t", "then"}}, data, context);
    const JSONValue::Array& kept = *data["activity"]->arrayValue();
    ASSERT_EQ(kept.size(), 400u);
    EXPECT_EQ(kept.front().description(), R"({"n":1})");
    EXPECT_EQ(kept.back().description(), R"({"t":"then","kind":"accepted"})");

    // A stored value that is not a list is dropped, and the log starts again with the new entry
    // alone.
    data.set("activity", JSONObject{{"not", "a list"}});
    PlannerLogic::logActivity("x", JSONObject(), data, context);
    EXPECT_EQ(textOf(data["activity"]), R"([{"t":"2026-03-05T04:30:00.000Z","kind":"x"}])");
}

}  // namespace
}  // namespace morvane
