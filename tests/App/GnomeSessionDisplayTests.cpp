#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Mutter.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/SessionWindows.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"

// The program and the widgets on a Wayland session under GNOME's own window manager, with
// XWayland, on a 1920x1080 screen (a display of its own: see tests/ShellTests.cmake), where the
// main window is not maximised and a widget can lie half under its edge. Clicks and drags go
// through the session's seat, as a student's do.
namespace talvor {
namespace {

using testsupport::kEventWait;
using testsupport::waitFor;

constexpr int kWidth = 1920, kHeight = 1080;

class GnomeSessionDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        const char* asked = std::getenv("TALVOR_DISPLAY_SIZE");
        ASSERT_TRUE(asked && std::string(asked) == "1920x1080") << "runs on a 1920x1080 display: TALVOR_DISPLAY_SIZE";
        mutter_.emplace(folder_.path(), kWidth, kHeight);
        ASSERT_TRUE(mutter_->ready()) << mutter_->log();
    }

    // The main window, shown and placed by the window manager.
    unsigned long mainWindow(const testsupport::ProgramOnStub& stub) {
        std::optional<unsigned long> main;
        EXPECT_TRUE(waitFor([&] { return (main = mutter_->window("Talvor Planner")).has_value(); }, kEventWait))
            << stub.log() << mutter_->log();
        return main.value_or(0);
    }

    // Whether XWayland has the pointer at x, y over `window`, as the window manager last told it.
    bool pointerOn(unsigned long window, int x, int y, std::string* said = nullptr) const {
        const std::string location = mutter_->x("xdotool getmouselocation").value_or("");
        if (said) *said = location;
        return location.starts_with("x:" + std::to_string(x) + " y:" + std::to_string(y) +
                                    " screen:0 window:" + std::to_string(window) + "\n");
    }

    // A click on `window`, and the wait until the window manager has handled it: the pointer's
    // next move has reached XWayland, which the window manager passes on after the click. A move
    // that a busy nested session passes over is made again, as a hand would.
    bool clickTaken(unsigned long window, int x, int y) {
        const auto pointerAt = [&](int atX, int atY) {
            std::string said;
            const bool there = testsupport::askUntil(
                [&] {
                    testsupport::runCommand("xdotool mousemove " + std::to_string(atX) + " " + std::to_string(atY));
                },
                [&] { return pointerOn(window, atX, atY, &said); }, std::chrono::seconds(3));
            EXPECT_TRUE(there) << "the pointer on XWayland: " << said << ", not on " << window << " at " << atX << ","
                               << atY << " in " << mutter_->x("xprop -root _NET_CLIENT_LIST_STACKING").value_or("");
            return there;
        };
        if (!pointerAt(x, y)) return false;
        testsupport::runCommand("xdotool click 1");
        return pointerAt(x + 1, y);
    }

    testsupport::TemporaryFolder folder_;
    std::optional<testsupport::Mutter> mutter_;
};

// A timer started from the status item's menu shows the card over the main window; a click on the
// main window or on another program's window leaves the card above it, and a drag by the card's
// edge moves it.
TEST_F(GnomeSessionDisplay, TheFloatingTimerStaysAboveOtherWindowsAndMovesByADrag) {
    testsupport::ProgramOnStub stub(
        {.commands = true,
         .defaults = R"({"floatingTimerAutoShow": true, "welcomeSeen": true, "idleMinutes": 0})",
         .environment = mutter_->environment()});
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    const unsigned long main = mainWindow(stub);
    ASSERT_NE(main, 0u);
    const auto endAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch() + std::chrono::minutes(25))
                           .count();
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "running", "running": true, "endAt": )" +
                             std::to_string(endAt) + "}}"))
        << stub.log();
    std::optional<unsigned long> card;
    ASSERT_TRUE(waitFor([&] { return (card = mutter_->window("Floating Timer")).has_value(); }, kEventWait))
        << stub.log();
    std::optional<GdkRectangle> place, frame;
    ASSERT_TRUE(
        waitFor([&] { return (place = mutter_->placeOf(*card)) && (frame = mutter_->placeOf(main)); }, kEventWait));
    ASSERT_TRUE(testsupport::waitUntilDrawn(mutter_->output(), kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-floating-timer"));

    // A click on the main window away from the card: the window takes it, the card stays above.
    int x = frame->x + frame->width / 2, y = frame->y + frame->height - 60;
    if (x >= place->x && x < place->x + place->width && y >= place->y && y < place->y + place->height)
        x = place->x > frame->x + 40 ? frame->x + 20 : place->x + place->width + 20;
    ASSERT_TRUE(clickTaken(main, x, y)) << mutter_->log();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return mutter_->above(*card, main); }))
        << std::hex << *card << " over " << main << " in "
        << mutter_->x("xprop -root _NET_CLIENT_LIST_STACKING").value_or("");
    // The same window manager keeps a program's small windows above its main one whatever they ask:
    // another program's window, opened beside the main window and under the card, and clicked
    // where the main window cannot cover it, is what keep-above is for.
    const int besideX = frame->x + frame->width + 10;
    ASSERT_GE(kWidth - besideX, 200) << "no room beside the main window";
    testsupport::ChildProcess other({"xmessage", "-geometry",
                                     std::to_string(kWidth - besideX - 10) + "x300+" + std::to_string(besideX) + "+" +
                                         std::to_string(place->y + 20),
                                     "Another program"},
                                    folder_.path() / "other.log", mutter_->environment());
    std::optional<unsigned long> another;
    std::optional<GdkRectangle> over;
    ASSERT_TRUE(waitFor([&] { return (another = mutter_->window("xmessage")) && (over = mutter_->placeOf(*another)); },
                        kEventWait));
    const int atX = over->x + over->width - 40, atY = over->y + over->height - 40;
    ASSERT_TRUE(clickTaken(*another, atX, atY)) << mutter_->log();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return mutter_->above(*card, *another); }))
        << mutter_->x("xprop -root _NET_CLIENT_LIST_STACKING").value_or("");
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-floating-timer-after-a-click"));
    other.signal(SIGTERM);
    ASSERT_TRUE(waitFor([&] { return !mutter_->window("xmessage"); }, kEventWait));

    // Dragged by the card's top edge, 300 to the left and 200 down: the card follows the pointer.
    const GdkRectangle from = *place;
    testsupport::dragOnTheSeat(from.x + 40, from.y + 6, -300, 200);
    EXPECT_TRUE(waitFor(
        [&] {
            place = mutter_->placeOf(*card);
            return place && std::abs(place->x - (from.x - 300)) <= 8 && std::abs(place->y - (from.y + 200)) <= 8;
        },
        kEventWait))
        << from.x << "," << from.y << " to "
        << (place ? std::to_string(place->x) + "," + std::to_string(place->y) : "");
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-floating-timer-dragged"));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

