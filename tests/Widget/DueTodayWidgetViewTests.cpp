/*
 * Builds the due-today widget's view for fixed entries, sizes and heights, dumps it as text and
 * compares it with a golden file of the same name. The bench pins the locale, the zone and the
 * present moment, so the dumps do not depend on the machine or the day. The feeds are made in code
 * and given straight to the view, without any reading or saving.
 */
#include "Widget/DueTodayWidgetBody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/LocalDays.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

void expectGolden(const WidgetView& view, const std::string& name) {
    const std::string golden = testsupport::fixturesDir() + "/widget/views/" + name + ".txt";
    const std::string text = dump(view);
    // With the variable set, to whatever value, the golden is rewritten first and the comparison
    // below then reads back the same text. The temporary stream is closed before that read.
    if (std::getenv("TALVOR_WRITE_VIEW_GOLDENS")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, testsupport::readFile(golden)) << name;
}

struct DueBench {
    icu::Locale locale{"en_US"};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    double noon = 1765818000;  // Monday 2025-12-15 12:00 in New York
    // Moves by calendar days first and sets the wall time after, so at(9, 0, 1) is Tuesday 09:00
    // in New York.
    double at(int hour, int minute, int days = 0) const {
        return LocalDays::atWallTime(LocalDays::addingDays(noon, days, *zone), hour, minute, *zone);
    }
    WidgetData::Item item(const char* id, const char* title, double due, bool hasTime = true,
                          const char* klass = "AP Biology", const char* color = "#10B981") const {
        return {std::string(id), std::string(title), std::string(klass), std::string(color), due, hasTime};
    }
    WidgetView view(const DueEntry& entry, WidgetFamily family, double height) const {
        return dueTodayWidgetView(entry, family, height, locale, *zone);
    }
};

TEST(DueTodayWidgetView, GoldenDumps) {
    DueBench b;
    using F = WidgetFamily;
    WidgetData four;
    four.signedIn = true;
    // The items are not in order of due time and include one without a time of day and one with an
    // empty class and an unreadable colour.
    four.today = {b.item("a/1", "Lab report", b.at(15, 30)), b.item("a2", "Reading", b.at(23, 59), false),
                  b.item("a3", "Quiz prep", b.at(18, 0), true, "", "bad"), b.item("a4", "Essay", b.at(20, 0))};
    four.upcoming = {b.item("u1", "Problem set", b.at(9, 0, 1))};
    // The ticks go into the entry directly, so their time of 0 is not held against the ten-second
    // window of WidgetTicks::latest.
    const WidgetTicks::Tick undo{std::string("z9"), {std::string("Lab report: Osmosis"), 0}};
    const WidgetTicks::Tick untitled{std::string("z9"), {std::string(), 0}};

    WidgetData ahead;
    ahead.signedIn = true;
    // Two items fall on Tuesday and one on Thursday; the next two feeds keep a single item, three
    // or twelve days away.
    ahead.upcoming = {b.item("t1", "Vocab", b.at(8, 0, 1)), b.item("t2", "Lab", b.at(14, 0, 1)),
                      b.item("t3", "Project", b.at(10, 0, 3))};
    WidgetData thursday = ahead;
    thursday.upcoming = {b.item("t3", "Project", b.at(10, 0, 3))};
    WidgetData later = ahead;
    later.upcoming = {b.item("t9", "Portfolio", b.at(10, 0, 12))};

    // At midnight, yesterday's item is overdue.
    WidgetData overdue;
    overdue.signedIn = true;
    overdue.today = {b.item("o1", "Worksheet", b.at(23, 0, -1)), b.item("o2", "Notes", b.at(10, 0), false)};
    WidgetData fewer = overdue;
    fewer.upcoming = {b.item("u1", "Problem set", b.at(9, 0, 1)), b.item("u2", "Poster", b.at(9, 0, 5))};
    // Signed in with empty lists, which is a different case from the entry without a feed in
    // "due-sign-in".
    WidgetData none;
    none.signedIn = true;
    struct Case {
        const char* name;
        DueEntry entry;
        F family;
        double height;
    };
    // A height of 10 leaves no room for a row, while the other small and medium cases use 170.
    const Case cases[] = {
        {"due-four-items-small", {b.noon, four, std::nullopt}, F::systemSmall, 170},
        {"due-four-items-small-undo", {b.noon, four, undo}, F::systemSmall, 170},
        {"due-four-items-medium-undo", {b.noon, four, undo}, F::systemMedium, 170},
        {"due-nothing-today-two-tomorrow-medium", {b.noon, ahead, std::nullopt}, F::systemMedium, 170},
        {"due-one-in-three-days-medium", {b.noon, thursday, std::nullopt}, F::systemMedium, 170},
        {"due-twelve-days-ahead-small", {b.noon, later, std::nullopt}, F::systemSmall, 170},
        {"due-overdue-at-midnight-medium", {b.at(0, 0), overdue, std::nullopt}, F::systemMedium, 170},
        {"due-no-row-fits-medium", {b.noon, four, std::nullopt}, F::systemMedium, 10},
        {"due-large-footer-nothing-else", {b.noon, overdue, std::nullopt}, F::systemLarge, 380},
        {"due-large-footer-everything-coming", {b.noon, fewer, std::nullopt}, F::systemLarge, 380},
        {"due-all-caught-up-large", {b.noon, none, untitled}, F::systemLarge, 380},
        {"due-empty-title-undo-medium", {b.noon, overdue, untitled}, F::systemMedium, 170},
        {"due-sign-in", {b.noon, std::nullopt, std::nullopt}, F::systemMedium, 170},
    };
    // A mismatch does not stop the loop, so one run reports, or rewrites, all the goldens.
    for (const Case& c : cases) expectGolden(b.view(c.entry, c.family, c.height), c.name);
}

}  // namespace
}  // namespace talvor
