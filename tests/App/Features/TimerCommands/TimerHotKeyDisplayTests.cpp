#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/TimerCommands/RunningLate.h"
#include "App/Features/TimerCommands/TimerHotKey.h"
#include "App/Timer/StudyTimer.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GdkBeep.h"
#include "Platform/Linux/GtkHUDPanel.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxWebView.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/GLibTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPlannerWindow.h"
#include "tests/support/program/WebFixtureServer.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

// The timer hot key end to end: the web host on the stub planner page in a real web view, the
// key bound through keybinder and pressed with xdotool on the test's display, the display a
// real popup.
namespace talvor {
namespace {

// The program's bridge scripts, as installed with it.
using namespace std::chrono_literals;
using morvane::JSONValue;
using morvane::MainLoop;
using Strings = std::vector<std::string>;

class CountingBeep final : public SystemBeep {
public:
    void beep() override {
        ++count;
        real.beep();
    }
    int count = 0;
    GdkBeep real;
};

struct Host {
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::WebFixtureServer server{testsupport::fixture("web")};
    GtkWidget* window = nullptr;
    WebController web{testsupport::stubPlannerInWindow(defaults, server, window)};
    GtkHUDPanel panel{std::filesystem::path(testsupport::resourcesDir()) / "timer-display.css"};
    CountingBeep beep;
    Strings logLines;
    LinuxHotKeys keys{[this](const std::string& line) { logLines.push_back(line); }};
    SystemClock clock;
    TimerHotKey hotKey{{web, panel, beep, clock}};

    ~Host() {
        if (window) gtk_widget_destroy(window);
    }

    Strings stubLog() {
        const WebView::Result answer = testsupport::finish(web.webView()->call("return window.stubLog", {}));
        Strings out;
        if (answer.value && answer.value->arrayValue())
            for (const JSONValue& line : *answer.value->arrayValue()) out.push_back(line.stringValue().value_or("?"));
        return out;
    }
    // Runs a stub script, then waits until the snapshot it posts says `done`.
    template <class F>
    bool update(const std::string& changes, F done) {
        web.webView()->evaluate("stubUpdate(" + changes + ")");
        return testsupport::iterateUntil([&] { return web.snapshot.get() && done(*web.snapshot.get()); },
                                         testsupport::kEventWait);
    }
    bool hudShown() const { return panel.window() && gtk_widget_get_mapped(panel.window()); }
    // Presses the keys as a user would, holding them for `hold`, while the loop runs.
    void press(const std::string& keys, const std::string& hold, const std::filesystem::path& folder) {
        testsupport::ChildProcess xdotool(
            {"sh", "-c", "xdotool keydown " + keys + " && sleep " + hold + " && xdotool keyup " + keys},
            folder / "xdotool.log");
        std::optional<int> status;
        testsupport::iterateUntil([&] { return (status = xdotool.wait(0ms)).has_value(); }, testsupport::kEventWait);
        EXPECT_EQ(status, 0) << testsupport::readFile(folder / "xdotool.log");
    }
};

TEST(TimerHotKeyDisplay, SuperAltTPausesTheStubTimerAndTheDisplayComesAndGoes) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    Host host;
    host.hotKey.install(host.keys);
    RunningLate::Services late{host.web, host.defaults, host.hotKey};
    RunningLate::install(host.keys, late);
    EXPECT_EQ(host.logLines, Strings{});  // both bound

    morvane::spawn(host.web.start());
    ASSERT_TRUE(testsupport::iterateUntil(
        [&] { return host.web.state.get().kind == LoadState::Kind::ready && host.web.snapshot.get(); },
        testsupport::kEventWait));
    ASSERT_TRUE(host.web.snapshot.get());
    ASSERT_TRUE(host.update("{timer: {state: 'running', running: true, endAt: Date.now() + 1500e3}}",
                            [](const PlannerSnapshot& s) { return s.timer.running; }));

    // The moment GTK maps the display, in the turn that orders it in: its time on screen counts
    // from there, however late a busy machine lets the test look.
    struct Mapped {
        const GtkHUDPanel* panel;
        std::optional<std::chrono::steady_clock::time_point> at;
    } mapped{&host.panel, std::nullopt};
    const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
    const gulong mapHook = g_signal_add_emission_hook(
        mapSignal, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* mapped = static_cast<Mapped*>(data);
            if (!mapped->at && g_value_get_object(&values[0]) == mapped->panel->window())
                mapped->at = std::chrono::steady_clock::now();
            return TRUE;
        },
        &mapped, nullptr);

