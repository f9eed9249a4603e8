/*
 * Checks the schedule widget's view tree around a fixed noon, 15 December 2025 in New York. The
 * sample schedule is built from that noon, variants of it go through scheduleWidgetView at chosen
 * wall times, and the result is compared either as a text dump with a golden file or node by node.
 * The second way covers day titles, links and overlapping blocks.
 */
#include "Widget/ScheduleWidgetBody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/LocalDays.h"
#include "Widget/StudyTimerControl.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

// With TALVOR_WRITE_VIEW_GOLDENS set, the dump is written over the golden before that is read
// back, so such a run records the new text and doesn't test it. The stream is a temporary, closed
// before the read.
void expectGolden(const WidgetView& view, const std::string& name) {
    const std::string golden = testsupport::fixturesDir() + "/widget/views/" + name + ".txt";
    const std::string text = dump(view);
    if (std::getenv("TALVOR_WRITE_VIEW_GOLDENS")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, testsupport::readFile(golden)) << name;
}

struct ScheduleBench {
    icu::Locale locale{"en_US"};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    double noon = 1765818000;  // 2025-12-15 12:00 in New York
    // Moves by calendar days first and then sets the wall time, so a shift of days keeps the hour.
    // at(9, 10) is noon less 10200 seconds, 1765807800.
    double at(int hour, int minute, int days = 0) const {
        return LocalDays::atWallTime(LocalDays::addingDays(noon, days, *zone), hour, minute, *zone);
    }
    WidgetData sample() const { return WidgetData::scheduleSample(noon, *zone); }
    WidgetView view(double date, const WidgetData& data, WidgetFamily family,
                    RenderingMode mode = RenderingMode::fullColor) const {
        // The same instant serves as the entry's date and as the wall clock; the day title test
        // sets them apart.
        return scheduleWidgetView(ScheduleEntry{date, data}, {family, mode, 150, date}, locale, *zone);
    }
};

TEST(ScheduleWidgetView, GoldenDumps) {
    ScheduleBench b;
    using F = WidgetFamily;
    // Tomorrow's blocks after today's last one; a period with a class, a study block done.
    WidgetData twoDays = b.sample();
    twoDays.schedule->push_back(
        {LocalDays::startOfDay(b.at(12, 0, 1), *b.zone),
         {},
         {{"period", b.at(8, 0, 1), b.at(8, 50, 1), "AP Biology", "#10B981", false, "", std::string("bio 1/a")},
          {"study", b.at(9, 0, 1), b.at(9, 30, 1), "Lab write-up", "bad", true, "", std::nullopt}}});
    WidgetData signedIn = b.sample();
    // No schedule at all and a day without blocks are different inputs, each with its own golden.
    signedIn.schedule.reset();
    WidgetData empty = b.sample();
    empty.schedule->front().blocks.clear();
    struct Case {
        const char* name;
        double date;
        F family;
        // A reference, so the feeds are named locals that outlive the table.
        const WidgetData& data;
        RenderingMode mode = RenderingMode::fullColor;
    };
    const WidgetData sample = b.sample();
    const Case cases[] = {
        {"schedule-0910-small", b.at(9, 10), F::systemSmall, sample},
        {"schedule-0910-medium", b.at(9, 10), F::systemMedium, sample},
        {"schedule-0910-large", b.at(9, 10), F::systemLarge, sample},
        {"schedule-0910-medium-tinted-badge", b.at(9, 10), F::systemMedium, sample, RenderingMode::accented},
        // NEXT the study session, whose link is "assignment/x"; no "Then".
        {"schedule-1200-small", b.at(12, 0), F::systemSmall, sample},
        {"schedule-1700-tomorrow-medium", b.at(17, 0), F::systemMedium, twoDays},
        {"schedule-signed-in-without-schedule", b.at(12, 0), F::systemSmall, signedIn},
        {"schedule-nothing-this-week", b.at(12, 0), F::systemMedium, empty},
    };
    for (const Case& c : cases) expectGolden(b.view(c.date, c.data, c.family, c.mode), c.name);
}

TEST(ScheduleWidgetView, DayTitlesLinksAndTwoBlocksAtOnce) {
    ScheduleBench b;
    // Blocks only three days ahead: titled by the weekday; tomorrow seen from an entry of a
    // later wall-clock day, too.
    WidgetData later = b.sample();
    later.schedule->front().blocks.clear();
    later.schedule->push_back({LocalDays::startOfDay(b.at(12, 0, 3), *b.zone),
                               {"A", "B"},
                               {{"period", b.at(8, 0, 3), b.at(9, 0, 3), "Chem", "#000000", false, "", std::nullopt}}});
    const auto title = [&](double date, double wallClock) {
        const WidgetView v = scheduleWidgetView(ScheduleEntry{date, later},
                                                {WidgetFamily::systemMedium, {}, 150, wallClock}, b.locale, *b.zone);
        return v.root.children.at(0).children.at(0).text + "|" +
               v.root.children.at(0).children.at(2).children.at(0).text;
    };
    EXPECT_EQ(title(b.at(12, 0), b.at(12, 0)), "Thursday|A");
    EXPECT_EQ(title(b.at(12, 0, 2), b.at(12, 0, 2)), "Tomorrow|A");
    // The wall clock decides, not the entry: for an entry on Wednesday seen on Tuesday, Thursday
    // is two days off and gets its weekday name.
    EXPECT_EQ(title(b.at(12, 0, 2), b.at(12, 0, 1)), "Thursday|A");

    // Two blocks in progress: the first is "Now", the second listed without the badge.
    WidgetData both = b.sample();
    auto& blocks = both.schedule->front().blocks;
    // Overlaps at 09:10 with the block before it, which is listed first and so gets the badge.
    blocks.insert(blocks.begin() + 2,
                  {"study", b.at(9, 0), b.at(9, 40), "Read", "#000000", false, "a b", std::nullopt});
    const WidgetView v = b.view(b.at(9, 10), both, WidgetFamily::systemMedium);
    ASSERT_GE(v.root.children.size(), 4u);
    EXPECT_EQ(v.root.children.at(1).children.back().children.at(0).text, "Now");
    // The link is made from the block's id, with its space percent-encoded.
    EXPECT_EQ(v.root.children.at(2).link, "talvorplanner://assignment/a%20b");
    EXPECT_EQ(v.root.children.at(2).children.back().kind, ViewNode::Kind::spacer);
    // Medium: at most 4 rows, the current one first.
    EXPECT_EQ(v.root.children.size(), 1u + 4u + 1u);
}

}  // namespace
}  // namespace talvor
