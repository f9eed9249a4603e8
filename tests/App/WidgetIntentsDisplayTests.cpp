#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GioLauncher.h"
#include "Widget/WidgetIntents.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The widgets' intents hand their URLs to the real program through GIO's default handler of
// the program's scheme: the desktop file its first launch wrote into the private XDG folders.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using testsupport::occurrences;

// Notes whether the tick file is there at each open, then lets GIO open, keeping what GIO
// refused.
class CheckingOpenURLService final : public OpenURLService {
public:
    explicit CheckingOpenURLService(std::filesystem::path tickFile) : tickFile_(std::move(tickFile)) {}
    void openInBackground(const std::string& url, std::function<void()> done) override {
        tickFileAtOpen.push_back(std::filesystem::exists(tickFile_));
        gio_.openInBackground(url, std::move(done));
    }
    std::vector<bool> tickFileAtOpen;
    std::string refusals;

private:
    std::filesystem::path tickFile_;
    GioLauncher gio_{[this](const std::string& line) { refusals += line + "\n"; }};
};

// The desktop file GIO in this process would launch for the program's links, or "".
std::string plannerLinksHandler() {
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("talvorplanner");
    const std::string id = handler && g_app_info_get_id(handler) ? g_app_info_get_id(handler) : "";
    if (handler) g_object_unref(handler);
    return id;
}

TEST(WidgetIntentsOnTheDesktop, ReachTheRunningProgramThroughItsSchemeHandler) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // The display's folders, where the test's own GIO looks for the handler.
    testsupport::ProgramOnStub stub({.ownFolders = false});
    const auto log = [&] { return testsupport::readFile(stub.output()); };
    // GIO reads the desktop files before the program writes its own, as an earlier test of this
    // process may have made it do.
    static_cast<void>(plannerLinksHandler());
    stub.start();
    std::optional<unsigned long> window;
    testsupport::iterateUntil([&] { return (window = testsupport::findWindow("Talvor Planner")).has_value(); },
                              testsupport::kEventWait);
    ASSERT_TRUE(window) << log();
    // The handler is the program's desktop file once its first launch has registered it.
    std::optional<std::string> handler;
    testsupport::iterateUntil(
        [&] {
            return (handler = testsupport::runCommand("xdg-mime query default x-scheme-handler/talvorplanner")) ==
                   "com.talvorplanner.TalvorPlanner.desktop\n";
        },
        testsupport::kEventWait);
    ASSERT_EQ(handler, "com.talvorplanner.TalvorPlanner.desktop\n") << log();
    // GIO keeps its own reading of the desktop files, which an earlier test of this process may
    // have made, and learns of a change through a file monitor a moment after the change: the
    // intents' launches go by GIO's reading, once it holds the handler too.
    ASSERT_TRUE(testsupport::iterateUntil(
        [] { return plannerLinksHandler() == "com.talvorplanner.TalvorPlanner.desktop"; }, testsupport::kEventWait))
        << plannerLinksHandler();

    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    WidgetTicks ticks(stub.folder.path());
    ticks.prepare();
    CheckingOpenURLService opener(ticks.file("hw-7"));
    SystemClock clock;
    WidgetIntents intents(ticks, opener, clock);
    bool ticked = false, started = false;
    auto perform = [&]() -> morvane::Task<void> {
        co_await intents.tickOff("hw-7", "Lab report");
        ticked = true;
        co_await intents.startTimer(45);
        started = true;
    };
    morvane::spawn(perform());
    testsupport::iterateUntil([&] { return started; }, testsupport::kEventWait);
    EXPECT_TRUE(ticked);
    ASSERT_TRUE(started);
    ASSERT_EQ(opener.tickFileAtOpen.size(), 2u);
    EXPECT_EQ(opener.refusals, "");
    EXPECT_TRUE(opener.tickFileAtOpen.front()) << "the tick file comes before its URL";
    // Each URL goes through a launch of its own, and the second launch may reach the program first.
    std::string text;
    testsupport::iterateUntil(
        [&] {
            text = log();
            return text.find("talvorplanner://ticked") != std::string::npos &&
                   text.find("talvorplanner://timer/start?mins=45") != std::string::npos;
        },
        testsupport::kEventWait);
    EXPECT_EQ(occurrences(text, "talvor-planner: open talvorplanner://ticked\n"), 1u) << text;
    EXPECT_EQ(occurrences(text, "talvor-planner: open talvorplanner://timer/start?mins=45\n"), 1u) << text;
    // The picture once the page shows, which a loaded machine draws well after the hand-over.
    EXPECT_TRUE(stub.showsThePage()) << log();
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "widget-intents-handed-over"));

    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
