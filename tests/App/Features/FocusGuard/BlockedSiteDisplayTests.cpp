/*
 * Shows two parts of the focus guard in real GTK windows: the blocked-site page in a web view, and
 * the shield's note in its panel. Both tests run on real time, with a GLib main loop joined to the
 * program's own, and wait by iterating that loop until a condition holds or kEventWait runs out.
 * The page is judged by the computed visibility of its sections, the note by its label texts and
 * by which button Return presses.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GtkNotePanel.h"
#include "Platform/Linux/LinuxWebView.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/LabelTexts.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/Toplevels.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TestData.h"

// The blocked-site page in a real web view: it counts down by style animations alone, and
// shows "done" once its seconds have passed.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;

// Both view and out are references and must outlive the task, while section is a copy. The result
// "?" means the page answered with something other than a string, and out stays empty until there
// is an answer.
morvane::Task<void> askVisibility(WebView& view, std::string section, std::optional<std::string>& out) {
    morvane::JSONObject arguments;
    arguments.set("name", morvane::JSONValue(section));
    const WebView::Result result =
        co_await view.call("return getComputedStyle(document.querySelector('.' + name)).visibility", arguments);
    if (result.value && result.value->stringValue())
        out = std::string(*result.value->stringValue());
    else
        out = std::string("?");
}

// The load observer captures this, so a PageWindow must not be moved while it is in use.
struct PageWindow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    LinuxWebView view{LinuxWebView::Setup{}};
    bool loaded = false;

    PageWindow() {
        gtk_window_set_title(GTK_WINDOW(window), "Blocked site");
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 420);
        gtk_container_add(GTK_CONTAINER(window), view.widget());
        gtk_widget_show_all(window);
        view.setLoadObserver([this](WebView::LoadEvent event, const WebView::LoadFailure&) {
            // Other load events leave the flag unset, so a page that never finishes shows up as a
            // wait that runs out.
            if (event == WebView::LoadEvent::finished) loaded = true;
        });
    }
    // The window is destroyed in the destructor's body, before the members, so view is still there
    // while its container goes.
    ~PageWindow() { gtk_widget_destroy(window); }

    // The computed visibility of the section with this class.
    std::string visibility(const std::string& section) {
        std::optional<std::string> answer;
        auto handle = morvane::spawn(askVisibility(view, section, answer));
        // The wait's result is not needed: if it runs out, answer is still empty and the caller
        // gets "none", which matches neither "visible" nor "hidden".
        testsupport::iterateUntil([&] { return handle.isDone(); }, testsupport::kEventWait);
        return answer.value_or("none");
    }
};

TEST(BlockedSiteDisplay, ThePageCountsDownAndThenShowsDone) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // The page's animations run on real time, so a virtual clock could not move them on.
    // GLibMainLoop is built on loop and so comes after it.
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    {
        // The block destroys the first window before the second opens.
        PageWindow page;
        // With 65 seconds to go, the countdown is still running through the checks and the
        // screenshot.
        page.view.load(DistractionShield::sessionPage("example.org", 65));
        ASSERT_TRUE(testsupport::iterateUntil([&] { return page.loaded; }, testsupport::kEventWait));
        EXPECT_EQ(page.visibility("running"), "visible");
        EXPECT_EQ(page.visibility("done"), "hidden");
        const auto id = testsupport::xWindowOf(page.window);
        EXPECT_TRUE(testsupport::waitUntilDrawn(id, testsupport::kEventWait));
        testsupport::settleForScreenshot(500ms, testsupport::loopMoment);
        EXPECT_TRUE(testsupport::saveScreenshot(id, "blocked-site"));
    }
    PageWindow page;
    // With no seconds left, the end can be checked without waiting out a countdown.
    page.view.load(DistractionShield::sessionPage("example.org", 0));
    ASSERT_TRUE(testsupport::iterateUntil([&] { return page.loaded; }, testsupport::kEventWait));
    // The load may finish before the styles have switched, so the visibility is asked again and
    // again; the expectations after it decide the test.
    testsupport::iterateUntil([&] { return page.visibility("done") == "visible"; }, testsupport::kEventWait);
    EXPECT_EQ(page.visibility("done"), "visible");
    EXPECT_EQ(page.visibility("running"), "hidden");
}

// The shield's note in the note window: its countdown moves in place (the same window, the
// detail's words changed), and Return answers "Back to Work", the focused default, not "Allow".
TEST(BlockedSiteDisplay, TheShieldNoteCountsDownInTheNoteWindow) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    GtkNotePanel panel;
    int back = 0, allowed = 0;
    // Each button only adds to its own counter, so the test can tell which one Return pressed.
    const ShieldNote note{"Steam", false, true, [&] { ++back; }, [&] { ++allowed; }};
    const auto snapshot = PlannerSnapshot::decode(
        R"({"signedIn":true,"locked":false,"classes":[],"dueToday":0,"next":[],"focusMins":0,"timer":)"
        R"({"state":"running","running":false,"secs":1500,"total":1500,"endAt":0,"classId":"",)"
        R"("sessionTitle":"","kind":"focus"}})");
    ASSERT_TRUE(snapshot);
    const std::string first = note.detail(snapshot, PlannerSnapshot::Instant{});
    const std::string later = "Steam is hidden until it ends (24:59 left).";
    // If the two texts were equal, the checks for the new words and for the missing old ones would
    // prove nothing, so the test stops here.
    ASSERT_NE(first, later);
    panel.show(note.view(snapshot, PlannerSnapshot::Instant{}));
    std::vector<GtkWidget*> shown;
    // The condition also keeps the list it looked at, so shown holds exactly one window once the
    // wait succeeds.
    ASSERT_TRUE(testsupport::iterateUntil([&] { return (shown = testsupport::mappedToplevels()).size() == 1; },
                                          testsupport::kEventWait));
    GtkWidget* window = shown.front();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "You\u2019re in a study session");
    // Reads the labels afresh on each call, so it sees the words as they are after setDetail.
    const auto shows = [&](const std::string& text) {
        const std::vector<std::string> texts = testsupport::labelTexts(window);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(shows(first)) << testing::PrintToString(testsupport::labelTexts(window));
    panel.setDetail(later);
    EXPECT_TRUE(shows(later)) << testing::PrintToString(testsupport::labelTexts(window));
    EXPECT_FALSE(shows(first));
    // The same widget pointer, and no other, shows that the detail changed in place and no second
    // note was opened.
    EXPECT_EQ(testsupport::mappedToplevels(), std::vector<GtkWidget*>{window});
    const auto id = testsupport::xWindowOf(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(id, testsupport::kEventWait));
    testsupport::settleForScreenshot(200ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(id, "shield-note"));
    // Return activates a window's default widget, so its label is checked before the key is sent.
    GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(window));
    ASSERT_TRUE(button && GTK_IS_BUTTON(button));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Back to Work");
    // Return, as the student presses it in the note, once it has the keyboard.
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(id) + " key Return");
    // Waits for either button, so a press of the wrong one ends the wait at once and fails the
    // counts below.
    EXPECT_TRUE(testsupport::iterateUntil([&] { return back + allowed > 0; }, testsupport::kEventWait));
    EXPECT_EQ(back, 1);
    EXPECT_EQ(allowed, 0);
    // The note's callbacks refer to back and allowed, which are destroyed before panel because
    // they are declared after it.
    panel.close();
}

}  // namespace
}  // namespace talvor
