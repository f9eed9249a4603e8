// Length changes, discarding with undo, session starts, visibility and the dialog model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using morvane::JSONValue;
using morvane::StudyTimer;
using timertest::TimerBench;

// The three-hour cap applies to the time still left, so a run may grow longer than 180 minutes in
// total. The test first extends a paused run, where both the remaining time and the length grow by
// 300 seconds, and then a running one close to the cap, where the extension is cut down.
TEST(StudyTimerLength, AddingMinutes) {
    TimerBench bench;
    auto& timer = bench.make();
    timer.toggle();
    // 900000 ms is 900 of the default 1500 seconds, which leaves 600. Adding 5 minutes gives 600 +
    // 300 = 900 left and 1500 + 300 = 1800 in total.
    bench.advance(900000);
    timer.toggle();  // paused with 600 of 1500
    timer.addMinutes(5);
    EXPECT_EQ(timer.secs(), 900);
    EXPECT_EQ(timer.total(), 1800);

    // 180 minutes is 10800 seconds, the most that may be left. After one second 10799 are left, so
    // 5 more minutes shrink to a single second.
    timer.set(180);
    timer.toggle();
    bench.advance(1000);  // 10799 s left
    const double endAt = timer.endAt();
    timer.addMinutes(5);
    EXPECT_EQ(timer.endAt(), endAt + 1000);  // one second fits
    // Emptied so that the comparison below sees just the message of the refused extension. The
    // cut-down extension before it is not checked for a message.
    bench.host.toasts.clear();
    timer.addMinutes(5);
    EXPECT_EQ(bench.host.toasts,
              (std::vector<std::pair<std::string, std::string>>{{"info", "The timer tops out at 3 hours"}}));
    // NaN compares false with everything, so a plain range check could let it through. Here it
    // must leave the length at 10800 + 1 seconds.
    timer.addMinutes(std::nan(""));
    EXPECT_EQ(timer.total(), 10801);  // the cap is on what is left, not on the length
    // The end timeout follows the new end.
    bench.advance(10799999);
    // With 10800 seconds left after the extension, 10799999 ms stops one millisecond before the
    // new end. The next 20 ms step passes it.
    EXPECT_TRUE(timer.running());
    bench.advance(20);
    EXPECT_FALSE(timer.running());
}

// Setting a length drops a run without an offer to undo, whereas discarding keeps the old state
// behind the toast's action. That action works until another run starts.
TEST(StudyTimerLength, SetDiscardAndUndo) {
    TimerBench bench;
    bench.host.user = "u1";
    auto& timer = bench.make();
    timer.toggle();
    timer.openToolsModal();
    // Drops the calls made by starting the run and opening the dialog, so that the withdrawal
    // looked for below must come from set.
    bench.host.takeCalls();
    timer.set(45);
    EXPECT_EQ(timer.uiState(), "ready");
    EXPECT_EQ(timer.secs(), 2700);
    // The dialog opened before the change, so its model has to be refreshed by set itself and not
    // just when the dialog opens.
    EXPECT_EQ(timer.modal()->playLabel, "Start");
    const auto calls = bench.host.takeCalls();
    // No settling of the loop comes before this, so the push withdrawal is recorded within the
    // call to set. Its place among the other calls does not matter here.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "cloud timerPush=delete timerPushAt=delete"), calls.end());

    timer.set(25);
    timer.toggle();
    // 760 s / 60 is 12.67, which the toast rounds to 13 min. The undo works from seconds instead:
    // 1500 - 760 = 740 left, with the length still 1500.
    bench.advance(760000);  // 12:40 studied
    timer.discard();
    ASSERT_EQ(bench.host.toastActions.size(), 1u);
    EXPECT_EQ(bench.host.toastActions[0].first, "Discarded 13 min");
    // The second member of the pair is the callback behind the toast's button. Calling it is how
    // the test presses Undo. The run comes back paused, although it was running when it was
    // discarded.
    bench.host.toastActions[0].second();
    EXPECT_EQ(timer.uiState(), "paused");
    EXPECT_EQ(timer.secs(), 740);
    EXPECT_EQ(timer.total(), 1500);

    timer.discard();
    timer.toggle();  // a new run: the second undo does nothing
    // A stale undo would overwrite the new run with the 740 seconds of the old one, so the check
    // on 1500 tells the two apart.
    bench.host.toastActions.back().second();
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.secs(), 1500);

    timer.end();
    timer.toggle();
    // 20 s / 60 rounds to 0 minutes, so the toast names no length.
    bench.advance(20000);
    timer.discard();
    EXPECT_EQ(bench.host.toastActions.back().first, "Timer discarded");
}

