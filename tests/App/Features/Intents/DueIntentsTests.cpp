/*
 * Checks which planner items count as due within a span of local days and how the answer is
 * worded. Some tests hand DueList a snapshot or bare titles directly; others run a whole intent
 * through the host, which takes offerIntents first and a posted snapshot before an answer can
 * come. The fixture's day is Tuesday, March 4, 2025 in New York, so expected spans and subtitles
 * count from there. Wording that the locale decides is compared with Node's output, recorded and
 * live, through one shared helper.
 */
#include "App/Features/Intents/DueIntents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Features/Intents/PlannerShortcuts.h"
#include "Morvane/JSON/JSONParser.h"
#include "tests/App/Features/Intents/IntentFixture.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor::testing {
namespace {

using morvane::JSONValue;
using Kind = IntentOutcome::Kind;

std::vector<std::string> titlesOf(const std::vector<PlannerSnapshot::Item>& items) {
    std::vector<std::string> out;
    for (const auto& it : items) out.push_back(it.title);
    return out;
}

// A span takes in its start and leaves out its end: "tomorrow 0:00" is missing from day(0) to
// day(1) and present from day(1) to day(2). Results come back in due order, and the two items at
// 08:00 keep their snapshot order. An item whose date can't be read is left out.
TEST(DueList, SpansAreLocalDaysInNewYork) {
    IntentFixture f;
    PlannerSnapshot snapshot = signedIn();
    // The bare date has to be read as local midnight. Read as midnight UTC, 2025-03-04 would be
    // 19:00 on March 3 in New York and would drop out of today.
    snapshot.items = {
        item("1", "week end", "2025-03-11T00:00:00-04:00"),       // day(7), after the clock change: out
        item("2", "tomorrow 0:00", "2025-03-05T00:00:00-05:00"),  // exactly day(1)
        item("3", "bare date", "2025-03-04"),
        item("4", "past, today", "2025-03-04T08:00:00-05:00"),
        item("5", "unreadable", "soon"),
        item("6", "same instant", "2025-03-04T08:00:00-05:00"),
        item("7", "sunday, summer time", "2025-03-09T12:00:00-04:00"),
        item("8", "yesterday", "2025-03-03T23:59:59.999-05:00"),
    };
    const icu::TimeZone& zone = *f.services.calendar.zone;
    const auto day = [&](int k) { return DueList::day(k, f.services.calendar); };
    EXPECT_EQ(day(0), newYork(0, 0, 0));
    EXPECT_EQ(day(1), newYork(24, 0, 0));
    EXPECT_EQ(day(7) - day(6), std::chrono::hours(24));
    // Days are stepped on the calendar, not as multiples of 24 hours. With fixed steps day(7)
    // would land at 01:00 on March 11, and "week end" at 00:00 would slip into the week.
    EXPECT_EQ(day(6) - day(5), std::chrono::hours(23));  // 2025-03-09 has 23 hours
    EXPECT_EQ(titlesOf(DueList::items(snapshot, day(0), day(1), zone)),
              (std::vector<std::string>{"bare date", "past, today", "same instant"}));
    EXPECT_EQ(titlesOf(DueList::items(snapshot, day(1), day(2), zone)), std::vector<std::string>{"tomorrow 0:00"});
    EXPECT_EQ(
        titlesOf(DueList::items(snapshot, day(0), day(7), zone)),
        (std::vector<std::string>{"bare date", "past, today", "same instant", "tomorrow 0:00", "sunday, summer time"}));
}

// The span is fixed when the run starts, not when the snapshot arrives. The run starts at
// 23:59:59.900 and gets its snapshot at 00:00:04.900 on March 5; working out the day then would
// answer with "Tomorrow" in place of "Tonight".
TEST(DueList, ARunStartedBeforeMidnightKeepsItsDay) {
    IntentFixture f;
    f.clock.start = newYork(23, 59, 59, 900);
    f.pageReady();
    offerIntents(f.host, f.services);
    PlannerSnapshot snapshot = signedIn();
    snapshot.items = {item("a", "Tonight", "2025-03-04T23:59:59.950-05:00"), item("b", "Tomorrow", "2025-03-05")};
    // With no snapshot held, the run has to wait, which is what carries it over midnight.
    f.web.snapshot.set(std::nullopt);
    const auto running = [&](PlannerSnapshot posted) -> IntentOutcome {
        auto task = f.host.perform("WhatsDueTodayIntent", {});
        // The snapshot lands 5 s into the wait, after midnight.
        f.loop.after(MainLoop::Duration(5'000), [&f, posted] { f.web.snapshot.set(posted); });
        return *f.settle(std::move(task)).value;
    };
    const IntentOutcome outcome = running(snapshot);
    EXPECT_EQ(outcome.text, "One thing is due today: Tonight.");
    ASSERT_EQ(outcome.value.size(), 1u);
    EXPECT_EQ(outcome.value[0].subtitle, "Due Tue, Mar 4");
}

TEST(DueList, Sentences) {
    const icu::Locale us("en", "US");
    const auto titles = [](int n) {
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) out.push_back("T" + std::to_string(i));
        return out;
    };
    struct Case {
        std::vector<std::string> titles;
        const char* when;
        std::string sentence;
    };
    // Up to eight titles are all named. From nine on, seven are named and the rest counted, so the
    // remainder is at least 2: nine titles give seven and "2 more".
    const Case cases[] = {
        {{}, "in the next seven days", "Nothing\u2019s due in the next seven days."},
        {{"Lab report"}, "tomorrow", "One thing is due tomorrow: Lab report."},
        {titles(2), "today", "2 things are due today: T1 and T2."},
        {titles(8), "today", "8 things are due today: T1, T2, T3, T4, T5, T6, T7, and T8."},
        {titles(9), "today", "9 things are due today: T1, T2, T3, T4, T5, T6, T7, and 2 more."},
        {titles(12), "today", "12 things are due today: T1, T2, T3, T4, T5, T6, T7, and 5 more."},
    };
    for (const Case& c : cases) EXPECT_EQ(DueList::sentence(c.titles, c.when, us), c.sentence);
}

TEST(DueList, TwelveDueKeepAllTwelveEntities) {
    IntentFixture f;
    f.pageReady();
    offerIntents(f.host, f.services);
    PlannerSnapshot snapshot = signedIn();
    snapshot.classes = {{"c", "Bio", "#fff"}};
    // Items go in latest first, T12 down to T1, so the expected T1, T2, T3 order shows the
    // sorting. Only T1 points at a class that exists.
    for (int n = 12; n >= 1; --n)
        snapshot.items.push_back(item("i" + std::to_string(n), "T" + std::to_string(n),
                                      "2025-03-06T" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00:00",
                                      n == 1 ? "c" : "gone"));
    f.web.snapshot.set(snapshot);
    const IntentOutcome outcome = f.perform("WhatsDueThisWeekIntent");
    EXPECT_EQ(outcome.text, "12 things are due in the next seven days: T1, T2, T3, T4, T5, T6, T7, and 5 more.");
    // The cut to seven titles applies to the sentence alone; the returned value still holds every
    // item.
    ASSERT_EQ(outcome.value.size(), 12u);
    EXPECT_EQ(outcome.value[0], (IntentEntityValue{"Assignment", "i1", "T1", "Bio \u00B7 Due Thu, Mar 6"}));
    EXPECT_EQ(outcome.value[11].subtitle, "Due Thu, Mar 6");  // its class is gone
    EXPECT_EQ(f.perform("WhatsDueTomorrowIntent").text, "Nothing\u2019s due tomorrow.");
}

// Node's Intl for the lists and dates the locale decides (tools/intent_texts_oracle.js).
void expectNodeTexts(const JSONValue& texts) {
    const icu::Locale us("en", "US");
    IntentFixture f;
    for (const JSONValue& list : *texts["lists"]->arrayValue()) {
        std::vector<std::string> entries;
        for (const JSONValue& entry : *list["entries"]->arrayValue()) entries.push_back(*entry.stringValue());
        // The sentence is rebuilt with a plural count, so each recorded list needs two to eight
        // entries: one entry reads "One thing is due", and nine or more are cut short.
        const std::string count = std::to_string(entries.size());
        EXPECT_EQ(DueList::sentence(entries, "today", us),
                  count + " things are due today: " + *list["joined"]->stringValue() + ".");
    }
    for (const JSONValue& date : *texts["dates"]->arrayValue()) {
        const AssignmentEntity entity{
            "a", "A", std::nullopt,
            Instant(std::chrono::milliseconds(static_cast<std::int64_t>(*date["ms"]->numberValue())))};
        EXPECT_EQ(entity.subtitle(f.services.calendar), "Due " + *date["text"]->stringValue());
    }
}

TEST(DueList, ListsAndDatesAsNodeWritesThem) {
    expectNodeTexts(morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("intents/texts.json"))));
}

TEST(DueList, ListsAndDatesAsNodeWritesThemLive) {
    // Without Node this check is skipped, leaving the recorded file as the only comparison.
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    const auto answer = testsupport::runCommand("node " + testsupport::toolsDir() + "/intent_texts_oracle.js");
    ASSERT_TRUE(answer);
    expectNodeTexts(morvane::JSONParser::parse(*answer));
}

}  // namespace
}  // namespace talvor::testing
