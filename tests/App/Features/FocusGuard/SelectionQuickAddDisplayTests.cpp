#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Features/FocusGuard/IdleWatcher.h"
#include "App/Features/FocusGuard/SelectionQuickAdd.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GtkNotePanel.h"
#include "Platform/Linux/GtkPasteboard.h"
#include "Platform/Linux/GtkPrimarySelection.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxPresence.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/Toplevels.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// Highlighted text, idle time, the screen saver's signal and the away prompt on a real display
// and a private session bus: the key pressed with xdotool, PRIMARY owned through GTK.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;
using Strings = std::vector<std::string>;

TEST(SelectionQuickAddDisplay, SuperAltQHandsTheHighlightedTextToQuickAddOnOneLine) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    Strings logLines;
    LinuxHotKeys keys{[&](const std::string& line) { logLines.push_back(line); }};
    GtkPrimarySelection selection;
    GtkPasteboard pasteboard;
    HeadlessKeyboard keyboard;
    HeadlessDesktopApplications workspace{"com.talvorplanner.TalvorPlanner", [] { return false; }};
    HeadlessScriptRunner scripts;

    // What quick add received, shown in a window of its own.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quick add stand-in");
    gtk_window_set_default_size(GTK_WINDOW(window), 420, 80);
    GtkWidget* label = gtk_label_new("waiting");
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show_all(window);
    std::optional<std::string> received;
    std::optional<QuickAddHint> hint;
    SelectionQuickAdd::install(keys, {selection, pasteboard, keyboard, workspace, scripts, [] { return false; },
                                      [] { return std::string("https://planner.example/"); },
                                      [&](const std::string& text, std::vector<PendingAttachment>,
                                          std::optional<RunningApplication>, std::optional<QuickAddHint> h) {
                                          received = text;
                                          hint = h;
                                          gtk_label_set_text(GTK_LABEL(label), ("Quick add: " + text).c_str());
                                      }});
    EXPECT_EQ(logLines, Strings{});

    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "Essay draft\n   Monday at 8am", -1);
    // The key's grab and the selection reach the server before the key does: queued in this
    // process, they would lose the race with the key xdotool sends at once.
    gdk_display_sync(gdk_display_get_default());
    EXPECT_EQ(testsupport::runWhileLooping({"xdotool", "key", "super+alt+q"}, folder.path() / "xdotool.log"), 0)
        << testsupport::readFile(folder.path() / "xdotool.log");
    testsupport::iterateUntil([&] { return received.has_value(); }, testsupport::kEventWait);
    EXPECT_EQ(received, "Essay draft Monday at 8am");
    EXPECT_EQ(hint, std::nullopt);
    const auto id = testsupport::xWindowOf(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(id, testsupport::kEventWait));
    testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(id, "selection-quick-add"));
    gtk_widget_destroy(window);
}

TEST(SelectionQuickAddDisplay, IdleTimeGrowsWithoutInputAndTheScreenSaverSignalsLock) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    LinuxPresence presence;
    std::vector<Presence::Event> events;
    presence.observe([&](Presence::Event event) { events.push_back(event); });

    // The time since the moment before a move: never less than the idle time the move starts.
    const auto since = [](std::chrono::steady_clock::time_point moment) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - moment).count();
    };
    const auto beforeMove = std::chrono::steady_clock::now();
    EXPECT_EQ(testsupport::runWhileLooping({"xdotool", "mousemove", "10", "10"}, folder.path() / "move.log"), 0);
    double idle = 0;
    EXPECT_TRUE(testsupport::iterateUntil([&] { return (idle = presence.secondsSinceLastInput()) >= 2.0; },
                                          testsupport::kEventWait))
        << idle;
    // Never more than the time since the move (give or take the server's milliseconds).
    EXPECT_GE(since(beforeMove), idle - 0.01) << idle;
    // Input starts it again: from the next move on, never more than the time since it.
    const auto beforeNextMove = std::chrono::steady_clock::now();
    EXPECT_EQ(testsupport::runWhileLooping({"xdotool", "mousemove", "200", "120"}, folder.path() / "move.log"), 0);
    EXPECT_TRUE(testsupport::iterateUntil(
        [&] {
            idle = presence.secondsSinceLastInput();
            return idle <= since(beforeNextMove) + 0.01;
        },
        testsupport::kEventWait))
        << idle;

    for (const char* active : {"true", "false"})
        EXPECT_EQ(
            testsupport::runWhileLooping({"gdbus", "emit", "--session", "--object-path", "/org/freedesktop/ScreenSaver",
                                          "--signal", "org.freedesktop.ScreenSaver.ActiveChanged", active},
                                         folder.path() / "gdbus.log"),
            0)
            << testsupport::readFile(folder.path() / "gdbus.log");
    testsupport::iterateUntil([&] { return events.size() >= 2; }, testsupport::kEventWait);
    EXPECT_EQ(events, (std::vector<Presence::Event>{Presence::Event::screenLocked, Presence::Event::screenUnlocked}));
}

