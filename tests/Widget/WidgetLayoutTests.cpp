/*
 * Builds widget views for fixed feeds, lays them out with a fixed text measure and checks the
 * rectangles that come back. Bench supplies the locale, the New York zone, the measure and the
 * sample views; layOut then turns a view, a size and a moment into pieces, which are drawn, and
 * targets, which hit() searches for the one under a point. The tests near the end build their
 * nodes by hand or parse font names. Time goes in as a number: kNoon, a moment counted from it, or
 * 0 where the view has no clock.
 */
#include "Widget/WidgetLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/LocalDays.h"
#include "Widget/DueTodayWidgetBody.h"
#include "Widget/ScheduleWidgetBody.h"
#include "Widget/StreakWidgetBody.h"
#include "Widget/TimerWidgetBody.h"
#include "tests/support/services/FixedTextMeasure.h"

namespace talvor {
namespace {

using F = WidgetFamily;

// Noon lies before the four due times of fourDue(), 15:30 to 23:59 on the same day, so none of
// them has passed when the view is made.
constexpr double kNoon = 1765818000;  // Monday 2025-12-15 12:00 in New York

// The zone is owned here because ICU's createTimeZone hands its result over to the caller. The
// helpers are const and build a new feed or view at each call, so a test can change what it gets
// without touching the next one.
struct Bench {
    icu::Locale locale{"en_US"};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("America/New_York")};
    testsupport::FixedTextMeasure measure;

