/*
 * Checks how due dates are snoozed and moved, which minute choices are offered, and how trashed
 * entries are ordered and described. Clock and time zone come from a TestContext, so results do
 * not depend on the machine. Recorded JavaScript results cover the calendar arithmetic, where a
 * day may last 23 or 25 hours, and small tables cover the rest. Invalid clocks and dates are
 * expected to run through to NaN in the text instead of stopping the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/DueMoves.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;
using testsupport::documentFrom;
using testsupport::json;

namespace {

// Milliseconds in a day of 24 hours: 24 * 60 * 60 * 1000. It suits the trash test below, which
// runs in UTC, where no clock change alters the length of a day.
constexpr double kDay = 8.64e7;

}  // namespace

// Recorded from node in America/New_York: setDate, the Date constructor and the relative
// times, at 31 January 22:00 and around both 2025 clock changes.
TEST(DueMoves, DatesMatchJavaScriptAcrossClockChanges) {
    const JSONValue fixture = json(testsupport::readFile(testsupport::fixture("views/due_moves.json")));
    ASSERT_TRUE(fixture.isObject());
    testsupport::TestContext context(0, "America/New_York");
    ASSERT_GE(fixture["clocks"]->arrayValue()->size(), 7u);
    for (const JSONValue& clock : *fixture["clocks"]->arrayValue()) {
        SCOPED_TRACE(clock["now"]->description());
        // One context serves all the clocks, so the time must be set before anything is computed
        // from it.
        context.setNow(*clock["now"]->numberValue());
        const std::vector<SnoozeOption> options = snoozeOptions(context);
        const JSONValue::Array& expected = *clock["snooze"]->arrayValue();
        ASSERT_EQ(options.size(), expected.size());
        for (std::size_t i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].days, *expected[i]["days"]->numberValue());
            EXPECT_EQ(options[i].date, *expected[i]["date"]->numberValue());
            EXPECT_EQ(snoozedDue(options[i].days, context), *expected[i]["due"]->stringValue());
        }
        for (const JSONValue& rel : *clock["rel"]->arrayValue()) {
            EXPECT_EQ(context.context().relTimeISO(rel["at"]), *rel["text"]->stringValue()) << rel.description();
        }
    }
    for (const JSONValue& move : *fixture["moves"]->arrayValue()) {
        SCOPED_TRACE(move.description());
        const std::string key = *move["key"]->stringValue();
        const Rescheduled got = rescheduled(move["due"], key, context.dates());
        EXPECT_EQ(got.stamp, *(*move["rescheduled"])["stamp"]->stringValue());
        // JSON cannot hold NaN, so an invalid target is recorded as something other than a number.
        // It needs its own check, because NaN never equals itself and EXPECT_EQ would fail.
        const auto target = (*move["rescheduled"])["target"]->numberValue();
        if (target) {
            EXPECT_EQ(got.target, *target);
        } else {
            EXPECT_TRUE(std::isnan(got.target));
        }
        EXPECT_EQ(movedDue(move["due"], key, context.dates()), *move["moved"]->stringValue());
    }
}

TEST(DueMoves, SnoozeLabelsAndInvalidClocks) {
    // With an invalid clock the labels remain, since they do not depend on the date, while each
    // date becomes NaN.
    testsupport::TestContext context(NAN, "UTC");
    const std::vector<SnoozeOption> options = snoozeOptions(context);
    const char* labels[] = {"Tomorrow", "In 2 days", "In 3 days", "Next week"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(options[i].label, labels[i]);
        EXPECT_TRUE(std::isnan(options[i].date));
    }
    EXPECT_EQ(snoozedDue(1, context), "NaN-NaN-NaNT23:59:00");
    context.setNow(0);
    // Day counts this large lie far outside the range of a JavaScript date, which ends 100,000,000
    // days either side of 1970. They must give an invalid date and not overflow.
    EXPECT_EQ(snoozedDue(std::numeric_limits<std::int64_t>::max(), context), "NaN-NaN-NaNT23:59:00");
    EXPECT_EQ(snoozedDue(std::numeric_limits<std::int64_t>::min(), context), "NaN-NaN-NaNT23:59:00");
    // With no earlier due date, movedDue falls back to 23:59 on the chosen day. In the next check
    // rescheduled has no such fallback and yields an invalid stamp.
    EXPECT_EQ(movedDue(std::nullopt, "2025-06-01", context.dates()), "2025-06-01T23:59:00");
    EXPECT_EQ(rescheduled(std::nullopt, "2025-06-01", context.dates()).stamp, "NaN-NaN-NaNTNaN:NaN:NaN");
    EXPECT_EQ(context.context().relTimeISO(std::nullopt), "never");
    EXPECT_EQ(context.context().relTimeISO(json("0")), "never");
}

TEST(DueMoves, MinuteChoicesAndIntegerParsing) {
    // Flattens the options and the selection into one string, so a single comparison covers
    // values, labels and order.
    const auto values = [](const MinuteOptions& o) {
        std::string out;
        for (const MinuteOption& option : o.options) out += option.value + "=" + option.label + ";";
        return out + " selected " + o.selected;
    };
    const std::string standard = "15=15m;30=30m;45=45m;60=1h;90=1h 30m;120=2h;180=3h;240=4h;";
    // A value outside the standard list is added ahead of it, as 50 is, while 60 is already there
    // and is not repeated. Values are rounded first: 59.5 selects 60, 125.5 becomes 126 or 2h 6m,
    // and 0.4 becomes 0, which counts as unset. Unset values and strings select the first option,
    // which is an empty Auto or a 0 for None, depending on the flag.
    EXPECT_EQ(values(minuteOptions(json("50"), true)), "=Auto;50=50m;" + standard + " selected 50");
    EXPECT_EQ(values(minuteOptions(json("60"), true)), "=Auto;" + standard + " selected 60");
    EXPECT_EQ(values(minuteOptions(json("0.4"), true)), "=Auto;" + standard + " selected ");
    EXPECT_EQ(values(minuteOptions(json("59.5"), false)), "0=None;" + standard + " selected 60");
    EXPECT_EQ(values(minuteOptions(json("\"50\""), false)), "0=None;" + standard + " selected 0");
    EXPECT_EQ(values(minuteOptions(std::nullopt, false)), "0=None;" + standard + " selected 0");
    EXPECT_EQ(values(minuteOptions(json("125.5"), true)), "=Auto;126=2h 6m;" + standard + " selected 126");

    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Follows JavaScript's parseInt in base ten: leading white space, including the no-break
    // space, is skipped, one sign is allowed, and reading stops at the first character that is not
    // an ASCII digit. So "1e3" gives 1 and "0x10" gives 0. Without a digit there is no value.
    const Case cases[] = {
        {"\u00A045", 45},
        {"3.9", 3},
        {"12 min", 12},
        {"-7", -7},
        {"+8", 8},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"abc", std::nullopt},
        {"0x10", 0},
        {"1e3", 1},
        {" \n 42\t", 42},
        {"\u0663", std::nullopt},
        {"--1", std::nullopt},
        {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(parseIntValue(c.text), c.expected) << c.text;
    const auto negativeZero = parseIntValue("-0");
    ASSERT_TRUE(negativeZero);
    // Negative zero compares equal to 0, so only the sign bit tells them apart.
    EXPECT_TRUE(*negativeZero == 0 && std::signbit(*negativeZero));
}

TEST(DueMoves, TrashOrderAndDescriptions) {
    const JSONValue::Array entries =
        *json(R"([{"id":1,"at":"2025-03-01T10:00:00.000Z"},{"id":2,"at":"2025-03-05T10:00:00.000Z"},
        {"id":3},{"id":4,"at":"2025-03-01T10:00:00.000Z"},{"id":5,"at":"b"},{"id":6,"at":"A"}])")
             .arrayValue();
    std::string order;
    for (const JSONValue& entry : trashSorted(entries)) order += JS::toString(entry["id"]);
    // Descending by the text of "at": "b", "A", then 5 March before 1 March. The entry without
    // "at" leads, and 1 and 4 share a time and keep their input order.
    EXPECT_EQ(order, "356214");

    const PlannerData data =
        documentFrom(json(R"({"classes":[{"id":"c1","name":"Biology"},{"id":"7","name":"Art"}]})"));
    const double now = 1741521600000.0;
    const testsupport::TestContext context(now, "UTC");
    // Writes the moment the given number of milliseconds before now as an ISO string, so the cases
    // can be stated as ages.
    const auto at = [&](double ago) { return JSONValue(JSDate::isoString(now - ago)); };
    struct Case {
        JSONValue entry;
        const char* expected;
    };
    // Entries are kept for 5 days. Age is rounded down and the time left up: one minute short of 5
    // days reads "4d ago" and "1 more day". The time left does not drop below 1, even after 10
    // days. The entry with "studyFor" is not counted, which leaves 2 of 3 assignments. A lone
    // assignment goes by its class name, or by "Assignment" if the class is gone.
    const Case cases[] = {
        {JSONObject{{"kind", "class"},
                    {"at", at(5 * kDay - 60000)},
                    {"assignments", json(R"([{"id":"a"},{"id":"b"},{"id":"s","studyFor":"a"}])")}},
         "Class and 2 assignments \u00B7 deleted 4d ago \u00B7 kept 1 more day"},
        {JSONObject{{"kind", "class"}, {"at", at(10 * kDay)}, {"assignments", json(R"([{"id":"a"}])")}},
         "Class and 1 assignment \u00B7 deleted 10d ago \u00B7 kept 1 more day"},
        {JSONObject{{"kind", "class"}, {"at", at(3600000)}}, "Class \u00B7 deleted 1h ago \u00B7 kept 5 more days"},
        {JSONObject{{"kind", "assignment"}, {"at", at(120000)}, {"assignments", json(R"([{"classId":7}])")}},
         "Art \u00B7 deleted 2m ago \u00B7 kept 5 more days"},
        {JSONObject{{"at", at(0)}, {"assignments", json(R"([{"classId":"c1"}])")}},
         "Biology \u00B7 deleted just now \u00B7 kept 5 more days"},
        {JSONObject{{"at", at(2 * kDay)}, {"assignments", json(R"([{"classId":"gone"}])")}},
         "Assignment \u00B7 deleted 2d ago \u00B7 kept 3 more days"},
        {JSONObject{{"at", "no date"}, {"assignments", "x"}},
         "Assignment \u00B7 deleted NaNd ago \u00B7 kept NaN more days"},
        {JSONObject{}, "Assignment \u00B7 deleted never \u00B7 kept NaN more days"},
    };
    for (const Case& c : cases) EXPECT_EQ(trashDetail(c.entry, data, context), c.expected) << c.entry.description();
}