    // Held for 1.5 s, with the keyboard repeating: one toggle, on release.
    const auto pressed = std::chrono::steady_clock::now();
    host.press("super+alt+t", "1.5", folder.path());
    const auto released = std::chrono::steady_clock::now();
    EXPECT_GE(released - pressed, 1500ms);
    ASSERT_TRUE(testsupport::iterateUntil([&] { return host.hudShown(); }, testsupport::kEventWait));
    ASSERT_TRUE(host.hudShown());
    ASSERT_TRUE(mapped.at);
    std::printf(
        "display mapped %lld ms after the release\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(*mapped.at - released).count()));
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(host.panel.window()), testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(host.panel.window()), "timer-hud"));
    EXPECT_EQ(host.stubLog(), Strings{"timerToggle()"});
    // Near the bottom of the screen, centred.
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(host.panel.window()), &x, &y);
    gtk_window_get_size(GTK_WINDOW(host.panel.window()), &width, &height);
    const std::optional<HUDPanel::Rect> area = host.panel.workArea();
    ASSERT_TRUE(area);
    EXPECT_NEAR(x + width / 2.0, area->x + area->width / 2, 1);
    EXPECT_EQ(y + height, area->y + area->height - 120);

    // It goes by itself, not before its time; the screenshot above takes a busy machine seconds,
    // so how soon after is the headless tests' to say, on the virtual clock.
    testsupport::iterateUntil([&] { return !host.hudShown(); }, testsupport::kEventWait);
    const auto hidden = std::chrono::steady_clock::now() - *mapped.at;
    g_signal_remove_emission_hook(mapSignal, mapHook);
    EXPECT_FALSE(host.hudShown());
    EXPECT_GE(hidden, 1600ms);
    std::printf("display gone %lld ms after it came\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(hidden).count()));

    // Running late by 12 minutes: the page gets 10, and its toast is the display's detail.
    ASSERT_TRUE(host.update("{lateItems: ['a', 'b'], lateToasts: ['Pushed 2 items back 10 min']}",
                            [](const PlannerSnapshot&) { return true; }));
    RunningLate::pushAndShow(late, 12);
    ASSERT_TRUE(testsupport::iterateUntil([&] { return host.hudShown(); }, testsupport::kEventWait));
    ASSERT_TRUE(host.hudShown());
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(host.panel.window()), testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(host.panel.window()), "running-late-hud"));
    EXPECT_EQ(host.stubLog(), (Strings{"timerToggle()", "lateItemsToday()", "runningLate(10)",
                                       "toastAction(\"Pushed 2 items back 10 min\", \"Undo\")"}));

    // A ten-minute start beside a "Short Rest" preset is a break.
    ASSERT_TRUE(
        host.update("{timer: {state: 'ready', running: false, endAt: 0}, presets: [{mins: 10, label: 'Short Rest'}]}",
                    [](const PlannerSnapshot& s) { return !s.timer.running && !s.presets.empty(); }));
    EXPECT_EQ(StudyTimer::start(host.web, 10), (TimerOutcome{"play.fill", "Timer started", "10:00"}));
    const Strings afterStart = host.stubLog();
    ASSERT_GE(afterStart.size(), 2u);
    EXPECT_EQ(Strings(afterStart.end() - 2, afterStart.end()), (Strings{"timerSet(10, \"break\")", "timerToggle()"}));

    // Signed out: the key beeps and the page hears nothing.
    ASSERT_TRUE(host.update("{signedIn: false}", [](const PlannerSnapshot& s) { return !s.signedIn; }));
    testsupport::iterateUntil([&] { return !host.hudShown(); }, testsupport::kEventWait);
    host.press("super+alt+t", "0.1", folder.path());
    testsupport::iterateUntil([&] { return host.beep.count > 0; }, testsupport::kEventWait);
    EXPECT_EQ(host.beep.count, 1);
    EXPECT_EQ(host.stubLog(), afterStart);
    EXPECT_FALSE(host.hudShown());
}

}  // namespace
}  // namespace talvor