    // The day moves first and the time of day is set last, so noon's own hour drops out: at(9, 0,
    // 1) goes from Monday to Tuesday and gives 9:00 there.
    double at(int hour, int minute, int days = 0) const {
        return LocalDays::atWallTime(LocalDays::addingDays(kNoon, days, *zone), hour, minute, *zone);
    }
    // The id and the title are copied into strings, so the caller's pointers need to last only for
    // the call. Course and colour are the same throughout; rows differ in id, title and time.
    WidgetData::Item item(const char* id, const char* title, double due) const {
        return {std::string(id), std::string(title), "AP Biology", "#10B981", due, true};
    }
    // Today's items are not in order of their due times: 15:30, 23:59, 18:00, 20:00. The title and
    // time of a2 are looked up by their exact text in the test of the due rows, so changing either
    // here breaks that lookup.
    WidgetData fourDue() const {
        WidgetData feed;
        feed.signedIn = true;
        feed.today = {item("a/1", "Lab report", at(15, 30)),
                      item("a2", "A reading far too long for any row of any widget family", at(23, 59)),
                      item("a3", "Quiz prep", at(18, 0)), item("a4", "Essay", at(20, 0))};
        feed.upcoming = {item("u1", "Problem set", at(9, 0, 1))};
        return feed;
    }
    // The ticked item z9 is none of the ids in fourDue(), so the undo bar comes on top of four
    // items still due and has to share the height with them. The height handed over is the
    // family's less the margin above and below.
    WidgetView due(F family, bool undo = false) const {
        const std::optional<WidgetTicks::Tick> tick =
            undo ? std::optional(WidgetTicks::Tick{std::string("z9"), {std::string("Lab report"), 0}}) : std::nullopt;
        return dueTodayWidgetView({kNoon, fourDue(), tick}, family, familySize(family).height - 2 * kWidgetMargin,
                                  locale, *zone);
    }
    // The sample is made from kNoon but seen at 9:10. That moment goes in twice, as the entry's
    // date and in the context after the family, and the two have to agree.
    WidgetView schedule(F family) const {
        const double date = at(9, 10);
        return scheduleWidgetView({date, WidgetData::scheduleSample(kNoon, *zone)},
                                  {family, RenderingMode::fullColor, familySize(family).height - 52, date}, locale,
                                  *zone);
    }
    WidgetView streak(F family) const {
        return streakWidgetView({kNoon, WidgetData::streakSample(kNoon, *zone)}, family, RenderingMode::fullColor,
                                locale, *zone);
    }
    WidgetView timer(F family) const { return timerWidgetView({kNoon, WidgetData::timerSample(kNoon)}, family); }
};

// Goes depth first, a node before its children, and appends to out. Equal intents on two nodes are
// kept twice.
void collectIntents(const ViewNode& node, std::vector<ViewIntent>& out) {
    if (node.intent) out.push_back(*node.intent);
    for (const ViewNode& child : node.children) collectIntents(child, out);
}

// Every family of every widget: nothing drawn outside the widget, and every button reachable
// by a click at its middle (no later target covers it).
TEST(WidgetLayout, EveryFamilyStaysInsideItsWidgetAndEveryButtonAnswersAtItsMiddle) {
    const Bench b;
    struct Case {
        const char* name;
        F family;
        WidgetView view;
    };
    // The views are built while the array is filled, so a failure in building one is not yet under
    // the trace of its name.
    const Case cases[] = {
        {"due small", F::systemSmall, b.due(F::systemSmall)},
        {"due medium undo", F::systemMedium, b.due(F::systemMedium, true)},
        {"due large", F::systemLarge, b.due(F::systemLarge)},
        {"schedule small", F::systemSmall, b.schedule(F::systemSmall)},
        {"schedule medium", F::systemMedium, b.schedule(F::systemMedium)},
        {"schedule large", F::systemLarge, b.schedule(F::systemLarge)},
        {"streak small", F::systemSmall, b.streak(F::systemSmall)},
        {"streak medium", F::systemMedium, b.streak(F::systemMedium)},
        {"timer small", F::systemSmall, b.timer(F::systemSmall)},
        {"timer medium", F::systemMedium, b.timer(F::systemMedium)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetSize size = familySize(c.family);
        // Laid out at kNoon, the moment most of the views were built for; the schedule views were
        // built for 9:10 and are checked here for their bounds and buttons alone.
        const WidgetLayout layout = layOut(c.view, size, b.measure, kNoon);
        ASSERT_FALSE(layout.pieces.empty());
        // The left and top edges must not be below 0 at all, while the right and bottom ones may
        // pass the size by 1e-9, which absorbs rounding in sums of fractional widths.
        for (const DrawnPiece& piece : layout.pieces) {
            EXPECT_GE(piece.x, 0) << piece.text;
            EXPECT_GE(piece.y, 0) << piece.text;
            EXPECT_LE(piece.x + piece.width, size.width + 1e-9) << piece.text;
            EXPECT_LE(piece.y + piece.height, size.height + 1e-9) << piece.text;
        }
        std::vector<ViewIntent> intents;
        collectIntents(c.view.root, intents);
        // Starts from the intents in the view, not from the targets, so a button that got no
        // target at all fails here too. With equal intents, the first matching target is the one
        // looked at.
        for (const ViewIntent& intent : intents) {
            const auto target = std::find_if(layout.targets.begin(), layout.targets.end(),
                                             [&](const WidgetTarget& t) { return t.intent == intent; });
            ASSERT_NE(target, layout.targets.end()) << intent.name;
            EXPECT_GT(target->width, 0);
            // A target drawn later over this one would be returned in its place, and the
            // comparison of intents below would fail.
            const WidgetTarget* hit = layout.hit(target->x + target->width / 2, target->y + target->height / 2);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->intent, intent);
        }
    }
}

TEST(WidgetLayout, DueRowsStackDownwardAndALongTitleGivesWayToItsTime) {
    const Bench b;
    const WidgetLayout layout = layOut(b.due(F::systemMedium, true), familySize(F::systemMedium), b.measure, kNoon);
    std::vector<const WidgetTarget*> ticks;
    for (const WidgetTarget& t : layout.targets)
        if (t.intent && t.intent->name == "TickOffIntent") ticks.push_back(&t);
    // With fewer than two rows the loop below would check nothing, and ticks.back() needs at least
    // one.
    ASSERT_GE(ticks.size(), 2u);
    // Each circle starts at or below the bottom of the one before. A gap passes, an overlap does
    // not, and neither do targets listed out of order.
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i]->y, ticks[i - 1]->y + ticks[i - 1]->height);
    // The undo bar sits below the last row, its button at the trailing edge.
    const auto undo = std::find_if(layout.targets.begin(), layout.targets.end(), [](const WidgetTarget& t) {
        return t.intent && t.intent->name == "UndoTickIntent";
    });
    ASSERT_NE(undo, layout.targets.end());
    EXPECT_GE(undo->y, ticks.back()->y + ticks.back()->height);
    EXPECT_NEAR(undo->x + undo->width, familySize(F::systemMedium).width - kWidgetMargin, 1e-9);

    // Finds a piece by its whole text. A lambda that returns a value cannot use ASSERT, so a miss
    // is recorded and an empty piece returned, which lets the lines below go on without reading
    // past the end.
    const auto piece = [&](const std::string& text) {
        const auto found = std::find_if(layout.pieces.begin(), layout.pieces.end(),
                                        [&](const DrawnPiece& p) { return p.text == text; });
        EXPECT_NE(found, layout.pieces.end()) << text;
        return found == layout.pieces.end() ? DrawnPiece{} : *found;
    };
    const DrawnPiece title = piece("A reading far too long for any row of any widget family");
    // U+202F is the narrow no-break space ICU writes before PM in en_US; an ordinary space here
    // would find nothing.
    const DrawnPiece time = piece("11:59\u202fPM");
    // The title stays on one line and ends left of the time, while the time was found by its full
    // text: the title is what gets cut. Their middles may differ by up to 8.
    EXPECT_EQ(title.lineLimit, 1);
    EXPECT_LT(title.x + title.width, time.x);
    EXPECT_NEAR(time.y + time.height / 2, title.y + title.height / 2, 8);
    // A click on the row opens the assignment; one on its circle ticks it off.
    const WidgetTarget* row = layout.hit(title.x + 1, title.y + 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->link, "talvorplanner://assignment/a2");
}

