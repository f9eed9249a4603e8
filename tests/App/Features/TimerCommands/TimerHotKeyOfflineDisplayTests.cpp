#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/RefusedPage.h"

// The real program's timer key pressed while its site cannot be reached: the press waits for the
// page as the page's other calls do, the display saying so meanwhile and when the wait runs out.
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

TEST(TimerHotKeyOfflineDisplay, APressWaitsForThePageAndTheDisplaySaysWhenItGaveUp) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    const auto proxy = testsupport::startWithThePageRefused(stub);
    ASSERT_TRUE(stub.showsTheOfflineScreen()) << stub.log();

    // Never back within the wait: the display, which said at once that the press waits (a line),
    // says the planner could not be reached (two).
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+t"));
    std::optional<unsigned long> display;
    ASSERT_TRUE(waitFor([&] { return (display = testsupport::findWindow("Timer display")).has_value(); }, kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*display, kEventWait));
    const std::size_t waiting = testsupport::pixelRows(*display).size();
    ASSERT_TRUE(waitFor([&] { return testsupport::pixelRows(*display).size() > waiting; }, kEventWait)) << stub.log();
    testsupport::settleForScreenshot(std::chrono::milliseconds(200));
    EXPECT_TRUE(testsupport::saveScreenshot(*display, "timer-key-offline"));
    EXPECT_EQ(stub.calls("timerToggle()"), 0u);

    // Pressed again, and the page back meanwhile: the press acts then, once.
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+t"));
    proxy->stopFaults();
    ASSERT_TRUE(waitFor([&] { return stub.called("timerToggle()"); }, kEventWait)) << stub.log();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::milliseconds(500), [&] {
        return stub.calls("timerToggle()") == 1;
    })) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// Pressed twice while the site cannot be reached: the display says at once that the press waits
// for the planner (the test lets the site back only once it shows, well within the wait), and
// the page, back, gets one toggle, not one a press.
TEST(TimerHotKeyOfflineDisplay, TwoPressesOfflineShowTheWaitAtOnceAndToggleOnce) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub;
    const auto proxy = testsupport::startWithThePageRefused(stub);
    ASSERT_TRUE(stub.showsTheOfflineScreen()) << stub.log();

    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+t"));
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+t"));
    std::optional<unsigned long> display;
    ASSERT_TRUE(waitFor([&] { return (display = testsupport::findWindow("Timer display")).has_value(); }, kEventWait))
        << stub.log();
    proxy->stopFaults();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*display, kEventWait));
    testsupport::settleForScreenshot(std::chrono::milliseconds(200));
    EXPECT_TRUE(testsupport::saveScreenshot(*display, "timer-key-waiting"));
    EXPECT_EQ(stub.calls("timerToggle()"), 0u);

    ASSERT_TRUE(waitFor([&] { return stub.called("timerToggle()"); }, kEventWait)) << stub.log();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(2), [&] { return stub.calls("timerToggle()") == 1; }))
        << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
