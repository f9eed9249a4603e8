/*
 * Checks four things about the planner snapshot: decoding it from JSON, comparing two of them,
 * reading due texts as instants, and the values worked out from its fields. The decoding cases
 * start from kMinimal, which with() alters at one key, so a failure points to that key. Due texts
 * are read in zones named by the test, so the results do not depend on the machine's own zone. The
 * last test decodes kMinimal once and then changes the fields in place, each step building on the
 * state left by the one before.
 */
#include "App/Services/PlannerSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"

namespace talvor {
namespace {

using morvane::JSONValue;

// Only the required keys, the timer with its eight.
const char* const kMinimal = R"({"signedIn":true,"locked":false,"classes":[],"dueToday":3,"next":[],
  "focusMins":12.5,"timer":{"state":"ready","running":false,"secs":1500,"total":1500,"endAt":0,
  "classId":"","sessionTitle":"","kind":"focus"}})";

// The minimal snapshot with `path` (a top-level key, or "timer.<key>") set to `json`, or
// removed when `json` is empty.
std::string with(const std::string& path, const std::string& json) {
    JSONValue value = morvane::JSONParser::parse(kMinimal);
    // Points into value, so a change made through it shows in the text returned at the end.
    JSONValue* target = &value;
    std::string key = path;
    // Matches only with the dot, so the path "timer" itself still names the top-level key and can
    // be removed whole.
    if (path.rfind("timer.", 0) == 0) {
        target = value.mutableMember("timer");
        key = path.substr(6);
    }
    // An empty text removes the key, while the text "null" keeps it with a null value. The cases
    // need both, because a required key fails either way but an optional one takes its default for
    // null.
    if (json.empty())
        target->mutableObject()->set(key, std::nullopt);
    else
        target->mutableObject()->set(key, morvane::JSONParser::parse(json));
    return value.description();
}

TEST(PlannerSnapshot, TheMinimalObjectTakesEveryDefault) {
    auto snapshot = PlannerSnapshot::decode(kMinimal);
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->booting);
    EXPECT_EQ(snapshot->account, "");
    EXPECT_TRUE(snapshot->items.empty() && snapshot->doneIds.empty() && snapshot->presets.empty() &&
                snapshot->schedule.empty() && snapshot->sessionReminders.empty() && snapshot->goals.empty());
    EXPECT_TRUE(snapshot->notificationsOn);
    EXPECT_FALSE(snapshot->nextSession);
    EXPECT_FALSE(snapshot->streak);
    EXPECT_FALSE(snapshot->timer.ringing || snapshot->timer.canMore);
    EXPECT_TRUE(snapshot->timer.mine);
    // The joined text is empty only when all three parts are.
    EXPECT_EQ(snapshot->timer.asgnId + snapshot->timer.asgnTitle + snapshot->timer.music, "");
    EXPECT_EQ(snapshot->dueToday, 3);
    EXPECT_EQ(snapshot->focusMins, 12.5);
}

