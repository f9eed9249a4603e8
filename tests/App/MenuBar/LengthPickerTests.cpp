/*
 * Tests the row of timer lengths and its custom block against a fake page on a virtual clock. What
 * segments() shows comes from two sources: the snapshot, and what the picker itself remembers,
 * namely a pick still pending and whether the custom block is open. Picks and the Set button go
 * out as timerSet scripts that land in the log, and drawn() tells the picker which total was last
 * shown, which is how a pending pick ends.
 */
#include "App/MenuBar/LengthPicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Shared/TextRules.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// The picker comes last because it uses the page, and its two window callbacks write to the log.
// The constructor makes the page ready and drops what that logged.
struct PickerFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    LengthPicker picker{page.web, {[this] { log.add("window.resignFocus"); }, [this] { log.add("window.redraw"); }}};

    PickerFixture() {
        page.ready();
        log.take();
    }
};

// The total is in seconds while presets are in minutes, so 1500 matches the 25 preset.
PlannerSnapshot withLength(double total, std::vector<PlannerSnapshot::Preset> presets) {
    PlannerSnapshot snapshot;
    snapshot.timer.state = "ready";
    snapshot.timer.total = total;
    snapshot.presets = std::move(presets);
    return snapshot;
}

// "title*" for a selected segment.
std::vector<std::string> titles(const std::vector<LengthPicker::Segment>& row) {
    std::vector<std::string> out;
    for (const auto& segment : row) out.push_back(segment.title + (segment.selected ? "*" : ""));
    return out;
}