TEST(WidgetLayout, TimerButtonsTakeTheirColumnAndTheCountdownRunsOnTheClock) {
    const Bench b;
    const WidgetSize medium = familySize(F::systemMedium);
    // The view is built for kNoon and laid out 60 seconds later, so the countdown and the bar are
    // right only if layOut works them out from its own moment.
    const WidgetLayout layout = layOut(b.timer(F::systemMedium), medium, b.measure, kNoon + 60);
    std::vector<const WidgetTarget*> buttons;
    for (const WidgetTarget& t : layout.targets)
        if (t.intent) buttons.push_back(&t);
    // Pause, 50 min and 15 min: 112 points wide, 28 high, at the trailing edge, centred as a column.
    ASSERT_EQ(buttons.size(), 3u);
    for (const WidgetTarget* button : buttons) {
        EXPECT_DOUBLE_EQ(button->width, 112);
        EXPECT_DOUBLE_EQ(button->height, 28);
        EXPECT_DOUBLE_EQ(button->x, medium.width - kWidgetMargin - 112);
    }
    // From the top of the first button to the bottom of the last: three heights of 28 and two gaps
    // of 6 make 96.
    const double column = buttons.back()->y + 28 - buttons.front()->y;
    EXPECT_DOUBLE_EQ(column, 3 * 28 + 2 * 6);
    // Inside the margins, the space above the column equals the space below it.
    EXPECT_NEAR(buttons.front()->y - kWidgetMargin, medium.height - kWidgetMargin - buttons.back()->y - 28, 1e-9);
    // 18:42 left at the entry, a minute later 17:42; the bar fills up as the run goes.
    const auto countdown =
        std::find_if(layout.pieces.begin(), layout.pieces.end(), [](const DrawnPiece& p) { return p.text == "17:42"; });
    EXPECT_NE(countdown, layout.pieces.end());
    const auto bar = std::find_if(layout.pieces.begin(), layout.pieces.end(),
                                  [](const DrawnPiece& p) { return p.kind == DrawnPiece::Kind::progress; });
    ASSERT_NE(bar, layout.pieces.end());
    // 18:42 is 1122 seconds of 1500, so 378 had gone at the entry and 438 a minute later: the bar
    // stands at 0.292.
    EXPECT_NEAR(bar->value, (1500 - 1122 + 60) / 1500.0, 1e-9);
    // Elsewhere the widget opens the timer.
    const WidgetTarget* elsewhere = layout.hit(medium.width / 3, medium.height - 2);
    // The point is a third of the way across and 2 above the bottom edge, clear of the column of
    // buttons at the right.
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->link, "talvorplanner://timer-open");
    EXPECT_FALSE(elsewhere->intent);
}