TEST(SelectionQuickAddDisplay, TheAwayPromptIsANoteAboveOtherWindows) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    GtkNotePanel panel;
    bool removed = false;
    panel.show(AwayPrompt{7, [&] { removed = true; }, [] {}}.view());
    GtkWidget* note = nullptr;
    testsupport::iterateUntil(
        [&] {
            const std::vector<GtkWidget*> shown = testsupport::mappedToplevels();
            note = shown.empty() ? nullptr : shown.back();
            return note != nullptr;
        },
        testsupport::kEventWait);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(note)));
    EXPECT_TRUE(gtk_window_get_focus_on_map(GTK_WINDOW(note)) == FALSE);
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(note), testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(note), "away-prompt"));
    // Return answers the default button, "Remove Away Time".
    GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(note));
    ASSERT_TRUE(button && GTK_IS_BUTTON(button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Remove Away Time");
    gtk_button_clicked(GTK_BUTTON(button));
    EXPECT_TRUE(removed);
}

// The real program with "idleMinutes" 1 on a page whose focus run is under way: the first
// poll a minute past the last input pauses the run, once; input then, with the page showing
// the pause, brings up the prompt.
TEST(SelectionQuickAddDisplay, TheProgramPausesAFocusRunAMinuteAwayAndAsksOnReturn) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub(
        {.query = "timer=running", .defaults = R"({"idleMinutes": 1, "welcomeSeen": true})"});
    stub.start();
    const auto output = stub.output();
    const auto calls = [&](const std::string& call) { return stub.calls(call); };
    using testsupport::waitFor;
    ASSERT_TRUE(stub.ready()) << stub.log();

    // The last input, from which the minute counts: from a moment before it.
    const auto left = std::chrono::steady_clock::now();
    ASSERT_EQ(testsupport::runCommand("xdotool mousemove 5 5 && echo moved"), "moved\n");
    ASSERT_TRUE(waitFor([&] { return calls("timerToggle()") > 0; }, testsupport::kEventWait))
        << testsupport::readFile(output);
    const auto paused = std::chrono::steady_clock::now() - left;
    std::printf("paused %lld ms after the last input\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(paused).count()));
    EXPECT_GE(paused, 59s);
    EXPECT_LE(paused, 80s);

    // Back at the machine: input each second, as a student's, until a poll finds it under 5 s old.
    std::optional<unsigned long> prompt;
    int move = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            testsupport::runCommand("xdotool mousemove " + std::to_string(20 + ++move % 100 * 7) + " 40");
            const auto found =
                testsupport::runCommand("xdotool search --onlyvisible --name '^You were away for 1 min$'");
            if (found && !found->empty()) prompt = std::stoul(*found);
            return prompt.has_value();
        },
        testsupport::kEventWait, 1s))
        << testsupport::readFile(output);
    EXPECT_EQ(calls("timerToggle()"), 1u);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*prompt, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*prompt, "program-away-prompt"));

    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

}  // namespace
}  // namespace talvor
