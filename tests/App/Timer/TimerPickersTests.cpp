/*
 * Checks what the timer's class and assignment pickers show for a given planner state, and the
 * script each pick runs in the page. The first test passes plain values in and compares the
 * pickers that come back, with no page or loop involved. The second makes picks on a fake page and
 * compares the whole call log, so the script's exact text is part of what is held fixed.
 */
#include "App/Timer/TimerPickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using Entries = std::vector<TimerPickers::Entry>;

TEST(TimerPickers, LabelsAndEntriesFollowTheSnapshot) {
    PlannerSnapshot snapshot;
    // The id c2 comes twice: both stay in the entries, in snapshot order, while the name and dot
    // come from the first.
    snapshot.classes = {{"c2", "History", "#123"}, {"c1", "Chemistry", "not a colour"}, {"c2", "Second", "#fff"}};
    snapshot.timer.classId = "c2";
    TimerPickers::ClassPicker picker = TimerPickers::classPicker(snapshot);
    EXPECT_EQ(picker.entries, (Entries{{"c2", "History"}, {"c1", "Chemistry"}, {"c2", "Second"}}));
    EXPECT_EQ(picker.name, "History");  // the first of two with one id
    // Each digit of the short form is doubled, so #123 gives 0x11, 0x22 and 0x33, each divided by
    // 255, with alpha 1.
    EXPECT_EQ(picker.dot, (Color{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}));
    EXPECT_EQ(picker.accessibilityLabel, "Class: History");

    snapshot.timer.classId = "c1";
    picker = TimerPickers::classPicker(snapshot);
    EXPECT_EQ(picker.name, "Chemistry");
    EXPECT_FALSE(picker.dot);
    // An empty id and an id that no class has must read the same.
    for (const char* none : {"", "c9"}) {
        snapshot.timer.classId = none;
        picker = TimerPickers::classPicker(snapshot);
        EXPECT_EQ(picker.name, "No class");
        EXPECT_FALSE(picker.dot);
        EXPECT_EQ(picker.accessibilityLabel, "Class: No class");
    }

    PlannerSnapshot::Timer timer;
    timer.asgnChoices = {{"a2", "Lab"}, {"a1", "Essay"}};
    timer.asgnId = "a1";
    TimerPickers::AssignmentPicker assignment = TimerPickers::assignmentPicker(timer);
    EXPECT_EQ(assignment.entries, (Entries{{"a2", "Lab"}, {"a1", "Essay"}}));
    EXPECT_EQ(assignment.title, "No assignment");  // no title, whatever the id
    EXPECT_TRUE(assignment.secondary);
    timer.asgnTitle = "Essay";
    assignment = TimerPickers::assignmentPicker(timer);
    EXPECT_EQ(assignment.title, "Essay");
    EXPECT_FALSE(assignment.secondary);
    EXPECT_EQ(assignment.accessibilityLabel, "Counts toward: Essay");
}

TEST(TimerPickers, PicksAreOnePageCallEach) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    page.ready();
    // The quote in the id shows that it reaches the script as an escaped string literal. Where the
    // page lacks timerPickClass, the script sets _timerClassId itself, and an empty id would
    // become null there.
    TimerPickers::setClass(page.web, "c\"1");
    TimerPickers::pickAssignment(page.web, "");
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "@0 web.evaluate if (typeof timerPickClass === 'function') { timerPickClass(\"c\\\"1\"); "
                              "const s = document.getElementById('timer-for-sel'); if (s) s.value = \"c\\\"1\"; }\n"
                              "else { _timerClassId = \"c\\\"1\" || null; timerSaveState(); }\n"
                              "typeof timerRenderUI === 'function' && timerRenderUI()",
                              "@0 web.evaluate if (typeof timerPickAsgn === 'function') { timerPickAsgn(\"\"); typeof "
                              "timerAsgnPickRefresh === 'function' && timerAsgnPickRefresh(); }"}));
}

}  // namespace
}  // namespace talvor
