#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WebFixtureServer.h"

// The program on the stub page, its quick-add panel brought up by a talvorplanner://add link
// and by Super+Alt+Space, keys pressed with xdotool. In a process and on a display of its own:
// after key presses GTK dates that process's focus requests by the keys' time.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::waitFor;

struct ProgramOnStub {
    testsupport::WebFixtureServer server{testsupport::fixture("web")};
    testsupport::TemporaryFolder folder;
    std::vector<std::string> environment;
    std::optional<testsupport::ChildProcess> program;

    ProgramOnStub() {
        const auto properties = folder.path() / "properties.json";
        std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html") << R"("})";
        environment = {"TALVOR_PLANNER_PROPERTIES=" + properties.string()};
        program.emplace(std::vector<std::string>{TALVOR_PROGRAM}, folder.path() / "program.log", environment);
    }
    ~ProgramOnStub() {
        program->signal(SIGTERM);
        program->wait(60s);
    }
    std::string log() const {
        std::string text = testsupport::readFile(folder.path() / "program.log");
        for (const std::string& head : server.heads()) text += head.substr(0, head.find("\r\n")) + "\n";
        return text;
    }
    // Whether the stub page told the server of this call.
    bool called(const std::string& encoded) const { return calledLike("GET /log?" + encoded, encoded); }
    bool calledLike(const std::string& start, const std::string& end = "") const {
        const auto heads = server.heads();
        return std::any_of(heads.begin(), heads.end(), [&](const std::string& head) {
            const std::string line = head.substr(0, head.find(" HTTP/"));
            return line.starts_with(start) && line.ends_with(end);
        });
    }
    bool ready() {
        return waitFor([&] { return testsupport::findWindow("Talvor Planner").has_value(); }, 60s) &&
               waitFor(
                   [&] {
                       const auto asked = server.requests();
                       return std::find(asked.begin(), asked.end(), "/planner-stub.js") != asked.end();
                   },
                   60s);
    }
};

TEST(QuickAddDisplay, AnAddLinkShowsTheParsedLineAndReturnAddsItWithItsLink) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    ASSERT_TRUE(stub.ready()) << stub.log();
    std::this_thread::sleep_for(2s);  // the page's snapshot reaches the program
    testsupport::ChildProcess second(
        {TALVOR_PROGRAM, "talvorplanner://add?text=Unit%203%20test&url=https%3A%2F%2Fexample.org%2Fa&label=Notes"},
        stub.folder.path() / "second.log", stub.environment);
    EXPECT_EQ(second.wait(60s), 0);
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, 30s)) << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.called("quickAddParse(%22Unit%203%20test%22)"); }, 30s)) << stub.log();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, 30s));
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add"));

    const std::string id = std::to_string(*panel);
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " && xdotool key Return"));
    ASSERT_TRUE(waitFor([&] { return stub.called("__plannerQuickAdd(%22Unit%203%20test%22)"); }, 30s)) << stub.log();
    EXPECT_TRUE(waitFor(
        [&] {
            return stub.calledLike("GET /log?__plannerAttachLink(%22a",
                                   "%22%2C%20%22https%3A%2F%2Fexample.org%2Fa%22%2C%20%22Notes%22)");
        },
        30s));
    const auto added = std::chrono::steady_clock::now();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-added"));
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - added, 1s);
}

TEST(QuickAddDisplay, SuperAltSpaceTogglesThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    ASSERT_TRUE(stub.ready()) << stub.log();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+space"));
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, 30s)) << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, 30s));
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "quick-add-empty"));
    ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+space"));
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, 10s)) << stub.log();
}

// Opened by add highlighted text (Super+Alt+Q, nothing highlighted) and closed by Escape, the
// panel brings back the application that was in front at the key, through the window manager
// (openbox here): also when it was minimised meanwhile, where the window manager alone would
// give the focus to the program's window.
TEST(QuickAddDisplay, EscapeBringsBackTheApplicationInFrontAtAddHighlightedText) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::ChildProcess windowManager({"openbox", "--sm-disable"}, folder.path() / "openbox.log");
    ASSERT_TRUE(waitFor(
        [] {
            return testsupport::runCommand("xprop -root _NET_SUPPORTING_WM_CHECK").value_or("").find("window id") !=
                   std::string::npos;
        },
        10s))
        << testsupport::readFile(folder.path() / "openbox.log");
    // The stand-in, installed by its desktop entry before the program reads them.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data && *data);
    const auto applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    std::ofstream(applications / "org.example.Open.desktop")
        << "[Desktop Entry]\nType=Application\nName=Open Stand-in\nExec=/usr/bin/python3 " << standIn
        << " 'Open Stand-in' OpenStandIn\nStartupWMClass=OpenStandIn\n";
    testsupport::ChildProcess app({"/usr/bin/python3", standIn, "Open Stand-in", "OpenStandIn"},
                                  folder.path() / "app.log");
    std::optional<unsigned long> front;
    ASSERT_TRUE(waitFor([&] { return (front = testsupport::findWindow("Open Stand-in")).has_value(); }, 20s));

    ProgramOnStub stub;
    ASSERT_TRUE(stub.ready()) << stub.log();
    const auto main = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(main);
    std::this_thread::sleep_for(1s);
    const auto activate = [](unsigned long window) {
        return testsupport::runCommand("xdotool windowactivate --sync " + std::to_string(window) + " 2>/dev/null");
    };
    const auto active = [] {
        const auto found = testsupport::runCommand("xdotool getactivewindow 2>/dev/null");
        return found && !found->empty() ? std::optional(std::stoul(*found)) : std::nullopt;
    };
    activate(*main);
    activate(*front);
    ASSERT_TRUE(waitFor([&] { return active() == front; }, 10s));

    // A key that the X server gives no client now and then (with openbox, under load) is pressed again.
    std::optional<unsigned long> panel;
    for (int press = 0; press < 3 && !panel; ++press) {
        ASSERT_TRUE(testsupport::runCommand("xdotool key super+alt+q"));
        waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, 10s);
    }
    ASSERT_TRUE(panel) << stub.log();
    ASSERT_TRUE(waitFor([&] { return active() == panel; }, 10s)) << stub.log();
    ASSERT_TRUE(testsupport::runCommand("xdotool windowminimize --sync " + std::to_string(*front)));
    ASSERT_EQ(active(), panel);
    ASSERT_TRUE(testsupport::runCommand("xdotool key Escape"));
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, 10s)) << stub.log();
    EXPECT_TRUE(waitFor([&] { return active() == front; }, 10s)) << stub.log();
}

}  // namespace
}  // namespace talvor