// A widget put half under the main window's left edge: a click on it leaves it below the main
// window; dragged, it keeps the place it came to, and the next start opens it there.
TEST_F(GnomeSessionDisplay, AWidgetStaysBelowTheMainWindowAndKeepsItsDraggedPlace) {
    testsupport::ProgramOnStub stub({.environment = mutter_->environment()});
    stub.start();
    const unsigned long main = mainWindow(stub);
    ASSERT_NE(main, 0u);
    std::optional<GdkRectangle> frame;
    ASSERT_TRUE(waitFor([&] { return (frame = mutter_->placeOf(main)).has_value(); }, kEventWait));
    ASSERT_GE(frame->x, 120) << "the main window leaves no room at its left for the widget";

    const std::filesystem::path config = folder_.path() / "config";
    const std::filesystem::path preferences = config / "talvor-widgets" / "widgets.json";
    std::filesystem::create_directories(preferences.parent_path());
    const int startX = frame->x - 80, startY = frame->y + 80;
    std::ofstream(preferences) << R"({"widgets": [{"kind": "Streak", "family": "small", "x": )" << startX
                               << R"(, "y": )" << startY << "}]}";
    std::vector<std::string> environment = mutter_->environment();
    environment.insert(environment.end(),
                       {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + (folder_.path() / "data").string()});
    const auto hostLog = folder_.path() / "host.log";
    std::optional<testsupport::ChildProcess> host(std::in_place, std::vector{testsupport::widgetsProgram()}, hostLog,
                                                  environment);
    std::optional<unsigned long> widget;
    std::optional<GdkRectangle> place;
    const auto shown = [&] {
        return (widget = mutter_->window("Streak")) && (place = mutter_->placeOf(*widget)) && place->x == startX &&
               place->y == startY;
    };
    ASSERT_TRUE(waitFor(shown, kEventWait)) << testsupport::readFile(hostLog);
    EXPECT_TRUE(mutter_->above(main, *widget));

    // A click on the part the main window leaves showing: the widget takes it and stays below.
    ASSERT_TRUE(clickTaken(*widget, startX + 30, startY + 40)) << testsupport::readFile(hostLog);
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return mutter_->above(main, *widget); }))
        << mutter_->x("xprop -root _NET_CLIENT_LIST_STACKING").value_or("");
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-widget-below-after-a-click"));

    // Dragged 60 to the left and 300 down: kept where it came to rest.
    testsupport::dragOnTheSeat(startX + 30, startY + 40, -60, 300);
    ASSERT_TRUE(waitFor(
        [&] {
            place = mutter_->placeOf(*widget);
            return place && place->y > startY + 250 &&
                   testsupport::keptWidgetPlace(preferences, "Streak") == std::pair(place->x, place->y);
        },
        kEventWait))
        << testsupport::readFile(preferences) << testsupport::readFile(hostLog);
    const GdkRectangle dragged = *place;
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-widget-dragged"));

    // Started again: the widget opens at the kept place.
    host->signal(SIGTERM);
    host->wait(kEventWait);
    host.emplace(std::vector{testsupport::widgetsProgram()}, folder_.path() / "host-again.log", environment);
    const auto atTheKeptPlace = [&] {
        return (widget = mutter_->window("Streak")) && (place = mutter_->placeOf(*widget)) && place->x == dragged.x &&
               place->y == dragged.y;
    };
    EXPECT_TRUE(waitFor(atTheKeptPlace, kEventWait))
        << dragged.x << "," << dragged.y << " kept, opened at " << (place ? place->x : -1) << ","
        << (place ? place->y : -1) << testsupport::readFile(folder_.path() / "host-again.log");
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(mutter_->output(), "gnome-widget-after-a-restart"));
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