TEST(LengthPicker, TheRowSelectsTheTimersLength) {
    struct Case {
        double total;
        std::vector<PlannerSnapshot::Preset> presets;
        std::vector<std::string> row;
    };
    const std::vector<PlannerSnapshot::Preset> usual{{25, "Pomodoro"}, {50, "Deep work"}, {5, "Short Break"}};
    // 2220 s is 37 minutes, which no preset has, so the custom segment shows it. Presets of equal
    // length are selected together. A total that is not a number, or is too large, leaves the
    // plain title "Custom", selected. INT64_MAX / 30 minutes would overflow if turned into
    // seconds, yet it must still get its title and stay unselected.
    const Case cases[] = {
        {2220, usual, {"25m", "50m", "5m", "37m*"}},
        {0, usual, {"25m", "50m", "5m", "0m*"}},
        {1500, usual, {"25m*", "50m", "5m", "Custom"}},
        {1500.9, usual, {"25m*", "50m", "5m", "Custom"}},
        {1530, usual, {"25m", "50m", "5m", "26m*"}},  // 25.5 rounds away from zero
        {1500, {}, {"25m*"}},                         // no presets: the custom segment alone
        {600, {{10, "Review"}, {10, "Pause"}}, {"10m*", "10m*", "Custom"}},
        {std::nan(""), usual, {"25m", "50m", "5m", "Custom*"}},
        {1e300, usual, {"25m", "50m", "5m", "Custom*"}},
        {-60, {{INT64_MAX / 30, "huge"}, {-1, "minus"}}, {"307445734561825860m", "-1m*", "Custom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // A new picker for each row, so that no pending pick or open block carries over.
        PickerFixture f;
        EXPECT_EQ(titles(f.picker.segments(withLength(c.total, c.presets))), c.row);
    }
}

TEST(LengthPicker, APickSendsTimerSetAndStaysSelectedUntilTheTotalChanges) {
    PickerFixture f;
    const PlannerSnapshot snapshot = withLength(1500, {{25, "Pomodoro"}, {10, "Review"}, {10, "Short Rest"}});
    // Gives the picker the total to compare with later; the pick stays pending while the same
    // total is drawn.
    f.picker.drawn(1500);
    f.picker.pickPreset(snapshot, snapshot.presets[1]);
    EXPECT_EQ(f.log.take(), (Lines{"@0 web.evaluate timerSet(10, 'break')"}));
    // The snapshot still says 1500 s, but the pending pick wins over it. It is held as a length
    // and not as a preset, so both 10-minute segments are selected.
    EXPECT_EQ(titles(f.picker.segments(snapshot)), (std::vector<std::string>{"25m", "10m*", "10m*", "Custom"}));
    f.picker.drawn(1500);  // the same total: still pending
    EXPECT_EQ(f.picker.pendingLength(), "10");
    f.picker.drawn(600);
    EXPECT_FALSE(f.picker.pendingLength());
    f.picker.pickPreset(snapshot, snapshot.presets[0]);
    EXPECT_EQ(f.log.take(), (Lines{"@0 web.evaluate timerSet(25, 'focus')"}));
}

TEST(LengthPicker, TheCustomBlockOpensSetsAndCloses) {
    PickerFixture f;
    const PlannerSnapshot snapshot = withLength(1500, {{25, "Pomodoro"}});
    f.picker.customTap();
    EXPECT_TRUE(f.picker.showCustom());
    EXPECT_TRUE(f.picker.customFocused());
    // The open block takes the selection, although 1500 s matches the 25m preset.
    EXPECT_EQ(titles(f.picker.segments(snapshot)), (std::vector<std::string>{"25m", "Custom*"}));

    // Typed with spaces: Set stays disabled, Return still sends, then the block closes a
    // turn later and the window redraws at 0.4 s.
    f.picker.customMinutes = " 25 ";
    EXPECT_FALSE(f.picker.setEnabled());
    f.picker.setCustom();
    // Closing waits for the next turn of the loop, so the block is still open right after the
    // call.
    EXPECT_TRUE(f.picker.showCustom());
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.picker.showCustom());
    EXPECT_FALSE(f.picker.customFocused());
    EXPECT_EQ(f.picker.customMinutes, "");
    f.loop.advance(MainLoop::Duration(400));
    EXPECT_EQ(f.log.take(),
              (Lines{"@0 web.evaluate timerSet(25, 'focus')", "@0 window.resignFocus", "@400 window.redraw"}));

    // Enabled but out of range, or as a break.
    struct Entry {
        const char* typed;
        bool enabled;
        // Null means that nothing may be sent.
        const char* sent;
    };
    // The button asks only for a whole number, while setCustom() also checks the range, so "0" and
    // "181" enable it and still send nothing. What goes out is the number read and not the text:
    // "007" becomes 7.
    const Entry entries[] = {{"+25", true, "timerSet(25, 'break')"},
                             {"0", true, nullptr},
                             {"181", true, nullptr},
                             {"-5", true, nullptr},
                             {"", false, nullptr},
                             {"2.5", false, nullptr},
                             {"9223372036854775808", false, nullptr},
                             {"007", true, "timerSet(7, 'break')"}};
    f.picker.customBreak = true;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.typed);
        // customTap() toggles, so each round must begin with the block closed. A successful Set
        // closes it, and after a refused one the tap at the end of the round does.
        f.picker.customTap();
        f.picker.customMinutes = entry.typed;
        EXPECT_EQ(f.picker.setEnabled(), entry.enabled);
        f.picker.setCustom();
        f.loop.runUntilIdle();
        // Keeps only the scripts; the focus and redraw lines of the window are not the subject
        // here.
        Lines sent;
        for (const std::string& line : f.log.take())
            if (line.find("web.evaluate ") != std::string::npos)
                sent.push_back(line.substr(line.find("web.evaluate ") + 13));
        EXPECT_EQ(sent, entry.sent ? Lines{entry.sent} : Lines{});
        EXPECT_EQ(f.picker.showCustom(), entry.sent == nullptr);  // a failed Set leaves it open
        if (f.picker.showCustom()) {
            EXPECT_EQ(f.picker.customMinutes, entry.typed);
            f.picker.customTap();  // closes, keeping the text
            f.loop.runUntilIdle();
            EXPECT_FALSE(f.picker.showCustom());
            EXPECT_EQ(f.picker.customMinutes, entry.typed);
        }
    }
}

// wholeNumber takes ASCII digits alone, so the Arabic digit U+0661 is refused, and a number past
// 64 bits gives no value. Trimming removes tabs and Unicode spaces such as U+00A0 and U+2003 but
// leaves line breaks in place.
TEST(TextRules, WholeNumbersAndTrimming) {
    EXPECT_EQ(wholeNumber("+25"), 25);
    EXPECT_EQ(wholeNumber("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(wholeNumber("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1e2", "0x1", "\u0661", "9223372036854775808", "--1"})
        EXPECT_FALSE(wholeNumber(bad)) << bad;
    EXPECT_EQ(trimmedSpacesAndTabs("\t\u00A0 25\u2003 "), "25");
    EXPECT_EQ(trimmedSpacesAndTabs("\n25\r"), "\n25\r");
    EXPECT_EQ(trimmedSpacesAndTabs(" \t "), "");
}

}  // namespace
}  // namespace talvor