// Ten thousand items draw what the family has room for, no more.
TEST(WidgetLayout, TenThousandItemsDrawWhatTheFamilyHolds) {
    const Bench b;
    WidgetData feed;
    feed.signedIn = true;
    // Odd numbers go to today and even ones to tomorrow, 5000 each, so both lists are far longer
    // than a widget can show.
    for (int i = 0; i < 10000; ++i) {
        const std::string id = "i" + std::to_string(i);
        (i % 2 ? feed.today : feed.upcoming).push_back(b.item(id.c_str(), "Worksheet", b.at(18, 0, i % 2 ? 0 : 1)));
    }
    for (const F family : {F::systemSmall, F::systemMedium, F::systemLarge}) {
        const WidgetSize size = familySize(family);
        const WidgetView view =
            dueTodayWidgetView({kNoon, feed, std::nullopt}, family, size.height - 2 * kWidgetMargin, b.locale, *b.zone);
        const WidgetLayout layout = layOut(view, size, b.measure, kNoon);
        // One pair of limits serves all three families, so they are upper bounds and not exact
        // counts.
        EXPECT_LT(layout.pieces.size(), 80u);
        EXPECT_LT(layout.targets.size(), 30u);
    }
}

// A rule beside a heading takes the rest of the row and leaves the heading whole.
TEST(WidgetLayout, ARuleTakesWhatItsRowLeaves) {
    const testsupport::FixedTextMeasure measure;
    ViewNode rule = nodes::node(ViewNode::Kind::bar);
    rule.height = 1;
    // The stack takes a copy of the rule, so its height has to be set before this line.
    ViewNode heading = nodes::stack(ViewNode::Kind::hstack, "center", 6, {nodes::text("Up next", "system 10"), rule});
    const WidgetView view{{}, nodes::stack(ViewNode::Kind::vstack, "leading", 0, {heading}), std::nullopt};
    const WidgetLayout layout = layOut(view, {200, 100}, measure, 0);
    ASSERT_EQ(layout.pieces.size(), 2u);
    // The fixed measure gives a character 0.55 of the font size: 7 characters at size 10 make
    // 38.5. The rule then starts after the margin, those 38.5 and the spacing of 6, and runs to
    // the margin on the right.
    EXPECT_DOUBLE_EQ(layout.pieces[0].width, 7 * 10 * 0.55);
    EXPECT_DOUBLE_EQ(layout.pieces[1].x, kWidgetMargin + 38.5 + 6);
    EXPECT_DOUBLE_EQ(layout.pieces[1].x + layout.pieces[1].width, 200 - kWidgetMargin);
    EXPECT_DOUBLE_EQ(layout.pieces[1].height, 1);
}

// A text's ink: the look's red and the secondary style are drawn in the look's colours, each
// replacing what the text inherits, and a colour of its own replaces both.
TEST(WidgetLayout, ATextTakesTheNearestStyleOrColour) {
    struct Case {
        const char* outer;
        const char* inner;
        std::optional<Color> innerColour;
        bool red, secondary, coloured;
    };
    // With secondary around red the piece is red and no longer secondary, so the inner style
    // replaces the outer one and does not add to it. An empty inner style inherits. In the last
    // case the text's own colour clears the red it would have inherited.
    const Case cases[] = {
        {"", "red", std::nullopt, true, false, false},          {"secondary", "red", std::nullopt, true, false, false},
        {"red", "secondary", std::nullopt, false, true, false}, {"red", "", std::nullopt, true, false, false},
        {"red", "", Color{0, 0, 1, 1}, false, false, true},
    };
    const testsupport::FixedTextMeasure measure;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " around " + c.inner);
        ViewNode text = nodes::text("Overdue", "system 10", c.inner);
        text.color = c.innerColour;
        ViewNode row = nodes::stack(ViewNode::Kind::hstack, "center", 0, {text});
        row.style = c.outer;
        const WidgetLayout layout = layOut({{}, row, std::nullopt}, {200, 100}, measure, 0);
        ASSERT_EQ(layout.pieces.size(), 1u);
        EXPECT_EQ(layout.pieces[0].red, c.red);
        EXPECT_EQ(layout.pieces[0].secondary, c.secondary);
        EXPECT_EQ(layout.pieces[0].color.has_value(), c.coloured);
    }
}

TEST(WidgetLayout, FontNames) {
    const FontSpec rounded = parseFont("rounded 30 semibold monospacedDigit");
    EXPECT_EQ(rounded.size, 30);
    EXPECT_EQ(rounded.weight, 600);
    EXPECT_TRUE(rounded.rounded && rounded.monospacedDigits);
    // Compared exactly, so the fraction must survive parsing without rounding.
    EXPECT_EQ(parseFont("system 29.76 bold").size, 29.76);
    EXPECT_EQ(parseFont("caption").size, 12);
    // An empty name is accepted and gives the regular weight, 400.
    EXPECT_EQ(parseFont("").weight, 400);
}

}  // namespace
}  // namespace talvor
