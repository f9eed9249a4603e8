#include <glib.h>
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

#include "tests/support/ChildProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/WebFixtureServer.h"

// The distraction shield in the real program on a display that openbox manages (EWMH), with
// two stand-in applications installed by desktop entries in the private XDG_DATA_HOME.
namespace talvor {
namespace {

using namespace std::chrono_literals;

bool waitFor(const auto& done, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(50ms);
    return done();
}

std::string windowState(unsigned long window) {
    return testsupport::runCommand("xprop -id " + std::to_string(window) + " _NET_WM_STATE").value_or("");
}

bool minimised(unsigned long window) {
    return windowState(window).find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

// A desktop entry for the stand-in: its windows carry `windowClass`.
void install(const std::filesystem::path& applications, const std::string& id, const std::string& name,
             const std::string& windowClass) {
    std::ofstream(applications / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/usr/bin/python3 "
        << testsupport::fixture("desktop/stand-in-app.py").string() << " '" << name << "' " << windowClass
        << "\nIcon=applications-games\nStartupWMClass=" << windowClass << "\n";
}

TEST(DistractionShieldDisplay, AFocusRunMinimisesTheBlockedApplicationAndItsActivationShowsTheNote) {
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

    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(data && *data && config && *config);
    const auto applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    install(applications, "org.example.Blocked", "Blocked Stand-in", "BlockedStandIn");
    install(applications, "org.example.Open", "Open Stand-in", "OpenStandIn");
    const auto standIn = testsupport::fixture("desktop/stand-in-app.py").string();
    testsupport::ChildProcess blockedApp({"/usr/bin/python3", standIn, "Blocked Stand-in", "BlockedStandIn"},
                                         folder.path() / "blocked.log");
    testsupport::ChildProcess openApp({"/usr/bin/python3", standIn, "Open Stand-in", "OpenStandIn"},
                                      folder.path() / "open.log");
    std::optional<unsigned long> blocked, open;
    ASSERT_TRUE(waitFor(
        [&] {
            blocked = testsupport::findWindow("Blocked Stand-in");
            open = testsupport::findWindow("Open Stand-in");
            return blocked && open;
        },
        20s))
        << testsupport::readFile(folder.path() / "blocked.log");

    const std::string list = R"([{"bundleId":"org.example.Blocked","name":"Blocked Stand-in"}])";
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(list.data()), list.size());
    const auto preferences = std::filesystem::path(config) / "talvor-planner" / "defaults.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"welcomeSeen": true, "shieldApps": {"base64": ")" << encoded << R"("}})";
    g_free(encoded);
    testsupport::WebFixtureServer server(testsupport::fixture("web"));
    const auto properties = folder.path() / "properties.json";
    std::ofstream(properties) << R"({"PlannerURL": ")" << server.url("/planner.html?timer=running") << R"("})";
    const auto output = folder.path() / "program.log";
    testsupport::ChildProcess program({TALVOR_PROGRAM}, output, {"TALVOR_PLANNER_PROPERTIES=" + properties.string()});
    std::optional<unsigned long> main;
    ASSERT_TRUE(waitFor([&] { return (main = testsupport::findWindow("Talvor Planner")).has_value(); }, 60s))
        << testsupport::readFile(output);

    // The run is under way from the page's first snapshot: the sweep minimises what runs.
    ASSERT_TRUE(waitFor([&] { return minimised(*blocked); }, 60s))
        << windowState(*blocked) << testsupport::readFile(output);

    // Brought back by the student, it is minimised again, and the note says why.
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate " + std::to_string(*blocked)));
    std::optional<unsigned long> note;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto found = testsupport::runCommand("xdotool search --onlyvisible --name 'in a study session$'");
            if (found && !found->empty()) note = std::stoul(*found);
            return note.has_value();
        },
        10s))
        << testsupport::readFile(output);
    EXPECT_TRUE(waitFor([&] { return minimised(*blocked); }, 10s)) << windowState(*blocked);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*note, 10s));
    EXPECT_TRUE(testsupport::saveScreenshot(*note, "shield-note"));

    // Neither the application not blocked nor the program itself was touched.
    EXPECT_FALSE(minimised(*open)) << windowState(*open);
    EXPECT_FALSE(minimised(*main)) << windowState(*main);
    EXPECT_EQ(blockedApp.wait(0ms), std::nullopt);
    EXPECT_EQ(openApp.wait(0ms), std::nullopt);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(60s), 0) << testsupport::readFile(output);
}

}  // namespace
}  // namespace talvor