// Starting a plan session takes over its length and class, starts the run and opens the dialog in
// one call. A run in progress is not replaced by a different session.
TEST(StudyTimerLength, StartingSessions) {
    TimerBench bench;
    bench.setDocument("classes", R"([{"id":"c1","name":"Biology"}])");
    bench.setDocument("assignments", R"([{"id":"a1"}])");
    // The second session has text where its length belongs, which makes it the case for the
    // fallback length further down.
    bench.setDocument("plan",
                      R"({"sessions":[{"id":"s1","assignmentId":"a1","minutes":30,"classId":"c1","title":"Cells"},)"
                      R"({"id":"s2","assignmentId":"a1","minutes":"lots"}]})");
    auto& timer = bench.make();
    timer.startSession("s1");
    EXPECT_EQ(timer.total(), 1800);
    EXPECT_EQ(timer.sessionId(), "s1");
    EXPECT_EQ(timer.classId(), "c1");
    EXPECT_TRUE(timer.running());
    // Nothing in this test opened the dialog, so a model being there at all shows that
    // startSession did.
    EXPECT_EQ(timer.modal()->linkedTitle, "Cells");
    EXPECT_EQ(bench.host.calls.back(), "effect renderPage");

    bench.host.toasts.clear();
    timer.startSession("s2");  // running: refused
    EXPECT_EQ(bench.host.toasts.back().second,
              "A timer is already running. End or discard it first to start this session.");
    EXPECT_EQ(timer.sessionId(), "s1");
    // Compared as a difference, because the earlier calls may have opened the dialog already. A
    // refused start and a repeated start of the linked session differ in this: the latter has no
    // toast to wait for, just the dialog.
    const int opens = bench.host.dialogOpens;
    timer.startSession("s1");  // already linked: only the dialog
    EXPECT_EQ(bench.host.dialogOpens, opens + 1);

    // A session without a usable length runs for the start-up length.
    timer.discard();
    // Set after the timer was made, so the fallback must read the setting when the session starts:
    // 50 * 60 = 3000 seconds.
    bench.setSetting("timerFocus", 50);
    timer.startSession("s2");
    EXPECT_EQ(timer.total(), 3000);
    // An unknown id must leave the linked session and the run as they are.
    timer.startSession("nope");
    EXPECT_EQ(timer.sessionId(), "s2");
}

// The second member of PopOut marks a window that opened by itself when the app was hidden. Coming
// back closes that kind and leaves a window the user opened alone.
TEST(StudyTimerLength, VisibilityOpensAndClosesTheAutomaticPopOut) {
    TimerBench bench;
    auto& timer = bench.make();
    // With no run in progress there is nothing to show, so hiding the app opens no window.
    timer.appHidden();
    EXPECT_FALSE(timer.popOut());
    timer.toggle();
    timer.appHidden();
    EXPECT_EQ(*timer.popOut(), (StudyTimer::PopOut{"Pause", true}));
    timer.appVisible();
    EXPECT_FALSE(timer.popOut());
    EXPECT_EQ(bench.host.calls.back(), "effect pipClose");
    // Passing false opens it as the user would, so the return to the app below must not close it.
    timer.openPopOut(false);
    timer.appVisible();
    EXPECT_TRUE(timer.popOut());
}

