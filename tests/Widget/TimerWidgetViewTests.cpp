/*
 * Builds timer widget views from hand-made feeds and checks the result without drawing anything.
 * One test turns each view into text with dump and compares it with a stored file; the other looks
 * straight into the view's node tree for numbers at the edge of what fits. Both start from the
 * sample feed at one fixed moment, so no result depends on the real clock. withTimer overrides the
 * run's own fields, and a test then changes whatever else its case needs.
 */
#include "Widget/TimerWidgetBody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

constexpr double kNow = 1765810800;  // 2025-12-15 15:00 UTC

// Each dump is compared with tests/fixtures/widget/views/<name>.txt, reviewed once against
// what the widget must show. TALVOR_WRITE_VIEW_GOLDENS=1 rewrites them after a reviewed change.
void expectGolden(const WidgetView& view, const std::string& name) {
    const std::string golden = testsupport::fixturesDir() + "/widget/views/" + name + ".txt";
    const std::string text = dump(view);
    // The temporary stream closes at the end of this statement, so the new text is on disk before
    // the next line reads it back. Binary mode keeps the bytes as dumped.
    if (std::getenv("TALVOR_WRITE_VIEW_GOLDENS")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, testsupport::readFile(golden)) << name;
}

// Class, title and presets stay those of the sample; only the run's state, lengths, end and break
// flag are replaced. Passing nullopt as endAt clears the sample's end date.
WidgetData withTimer(const char* state, double total, double secsLeft, std::optional<double> endAt, bool isBreak) {
    WidgetData feed = WidgetData::timerSample(kNow);
    WidgetData::Timer& t = *feed.timer;
    t.state = std::string(state);
    t.total = total;
    t.secsLeft = secsLeft;
    t.endAt = endAt;
    t.isBreak = isBreak;
    return feed;
}

TEST(TimerWidgetView, GoldenDumps) {
    struct Case {
        const char* name;
        WidgetFamily family;
        std::optional<WidgetData> feed;
    };
    WidgetData signedOut = WidgetData::timerSample(kNow);
    // The sample's timer stays in the feed, so this case has both a run and a signed-out user.
    signedOut.signedIn = false;
    WidgetData noClass = withTimer("running", 1500, 600, std::nullopt, false);
    noClass.timer->className = std::string();
    noClass.timer->classColor = std::string("teal");
    noClass.timer->sessionTitle = std::string("Chapter 4");
    const Case cases[] = {
        // "AP Chemistry", 18:42 left, "Focusing", Pause beside 50 and 15 (25 is this run's length).
        {"timer-sample-medium", WidgetFamily::systemMedium, WidgetData::timerSample(kNow)},
        {"timer-sample-small", WidgetFamily::systemSmall, WidgetData::timerSample(kNow)},
        // Ended at the entry's date: "Time’s up", a full bar and only "Stop alarm".
        {"timer-ended-focus", WidgetFamily::systemMedium, withTimer("running", 1500, 0, kNow, false)},
        {"timer-ended-break", WidgetFamily::systemMedium, withTimer("running", 300, 0, kNow, true)},
        {"timer-paused-1500-900", WidgetFamily::systemMedium, withTimer("paused", 1500, 900, std::nullopt, false)},
        {"timer-ready-3600", WidgetFamily::systemMedium, withTimer("ready", 3600, 0, std::nullopt, false)},
        {"timer-ready-break-unknown-family", WidgetFamily::other, withTimer("ready", 300, 0, std::nullopt, true)},
        {"timer-running-no-end-no-class", WidgetFamily::systemSmall, noClass},
        {"timer-sign-in", WidgetFamily::systemMedium, signedOut},
        {"timer-no-feed", WidgetFamily::systemSmall, std::nullopt},
    };
    // The entry's date is kNow throughout, so an endAt of kNow is a run that ends exactly at its
    // entry.
    for (const Case& c : cases) expectGolden(timerWidgetView(TimerEntry{kNow, c.feed}, c.family), c.name);
}

TEST(TimerWidgetView, PresetsThatNoRunCanMatchAndNumbersNoClockCanHold) {
    WidgetData feed = withTimer("paused", std::numeric_limits<double>::quiet_NaN(), 1e300, std::nullopt, false);
    // 0 min matches the NaN length read as 0 s; the overflowing preset matches nothing.
    feed.timer->presets = {0, std::numeric_limits<std::int64_t>::max(), -3, 7};
    const WidgetView view = timerWidgetView(TimerEntry{kNow, feed}, WidgetFamily::systemMedium);
    const ViewNode& buttons = view.root.children.at(1);
    // Four presets give two buttons beside Resume: 0 is left out as this run's own length, the
    // next two are taken, and 7 finds no place. The assertion stops the test before the indexing
    // below could run past the end.
    ASSERT_EQ(buttons.children.size(), 3u);
    EXPECT_EQ(buttons.children[0].text, "Resume");
    EXPECT_EQ(buttons.children[1].text, "9223372036854775807 min");
    EXPECT_EQ(buttons.children[2].text, "-3 min");
    const ViewNode& clock = view.root.children.at(0);
    // 1e300 seconds are held to the largest 64-bit count, 9223372036854775807 s, which is
    // 2562047788015215 hours and 1807 s, or 30:07.
    EXPECT_EQ(clock.children.at(1).text, "2562047788015215:30:07");
}

}  // namespace
}  // namespace talvor