TEST(PlannerSnapshot, DecodesStrictlyByItsTables) {
    struct Case {
        std::string path, json;
        bool decodes;
    };
    // An optional key accepts null but not a wrong type, and a required key accepts neither. Keys
    // match by case, so "SignedIn" counts as an unknown key and leaves the real one true.
    // Whole-number fields judge the value and not its spelling: 1e2 is 100 and passes, 2.5 fails,
    // and 9223372036854775808 fails for being one above the largest 64-bit integer. One bad
    // element fails the whole snapshot, as the second class with a null color shows.
    const Case cases[] = {
        {"notificationsOn", "null", true},
        {"booting", "null", true},
        {"timer.mine", "null", true},
        {"streak", "null", true},
        {"SignedIn", "false", true},
        {"extra", R"({"deep":[1,{"x":null}]})", true},
        {"dueToday", "1e2", true},
        {"dueToday", "9.3e18", false},
        {"dueToday", "9.2e18", true},
        {"dueToday", "-9223372036854775808", true},
        {"dueToday", "9223372036854775808", false},
        {"dueToday", "2.5", false},
        {"dueToday", "1e19", false},
        {"dueToday", "\"3\"", false},
        {"signedIn", "", false},
        {"signedIn", "null", false},
        {"signedIn", "1", false},
        {"account", "5", false},
        {"items", "{}", false},
        {"timer", "", false},
        {"timer.endAt", "", false},
        {"timer.asgnChoices", R"([{"id":"a"}])", false},
        {"classes", R"([{"id":"c","name":"Chem"}])", false},
        {"classes", R"([{"id":"c","name":"Chem","color":"#f00"},{"id":"d","name":"Bio","color":null}])", false},
        {"schedule", R"([{"date":"2025-03-10","labels":[],"items":[{"kind":"period","s":540,"e":590,
            "title":"Chem","color":"red","classId":"c","assignmentId":""}]}])",
         false},
        {"goals", R"([{"id":"g"}])", false},
        {"presets", R"([{"mins":25,"label":"Pomodoro"}])", true},
        {"presets", R"([{"mins":25.5,"label":"Pomodoro"}])", false},
        {"streak", R"({"count":3,"best":5,"lastDate":"2025-03-07","hist":{"2025-03-07":1},"freezeNext":""})", true},
        {"streak", R"({"count":3.5,"best":5,"lastDate":"2025-03-07","hist":{},"freezeNext":""})", false},
        {"streak", R"({"count":3,"best":5,"lastDate":"2025-03-07","hist":{}})", false},
        {"nextSession", R"({"id":"s","title":"Read","start":600,"end":660,"minutes":60,"className":"Bio"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " = " + (c.json.empty() ? "(removed)" : c.json));
        EXPECT_EQ(PlannerSnapshot::decode(with(c.path, c.json)).has_value(), c.decodes);
    }
    // That null decodes does not yet tell what it gives: here it gives the default, true, while a
    // stored false is kept.
    EXPECT_TRUE(PlannerSnapshot::decode(with("notificationsOn", "null"))->notificationsOn);
    EXPECT_FALSE(PlannerSnapshot::decode(with("notificationsOn", "false"))->notificationsOn);
    EXPECT_FALSE(PlannerSnapshot::decode(with("timer.mine", "false"))->timer.mine);
    EXPECT_EQ(PlannerSnapshot::decode(with("dueToday", "1e2"))->dueToday, 100);
    // 9.2e18 has an exact double, so the integer must come out to the last digit.
    EXPECT_EQ(PlannerSnapshot::decode(with("dueToday", "9.2e18"))->dueToday, 9'200'000'000'000'000'000LL);
    for (const char* text : {"null", "", "[]", "\"x\"", "{", "{\"signedIn\":true}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PlannerSnapshot::decode(std::string_view(text)));
    }
    // Nested ten thousand deep under an unknown key: no snapshot, no overflow.
    std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    // Inserting at 1 puts the member just after the opening brace. The object adds one level to
    // the ten thousand arrays.
    EXPECT_FALSE(PlannerSnapshot::decode(std::string(kMinimal).insert(1, "\"x\":" + deep + ",")));
}

TEST(PlannerSnapshot, EqualityIsFieldByFieldWithCanonicalTexts) {
    const std::string item = R"({"id":"a","title":"Caf\u00e9","dueDate":"2025-03-10","classId":"c"})";
    // The same word as in item, with the accent as a combining mark (U+0301) after a plain e
    // instead of the single character U+00E9. The bytes differ, but the texts are canonically
    // equal.
    const std::string itemNFD = R"({"id":"a","title":"Cafe\u0301","dueDate":"2025-03-10","classId":"c"})";
    const std::string other = R"({"id":"b","title":"Lab","dueDate":"2025-03-11","classId":"c"})";
    auto a = PlannerSnapshot::decode(with("items", "[" + item + "," + other + "]"));
    auto nfd = PlannerSnapshot::decode(with("items", "[" + itemNFD + "," + other + "]"));
    auto reordered = PlannerSnapshot::decode(with("items", "[" + other + "," + item + "]"));
    ASSERT_TRUE(a && nfd && reordered);
    EXPECT_EQ(*a, *nfd);
    // The order of array elements counts, unlike that of object keys.
    EXPECT_NE(*a, *reordered);
    // Key order of the text does not matter.
    auto keysReversed = PlannerSnapshot::decode(
        R"({"timer":{"kind":"focus","sessionTitle":"","classId":"","endAt":0,"total":1500,"secs":1500,
        "running":false,"state":"ready"},"focusMins":12.5,"next":[],"dueToday":3,"classes":[],"locked":false,
        "signedIn":true})");
    EXPECT_EQ(*keysReversed, *PlannerSnapshot::decode(kMinimal));
    // A NaN-free float compares numerically: 0 equals -0.
    EXPECT_EQ(*PlannerSnapshot::decode(with("focusMins", "0")), *PlannerSnapshot::decode(with("focusMins", "-0")));
    // Streaks compare their history as a map.
    auto s1 = PlannerSnapshot::decode(
        with("streak", R"({"count":1,"best":1,"lastDate":"","hist":{"a":1,"b":2},"freezeNext":""})"));
    auto s2 = PlannerSnapshot::decode(
        with("streak", R"({"count":1,"best":1,"lastDate":"","hist":{"b":2,"a":1},"freezeNext":""})"));
    EXPECT_EQ(*s1, *s2);
    // A snapshot with a streak differs from one without, whatever the streak holds.
    EXPECT_NE(*s1, *PlannerSnapshot::decode(kMinimal));
}

