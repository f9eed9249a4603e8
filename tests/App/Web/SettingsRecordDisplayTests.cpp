/*
 * Runs the settings bridge, key monitor and hot keys in a real GTK window, with fake defaults and
 * a stub page, and records two shortcuts there. A settings message goes from the page's script
 * through the web controller's features to MacSettingsBridge, and the reply comes back once the
 * recording ends; the script parks it in a window variable that the test polls. Waiting is done by
 * turning the main loop, since page, key events and hot keys need it to move. The page must be
 * ready and focused before keys are pressed.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Settings/MacSettingsBridge.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GdkBeep.h"
#include "Platform/Linux/GdkKeyMonitor.h"
#include "Platform/Linux/KeyNames.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxWebView.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/program/StubPlannerWindow.h"
#include "tests/support/program/WebFixtureServer.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeAppCatalog.h"
#include "tests/support/services/FakeShell.h"

// Recording a global hot key end to end: the stub page asks for a recording through the
// bridge, xdotool presses the keys in the page's window, and the recorded keys are then bound
// desktop-wide through keybinder.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONValue;
using morvane::MainLoop;

// The order of the members matters: settings is built last from those above it and so is destroyed
// first.
struct SettingsHost {
    // Real time, because the display, the page and xdotool run at their own pace and would not
    // follow a virtual clock.
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::WebFixtureServer server{testsupport::fixture("web")};
    GtkWidget* window = nullptr;
    GMenu* menu = g_menu_new();
    WebController web{testsupport::stubPlannerInWindow(defaults, server, window, features())};
    std::vector<std::string> logLines;
    LinuxHotKeys keys{[this](const std::string& line) { logLines.push_back(line); }, &defaults};
    // Looks the window up when asked, since it is still null while the members before web are
    // built.
    GdkKeyMonitor monitor{[this] { return window ? GTK_WINDOW(window) : nullptr; }};
    GdkBeep beep;
    testsupport::FakeAppCatalog catalog{log};
    testsupport::FakeAppChooser chooser{log};
    // The menu is read through a function, at the time it is needed, so the item that the
    // constructor's body appends later is included.
    MacSettingsBridge settings{{defaults,
                                keys,
                                monitor,
                                beep,
                                catalog,
                                chooser,
                                "com.talvorplanner.TalvorPlanner",
                                [this] { return keynames::menuKeys(G_MENU_MODEL(menu)); },
                                "1.0",
                                "7",
                                {}}};

    // Gives the menu one entry on Ctrl+R, the keys the test then fails to record. The underscore
    // in the label marks the mnemonic and is absent from the error text.
    SettingsHost() {
        GMenuItem* reload = g_menu_item_new("_Reload", "app.reload");
        g_menu_item_set_attribute(reload, "accel", "s", "<Primary>r");
        g_menu_append_item(menu, reload);
        // Appending copies the item into the menu, so this reference is no longer needed.
        g_object_unref(reload);
    }
    // The body runs while all members still live, so the window is gone before web and the monitor
    // are destroyed. The menu's reference from g_menu_new is given back here.
    ~SettingsHost() {
        if (window) gtk_widget_destroy(window);
        g_object_unref(menu);
    }

    // Called while web is being built, before settings exists, so the callbacks may only keep the
    // fixture's address here and reach settings when a message arrives.
    PageBridge::Features features() {
        PageBridge::Features features;
        features.macSettings = [this](morvane::JSONObject message) { return settingsMessage(std::move(message)); };
        features.pageGone = [this] { settings.pageGone(); };
        return features;
    }
    morvane::Task<WebView::Result> settingsMessage(morvane::JSONObject message) {
        // Awaited apart: g++ 12 destroys a co_await inside a braced initialiser twice.
        morvane::JSONObject state = co_await settings.handle(std::move(message));
        co_return WebView::Result{morvane::JSONValue(std::move(state)), std::nullopt};
    }
    // Runs a script body in the page and turns the loop until it has returned. The answer is empty
    // both when time runs out and when the call yields no value.
    std::optional<JSONValue> evaluate(const std::string& body) {
        std::optional<WebView::Result> result;
        // Captures nothing, because a coroutine's frame keeps its parameters but not the captures
        // of the lambda it came from.
        auto into = [](WebView& view, std::string body, std::optional<WebView::Result>& out) -> morvane::Task<void> {
            out = co_await view.call(std::move(body), {});
        };
        morvane::spawn(into(*web.webView(), body, result));
        testsupport::iterateUntil([&] { return result.has_value(); }, testsupport::kEventWait);
        return result ? result->value : std::nullopt;
    }
    // The page posts a settings message; its reply lands in window.settingsReply.
    void post(const std::string& message) {
        // Clearing the variable first keeps reply() from taking the answer to an earlier message.
        // The script returns without waiting for the promise, as a recording is answered only
        // after keys that the test has yet to press.
        evaluate("window.settingsReply = null; window.webkit.messageHandlers.planner.postMessage(" + message +
                 ").then(reply => { window.settingsReply = reply; }); return true;");
    }
    std::optional<JSONValue> reply() {
        std::optional<JSONValue> answer;
        testsupport::iterateUntil(
            [&] {
                // Each poll runs a script of its own and so turns the loop again inside this wait.
                // Until the reply lands the variable is null, not an object, and polling goes on.
                answer = evaluate("return window.settingsReply");
                return answer && answer->objectValue();
            },
            testsupport::kEventWait);
        // A null left over when time runs out becomes an empty result, so the caller's ASSERT_TRUE
        // fails.
        return answer && answer->objectValue() ? answer : std::nullopt;
    }
    void press(const std::string& keys, const std::filesystem::path& folder) {
        testsupport::ChildProcess xdotool({"sh", "-c", "xdotool key --delay 100 " + keys}, folder / "xdotool.log");
        std::optional<int> status;
        // wait(0ms) only looks whether xdotool has ended; a blocking wait would stop the loop that
        // has to receive the keys being pressed.
        testsupport::iterateUntil([&] { return (status = xdotool.wait(0ms)).has_value(); }, testsupport::kEventWait);
        // A timeout leaves the status empty, which is unequal to 0 and fails too; xdotool's own
        // output then explains why.
        EXPECT_EQ(status, 0) << testsupport::readFile(folder / "xdotool.log");
    }
    // xdotool sends keys to whichever window has the focus, so press() depends on this having run;
    // --sync waits until the focus has really moved.
    void focusPage(const std::filesystem::path& folder) {
        const std::string id = std::to_string(testsupport::xWindowOf(window));
        testsupport::ChildProcess xdotool(
            {"sh", "-c", "xdotool mousemove --window " + id + " 450 300 windowfocus --sync " + id},
            folder / "focus.log");
        std::optional<int> status;
        testsupport::iterateUntil([&] { return (status = xdotool.wait(0ms)).has_value(); }, testsupport::kEventWait);
        EXPECT_EQ(status, 0) << testsupport::readFile(folder / "focus.log");
    }
};

TEST(SettingsRecordDisplay, ARecordedSuperAltKRunsItsHandlerAndCtrlRIsTheMenus) {
    // Needs a display, and must come before the first widget is made.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    SettingsHost host;
    int toggles = 0;
    ASSERT_TRUE(
        host.keys.bind("timerToggle", {KeyCombination::super | KeyCombination::alt, "T"}, [&toggles] { ++toggles; }));
    host.keys.bind("runningLate", {KeyCombination::super | KeyCombination::alt, "L"}, [] {});
    morvane::spawn(host.web.start());
    ASSERT_TRUE(testsupport::iterateUntil([&] { return host.web.state.get().kind == LoadState::Kind::ready; },
                                          testsupport::kEventWait));
    ASSERT_EQ(host.web.state.get().kind, LoadState::Kind::ready);
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(host.window), testsupport::kEventWait));
    host.focusPage(folder.path());

    // Ctrl+R belongs to the menu: refused, and the recording ends.
    host.post(R"({type: 'macSettings', op: 'record', name: 'runningLate'})");
    // Keys pressed before the recording has begun would go to the page instead of the recorder.
    ASSERT_TRUE(testsupport::iterateUntil([&] { return host.settings.recording(); }, testsupport::kEventWait));
    host.press("ctrl+r", folder.path());
    auto refused = host.reply();
    ASSERT_TRUE(refused);
    // The keys as the desktop names them in the student's language: "Ctrl+R", German's "Strg+R".
    EXPECT_EQ((*refused)["shortcutError"]->stringValue().value_or(""),
              keynames::label({KeyCombination::ctrl, "R"}) + " is already used by \u201cReload\u201d in the menu bar.");

    // Super+Alt+K is free: stored, bound once the recording ends.
    host.post(R"({type: 'macSettings', op: 'record', name: 'timerToggle'})");
    ASSERT_TRUE(testsupport::iterateUntil([&] { return host.settings.recording(); }, testsupport::kEventWait));
    host.press("super+alt+k", folder.path());
    auto recorded = host.reply();
    ASSERT_TRUE(recorded);
    // Pressed as super+alt+k, the keys are shown with Alt first.
    EXPECT_EQ((*recorded)["shortcuts"]->objectValue()->operator[]("timerToggle")->stringValue().value_or(""),
              "Alt+Super+K");
    // The fallback differs from the expected text, so a shortcutError that is not a string fails.
    EXPECT_EQ((*recorded)["shortcutError"]->stringValue().value_or("?"), "");
    // The press that was recorded must not also run the handler.
    EXPECT_EQ(toggles, 0);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(host.window), "settings-recorded"));

    // The same keys now reach the handler that was bound with T at the start: recording changes
    // the keys and keeps the handler.
    host.press("super+alt+k", folder.path());
    testsupport::iterateUntil([&] { return toggles > 0; }, testsupport::kEventWait);
    EXPECT_EQ(toggles, 1);
    host.press("super+alt+t", folder.path());  // the old keys are free again
    // That nothing happens cannot be waited for, so the count must still be 1 after half a second
    // of turning the loop.
    EXPECT_TRUE(testsupport::stillAfter(
        500ms, [&] { return toggles == 1; }, testsupport::loopMoment))
        << toggles;
    // Binding, recording and rebinding gave the hot keys nothing to report.
    EXPECT_EQ(host.logLines, std::vector<std::string>{});
}

}  // namespace
}  // namespace talvor