// Preset chips come first, in stored order, and the chip for a custom length comes last. When no
// preset matches the current length, that last chip is on and shows the length itself.
TEST(StudyTimerDialog, Chips) {
    struct Case {
        const char* presets;
        double total;
        std::vector<StudyTimer::Chip> chips;
    };
    const StudyTimer::Chip custom{"Custom", "Set your own length", false, std::nullopt};
    // In the second case "10" is text but still counts as 10 minutes, and 600 s / 60 = 10 switches
    // that chip on. In the third the missing minutes give NaN, which matches no length, so the
    // custom chip is on. In the last an object stands where a list belongs and yields no presets,
    // while 1530 s is 25.5 minutes and shows as 26m.
    const Case cases[] = {
        {"[]", 1500, {{"25m", "Set your own length", true, std::nullopt}}},
        {R"([{"label":"Focus","mins":25},{"label":"Short","mins":"10"}])",
         600,
         {{"25m", "Focus", false, 25}, {"10m", "Short", true, 10}, custom}},
        {R"([{"label":null}])",
         1500,
         {{"undefinedm", "", false, std::nan("")}, {"25m", "Set your own length", true, std::nullopt}}},
        {R"({"mins":25})", 1530, {{"26m", "Set your own length", true, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presets);
        TimerBench bench;
        bench.setDocument("timerPresets", c.presets);
        auto& timer = bench.make();
        timer.set(c.total / 60);
        timer.openToolsModal();
        const auto& chips = timer.modal()->chips;
        // An assertion, not an expectation, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(chips.size(), c.chips.size());
        for (std::size_t i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(chips[i].text, c.chips[i].text);
            EXPECT_EQ(chips[i].title, c.chips[i].title);
            EXPECT_EQ(chips[i].on, c.chips[i].on);
            // Compares presence and not the value: NaN is not equal to itself, so the third case
            // would fail on equal results.
            EXPECT_EQ(chips[i].mins.has_value(), c.chips[i].mins.has_value());
        }
    }
}

// The order of the table matters: its last entry leaves the timer at 30 minutes, and the preset
// steps after the loop save that length.
TEST(StudyTimerDialog, CustomLengthsAndPresets) {
    TimerBench bench;
    auto& timer = bench.make();
    timer.openToolsModal();
    // A 0 in the second column means the text is refused. Reading skips leading blanks and stops
    // at the first character that does not fit, so " 45min" gives 45, and 0x1e is read as
    // hexadecimal 30. 181 is one above the range.
    const std::pair<const char*, double> lengths[] = {{"", 0},    {"0", 0},       {"abc", 0},
                                                      {"181", 0}, {" 45min", 45}, {"0x1e", 30}};
    for (const auto& [text, minutes] : lengths) {
        SCOPED_TRACE(text);
        // Back to 1500 seconds each time, so that a refused text can be seen to leave the length
        // alone.
        timer.set(25);
        bench.host.toasts.clear();
        timer.setCustomValue(text);
        timer.applyCustom();
        if (minutes == 0) {
            EXPECT_EQ(bench.host.toasts.back(),
                      (std::pair<std::string, std::string>{"error", "Enter 1\u2013180 minutes"}));
            EXPECT_EQ(timer.total(), 1500);
        } else {
            EXPECT_EQ(timer.total(), minutes * 60);
        }
    }

    timer.setCustomValue("");
    timer.savePreset();  // the current length: 30 minutes
    ASSERT_TRUE(timer.modal()->saveRow);
    EXPECT_EQ(timer.modal()->saveRow->name, "30 min");
    timer.setPresetName("   ");
    timer.confirmSavePreset();
    EXPECT_EQ(bench.host.toasts.back().second, "Enter a name");
    // The blanks around the name are trimmed before saving. A name of blanks alone is refused just
    // above for the same reason.
    timer.setPresetName(" Focus ");
    timer.confirmSavePreset();
    EXPECT_EQ(bench.host.toasts.back(), (std::pair<std::string, std::string>{"success", "\"Focus\" saved"}));
    EXPECT_EQ(bench.documentText("timerPresets"), R"([{"label":"Focus","mins":30}])");
    EXPECT_EQ(timer.modal()->chips.front().text, "30m");
    timer.savePreset();
    // The button opens the name row and closes it again. Ending up closed after two presses also
    // shows that the confirmation had closed the row.
    timer.savePreset();  // pressed twice: closed again
    EXPECT_FALSE(timer.modal()->saveRow);

    // Indexes outside the list must leave the presets untouched, below zero as well as past the
    // end.
    timer.deletePreset(-1);
    timer.deletePreset(5);
    EXPECT_EQ(bench.documentText("timerPresets"), R"([{"label":"Focus","mins":30}])");
    timer.deletePreset(0);
    EXPECT_EQ(bench.documentText("timerPresets"), "[]");
    // A stored value that is not a list is treated as an empty one, and deleting writes that empty
    // list back.
    bench.setDocument("timerPresets", "7");
    timer.deletePreset(0);
    EXPECT_EQ(bench.documentText("timerPresets"), "[]");
}

// A session counts as current from ten minutes before its start until just before its end. Opening
// the dialog then gives the timer that session's class.
TEST(StudyTimerDialog, SessionClassNow) {
    // 2026-03-04 in New York; the session runs 14:00 to 14:50.
    const struct {
        // The four times sit on both sides of each limit: 13:50 is in and 13:49 is out, 14:49 is
        // in and 14:50 is out.
        double minutesPastMidnight;
        std::optional<std::string> classId;
    } cases[] = {
        {13 * 60 + 50, "c1"}, {13 * 60 + 49, std::nullopt}, {14 * 60 + 49, "c1"}, {14 * 60 + 50, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutesPastMidnight);
        TimerBench bench(1772600400000 + c.minutesPastMidnight * 60000);  // local midnight + minutes
        bench.setDocument("classes", R"([{"id":"c1"},{"id":"c2"}])");
        bench.setDocument("assignments", R"([{"id":"a1"}])");
        // The start and end are minutes past midnight, so 840 is 14:00 and 890 is 14:50. The first
        // session has the same hours but is done, and the last fills the whole next day. Both
        // carry c2, so an answer of c2 would show that one of them was wrongly taken.
        bench.setDocument(
            "plan",
            R"({"sessions":[{"id":"s0","assignmentId":"a1","dayKey":"2026-03-04","start":840,"end":890,"classId":"c2","done":true},)"
            R"({"id":"s1","assignmentId":"a1","dayKey":"2026-03-04","start":840,"end":890,"classId":"c1"},)"
            R"({"id":"s2","assignmentId":"a1","dayKey":"2026-03-05","start":0,"end":1440,"classId":"c2"}]})");
        auto& timer = bench.make();
        EXPECT_EQ(timer.sessionClassNow(), c.classId);
        timer.openToolsModal();
        EXPECT_EQ(timer.classId(), c.classId);
    }
}