// ICU hands the caller a new object to own. A name it does not know gives its unknown zone, which
// behaves as GMT, and not null, so a misspelt name shows up as wrong seconds.
std::unique_ptr<icu::TimeZone> zone(const char* name) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(name));
}

// Seconds since 1970 of the instant, or -1 for none.
double epochSeconds(std::optional<PlannerSnapshot::Instant> instant) {
    if (!instant) return -1;
    // Dividing by a double keeps the fraction: an instant 250 milliseconds past the second ends in
    // .25.
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count() / 1000.0;
}

TEST(PlannerSnapshot, ParseDueReadsFiveFormsOfTheWholeText) {
    const double utc1430 = 1741617000;        // 2025-03-10T14:30:00Z
    auto newYork = zone("America/New_York");  // UTC-4 on that day (summer time began 03-09)
    auto kolkata = zone("Asia/Kolkata");      // UTC+5:30
    struct Case {
        const char* text;
        double newYorkSeconds, kolkataSeconds;
    };
    // A text with Z or an offset names one instant, so both columns agree; a local one is read in
    // the zone given, so 14:30 is 18:30 UTC in New York and 09:00 UTC in Kolkata. A date alone
    // means local midnight. Fractions of three digits are read, but .25 is refused. The skipped
    // 02:30 in New York gives 07:30 UTC, which its clocks show as 03:30. The last second that fits
    // is 9223372036, since nanoseconds in 64 bits end at about 9223372036.85 seconds.
    const Case cases[] = {
        {"2025-03-10T14:30:00.250Z", utc1430 + 0.25, utc1430 + 0.25},
        {"2025-03-10T14:30:00Z", utc1430, utc1430},
        {"2025-03-10T14:30:00+02:00", utc1430 - 7200, utc1430 - 7200},
        {"2025-03-10T14:30", utc1430 + 4 * 3600, utc1430 - 5.5 * 3600},
        {"2025-03-10T14:30:00.000", utc1430 + 4 * 3600, utc1430 - 5.5 * 3600},
        {"2025-03-10T14:30:15", utc1430 + 15 + 4 * 3600, utc1430 + 15 - 5.5 * 3600},
        {"2025-03-10", utc1430 - 14.5 * 3600 + 4 * 3600, utc1430 - 14.5 * 3600 - 5.5 * 3600},
        {"", -1, -1},
        {" 2025-03-10", -1, -1},
        {"2025-03-10 ", -1, -1},
        {"10/03/2025", -1, -1},
        {"2025-03-10 14:30", -1, -1},
        {"2025-02-30", -1, -1},
        // Leap days as the Gregorian calendar has them.
        {"2024-02-29", 1709182800, 1709145000},
        {"2000-02-29", 951800400, 951762600},
        {"2025-02-29", -1, -1},
        {"2100-02-29", -1, -1},
        {"2025-04-31", -1, -1},
        {"2025-03-10T14:30:00.25", -1, -1},
        {"2025-03-10T24:00", -1, -1},
        // New York's autumn change repeats 01:00-02:00 (the first one counts, as in JavaScript)
        // and its spring change skips 02:00-03:00; Kolkata has neither.
        {"2025-11-02T01:30", 1762061400, 1762027200},
        {"2025-03-09T02:30", 1741505400, 1741467600},
        // An instant holds 1678 to 2262: beyond, a date is refused rather than wrapped round.
        {"2262-04-11T23:47:16Z", 9223372036, 9223372036},
        {"2262-04-11T23:47:17Z", -1, -1},
        {"2300-06-01T09:00:00Z", -1, -1},
        {"2300-06-01T09:00", -1, -1},
        {"1600-01-01T00:00:00.000Z", -1, -1},
        {"1600-01-01", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(epochSeconds(PlannerSnapshot::parseDue(c.text, *newYork)), c.newYorkSeconds);
        EXPECT_EQ(epochSeconds(PlannerSnapshot::parseDue(c.text, *kolkata)), c.kolkataSeconds);
    }
}

TEST(PlannerSnapshot, HasTimeSecondsLeftAndClassName) {
    auto kolkata = zone("Asia/Kolkata");
    struct Case {
        const char* due;
        bool hasTime;
    };
    // The local minute 23:59 stands for a due date without a time, whatever its seconds. It is
    // judged after conversion: 18:29 UTC is 23:59 in Kolkata, so that case has none. A date alone
    // reads as 00:00 and so counts as having a time, and a text that does not parse has none.
    for (const Case& c : std::initializer_list<Case>{{"2025-03-10T23:59", false},
                                                     {"2025-03-10T23:59:59", false},
                                                     {"2025-03-10T23:58", true},
                                                     {"2025-03-10T00:00", true},
                                                     {"2025-03-10", true},
                                                     {"soon", false},
                                                     {"2025-03-10T18:29:00Z", false}}) {
        SCOPED_TRACE(c.due);
        PlannerSnapshot::Item item{"a", "t", c.due, "c"};
        EXPECT_EQ(item.hasTime(*kolkata), c.hasTime);
    }

    PlannerSnapshot snapshot = *PlannerSnapshot::decode(kMinimal);
    const PlannerSnapshot::Instant now{std::chrono::milliseconds(1'741'617'000'000)};
    const double nowMillis = 1'741'617'000'000;
    snapshot.timer.running = true;
    // While the timer runs, the time left is endAt, in milliseconds since 1970, less now, rounded
    // up to whole seconds: 1500 ms gives 2 and 1000 ms gives 1. A past end gives 0, and a far one
    // is held at the largest integer.
    for (auto [after, left] : {std::pair{1500.0, 2LL}, {1000.0, 1LL}, {0.0, 0LL}, {-5000.0, 0LL}, {1e300, INT64_MAX}}) {
        snapshot.timer.endAt = nowMillis + after;
        EXPECT_EQ(snapshot.secondsLeft(now), left) << after;
    }
    // An end exactly now, or a second from now, at a millisecond the nanosecond count does not
    // carry exactly through a double.
    const PlannerSnapshot::Instant odd{std::chrono::milliseconds(1'741'617'000'002)};
    // Near 1.7e18 neighbouring doubles lie 256 apart, and this instant's nanoseconds fall between
    // two of them. Since the result is rounded up, the smallest excess would turn 0 into 1, or 1
    // into 2.
    for (auto [after, left] : {std::pair{0.0, 0LL}, {1000.0, 1LL}, {1.0, 1LL}}) {
        snapshot.timer.endAt = 1'741'617'000'002 + after;
        EXPECT_EQ(snapshot.secondsLeft(odd), left) << after;
    }
    // A stopped timer reads secs, and the endAt left by the loop above no longer counts. The
    // fraction is dropped toward zero, so -5.5 gives -5, and a negative value is kept rather than
    // raised to 0.
    snapshot.timer.running = false;
    for (auto [secs, left] : {std::pair{90.9, 90LL}, {-5.5, -5LL}, {-1e300, INT64_MIN}}) {
        snapshot.timer.secs = secs;
        EXPECT_EQ(snapshot.secondsLeft(now), left) << secs;
    }

    // Two classes share an id on purpose: the first one in the list gives the name. An id that is
    // not listed gives none, not an empty text.
    snapshot.classes = {{"c", "Chem", "red"}, {"c", "Later", "blue"}};
    EXPECT_EQ(snapshot.className("c"), "Chem");
    EXPECT_EQ(snapshot.className("x"), std::nullopt);
}

}  // namespace
}  // namespace talvor
