#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "Shared/WidgetData.h"
#include "Shared/WidgetTicks.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StandInService.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/RefusedPage.h"
#include "tests/support/program/WebFixtureServer.h"

// The real program on the stub page, in data folders of each test's own, reached the ways the
// desktop reaches it: widget ticks in its support folder, its talvorplanner: links handed over
// by a second launch, the share program, and a quit signal.
namespace talvor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::kEventWait;
using testsupport::occurrences;
using testsupport::ProgramOnStub;
using testsupport::stillAfter;
using testsupport::waitFor;

std::string iso(std::time_t seconds) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&seconds));
    return text;
}

// The program wires every seam it builds: the settings page's effects, the panel's services and
// the launch steps; one left empty says "not yet built" as the program starts.
TEST(ProgramOnTheDesktop, LeavesNoSeamEmpty) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    EXPECT_EQ(stub.log().find("not yet built"), std::string::npos) << stub.log();
}

TEST(ProgramOnTheDesktop, AWidgetsTickReachesThePageAndTheFeedIsWritten) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::time_t now = std::time(nullptr);
    // i1 is overdue, so due today whatever the hour; i2 is due in two days.
    ProgramOnStub stub({.stubState = R"({"items": [{"id": "i1", "title": "Lab", "dueDate": ")" + iso(now - 3600) +
                                     R"(", "classId": "c1"}, {"id": "i2", "title": "Essay", "dueDate": ")" +
                                     iso(now + 2 * 86400) + R"(", "classId": "c1"}]})"});
    const WidgetTicks ticks(stub.support());
    ticks.prepare();
    std::ofstream(ticks.file("i1")) << WidgetTicks::Note{"Lab", double(now) - WidgetTicks::kReferenceDate}.json();
    ASSERT_EQ(ticks.file("i1").filename(), "tick-aTE");
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();

    ASSERT_TRUE(waitFor([&] { return WidgetData::load(stub.support()).has_value(); }, kEventWait)) << stub.log();
    const auto feed = WidgetData::load(stub.support());
    ASSERT_EQ(feed->today.size(), 1u);
    EXPECT_EQ(feed->today[0].id, "i1");
    ASSERT_EQ(feed->upcoming.size(), 1u);
    EXPECT_EQ(feed->upcoming[0].id, "i2");
    struct stat status {};
    ASSERT_EQ(::stat(WidgetData::file(stub.support()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The stub keeps listing i1, so the tick becomes a done note after the 5 s the page has.
    ASSERT_TRUE(waitFor([&] { return fs::exists(ticks.doneFile("i1")); }, kEventWait)) << stub.log();
    EXPECT_FALSE(fs::exists(ticks.file("i1")));
    EXPECT_EQ(stub.calls("setCompleted(%22i1%22%2C%20true)"), 1u) << stub.log();
    // The reload goes to the widgets' host, which none runs here: nothing said on the program's
    // standard error.
    EXPECT_EQ(stub.log().find("widgets: reloaded"), std::string::npos) << stub.log();
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-widget-tick"));
}

TEST(ProgramOnTheDesktop, LateAndTimerLinksDriveThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub(
        {.stubState =
             R"({"presets": [{"mins": 10, "label": "Short Rest"}], "lateItems": ["a", "b"], "lateToasts": ["Moved 2 items"]})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();

    // 12 minutes round to 10; the page's toast is what the display says.
    EXPECT_EQ(stub.launchWith("talvorplanner://late?mins=12"), 0);
    ASSERT_TRUE(waitFor([&] { return stub.calls("runningLate(10)") == 1; }, kEventWait)) << stub.log();
    EXPECT_TRUE(
        waitFor([&] { return stub.calls("toastAction(%22Moved%202%20items%22%2C%20%22Undo%22)") == 1; }, kEventWait))
        << stub.log();

    // A 10-minute timer is a break by its preset's name.
    EXPECT_EQ(stub.launchWith("talvorplanner://timer/start?mins=10"), 0);
    // The page tells the server of each call on a request of its own, which may come in any order.
    const auto once = [&] {
        return stub.calls("timerToggle()") == 1 && stub.calls("timerSet(10%2C%20%22break%22)") == 1 &&
               stub.calls("runningLate(10)") == 1;
    };
    ASSERT_TRUE(waitFor(once, kEventWait)) << stub.log();
    EXPECT_TRUE(stillAfter(500ms, once)) << stub.log();
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-timer-links"));
}

// The link a desktop's own shortcut runs where the hot keys are off does what the key does: the
// second run closes the quick add the first opened.
TEST(ProgramOnTheDesktop, TheAddLinkOpensAndClosesQuickAddAsItsHotKeyDoes) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    EXPECT_EQ(stub.launchWith("talvorplanner://add"), 0);
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "program-add-link-quick-add"));
    EXPECT_EQ(stub.launchWith("talvorplanner://add"), 0);
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Quick Add"); }, kEventWait)) << stub.log();
    EXPECT_EQ(stub.launchWith("talvorplanner://add"), 0);
    EXPECT_TRUE(waitFor([&] { return testsupport::findWindow("Quick Add").has_value(); }, kEventWait)) << stub.log();
}

// A link that comes while the site cannot be reached waits its 20 s across the offline
// screen: the screen's own reload brings the page back, and the link acts then.
TEST(ProgramOnTheDesktop, ALinkWaitsForAnOfflinePageThatComesBack) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    const auto proxy = testsupport::startWithThePageRefused(stub);
    ASSERT_TRUE(stub.showsTheOfflineScreen()) << stub.log();
    EXPECT_TRUE(testsupport::saveScreenshot(*stub.mainWindow(), "program-offline-link"));

    EXPECT_EQ(stub.launchWith("talvorplanner://timer/on"), 0) << stub.launchLog();
    proxy->stopFaults();
    ASSERT_TRUE(waitFor([&] { return stub.called("timerToggle()"); }, kEventWait)) << stub.log();
    EXPECT_TRUE(stub.holdsThePagesState());
    EXPECT_TRUE(stillAfter(500ms, [&] { return stub.calls("timerToggle()") == 1; })) << stub.log();
}

TEST(ProgramOnTheDesktop, QuittingWaitsForThePagesPendingChanges) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub({.stubState = R"({"currentUser": {"uid": "u1"}, "pendingSyncAsks": 5})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    // The program flushes a page it holds as loaded, which the page's state alone does not say.
    ASSERT_TRUE(stub.holdsThePagesState()) << stub.log();
    ASSERT_TRUE(stub.showsThePage()) << stub.log();
    const auto asked = std::chrono::steady_clock::now();
    stub.program->signal(SIGTERM);
    EXPECT_EQ(stub.program->wait(testsupport::kEventWait), 0) << stub.log();
    const auto took = std::chrono::steady_clock::now() - asked;
    stub.program.reset();
    // The page answered "pending" to five questions, then "nothing pending", which ended the
    // wait: six questions, a tenth of a second apart. A quit that did not wait would have asked
    // once or not at all, one that waited out its limit 30 times.
    const auto asks = stub.calls("hasPendingSync(%22u1%22)");
    std::printf("quit took %lld ms, %zu questions\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), asks);
    EXPECT_EQ(asks, 6u) << stub.log();
    EXPECT_GE(took, 500ms);
    EXPECT_EQ(stub.calls("syncFlushIfPending()"), 1u) << stub.log();
}

// The share program copies the file into the inbox and hands the add link to the program
// through the desktop file the program's launch registered: quick add opens with the text and
// the file (which wins over the link). With the program not running, the share starts it.
TEST(ProgramOnTheDesktop, ASharedFileAndTextOpenQuickAdd) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ProgramOnStub stub;
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const fs::path applications = stub.data() / "applications";
    ASSERT_TRUE(waitFor(
        [&] {
            return fs::exists(applications / "com.talvorplanner.TalvorPlanner.desktop") &&
                   fs::exists(applications / "talvor-share.desktop") && stub.handlesPlannerLinks();
        },
        kEventWait))
        << stub.log();
    EXPECT_NE(testsupport::readFile(applications / "talvor-share.desktop")
                  .find("Exec=" + (fs::path(testsupport::plannerProgram()).parent_path() / "talvor-share").string() +
                        " %U\n"),
              std::string::npos);
    const fs::path work = stub.folder.path() / "work";
    fs::create_directories(work);
    std::ofstream(work / "notes.pdf") << "%PDF-1.4\n";
    const fs::path inbox = stub.support() / "Inbox";
    auto copies = [&] {
        std::vector<fs::path> found;
        std::error_code none;
        for (auto entry = fs::recursive_directory_iterator(inbox, none); entry != fs::recursive_directory_iterator();
             entry.increment(none))
            if (entry->is_regular_file()) found.push_back(entry->path());
        return found;
    };
    auto share = [&](const std::string& output) {
        testsupport::ChildProcess program(
            {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work.string(), testsupport::shareProgram(), "--text",
             "Essay &=+#\n \u00e9", "notes.pdf", "https://example.org/x"},
            stub.folder.path() / output, stub.environment);
        return program.wait(testsupport::kEventWait);
    };
    const std::string parsed = "GET /log?quickAddParse(%22Essay%20%26%3D%2B%23";
    auto parses = [&] {
        const auto heads = stub.server.heads();
        return std::count_if(heads.begin(), heads.end(),
                             [&](const std::string& head) { return head.starts_with(parsed); });
    };

    EXPECT_EQ(share("share.log"), 0) << testsupport::readFile(stub.folder.path() / "share.log");
    std::optional<unsigned long> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return parses() >= 1; }, kEventWait)) << stub.log();
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(copies()[0].filename(), "notes.pdf");
    // The address, as the log names a share's: its route, length and kinds, never the text.
    const std::string address = "talvorplanner://add?text=Essay%20%26%3D%2B%23%0A%20%C3%A9&file=" +
                                morvane::WebURL::percentEncode(copies()[0].string(), testsupport::kUnreserved) +
                                "&url=https%3A%2F%2Fexample.org%2Fx&label=Essay%20%26%3D%2B%23%0A%20%C3%A9";
    const std::string named =
        "talvorplanner: route add (" + std::to_string(address.size()) + " bytes; text, file, url, label)";
    EXPECT_EQ(occurrences(stub.log(), "talvor-planner: open " + named + "\n"), 1u) << stub.log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*panel, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "share-quick-add"));

    ASSERT_EQ(stub.quit(), 0) << stub.log();
    ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow("Talvor Planner"); }, kEventWait));

    // Not running: the share's link starts the program, which opens quick add and no other window.
    const auto before = parses();
    EXPECT_EQ(share("share-starting.log"), 0) << testsupport::readFile(stub.folder.path() / "share-starting.log");
    std::optional<unsigned long> started;
    ASSERT_TRUE(waitFor([&] { return (started = testsupport::findWindow("Quick Add")).has_value(); }, kEventWait))
        << testsupport::readFile(stub.folder.path() / "share-starting.log");
    EXPECT_TRUE(waitFor([&] { return parses() > before; }, kEventWait))
        << testsupport::readFile(stub.folder.path() / "share-starting.log") << stub.log();
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner"));
    EXPECT_EQ(copies().size(), 2u);
    // That program is the desktop's child, not the test's: it is ended by its window's process id.
    const auto pid = testsupport::runCommand("xdotool getwindowpid " + std::to_string(*started));
    ASSERT_TRUE(pid && !pid->empty());
    const pid_t program = static_cast<pid_t>(std::stol(*pid));
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    // Gone, or a zombie when nobody reaps the orphan.
    EXPECT_TRUE(waitFor(
        [&] {
            std::ifstream in("/proc/" + std::to_string(program) + "/stat");
            std::string stat;
            std::getline(in, stat);
            const auto state = stat.find(") ");
            return state == std::string::npos || stat[state + 2] == 'Z';
        },
        kEventWait));
}

// A due reminder reaches the session's notification server, its body escaped for the server's
// markup; "Mark Done" from the server ticks the item off in the page, once; the same signal
// from another connection does nothing.
TEST(ProgramOnTheDesktop, ADueReminderIsShownAndItsButtonActsInThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder mock;
    const fs::path daemonLog = mock.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, mock.path() / "daemon.out");
    ProgramOnStub stub({.stubState = R"({"classes": [{"id": "c1", "name": "<b>Bio</b> & Co", "color": "#10B981"}]})",
                        .commands = true});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    // Due in 20 s from when the page has loaded, however long the start took on a busy machine:
    // past the day's lead, so the reminder comes at the due minute.
    ASSERT_TRUE(stub.command(R"("update": {"items": [{"id": "a1", "title": "Essay", "dueDate": ")" +
                             iso(std::time(nullptr) + 20) + R"(", "classId": "c1"}]})"))
        << stub.log();
    auto notified = [&] {
        std::ifstream in(daemonLog);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text;
    };
    ASSERT_TRUE(waitFor([&] { return notified().find("Notify \"Talvor Planner\"") != std::string::npos; }, kEventWait))
        << stub.log() << notified();
    const std::string notify = notified();
    EXPECT_NE(notify.find("\"Essay\""), std::string::npos) << notify;
    EXPECT_NE(notify.find(" \xC2\xB7 &lt;b&gt;Bio&lt;/b&gt; &amp; Co\""), std::string::npos) << notify;
    EXPECT_NE(notify.find("\"markDone\", \"Mark Done\", \"remindLater\", \"Remind Me in 1 Hour\""), std::string::npos)
        << notify;
    EXPECT_NE(notify.find("\"desktop-entry\": \"com.talvorplanner.TalvorPlanner\""), std::string::npos) << notify;

    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(bus) << (error ? error->message : "");
    testsupport::NotificationDaemon::emitActionInvoked(bus, 1, "markDone");
    ASSERT_TRUE(waitFor([&] { return stub.calls("setCompleted(%22a1%22%2C%20true)") == 1; }, kEventWait)) << stub.log();
    ASSERT_TRUE(g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", "ActionInvoked",
                                              g_variant_new("(us)", 1u, "markDone"), nullptr));
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    EXPECT_TRUE(stillAfter(1s, [&] { return stub.calls("setCompleted(%22a1%22%2C%20true)") == 1; })) << stub.log();
    g_object_unref(bus);
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-due-reminder"));
}

// The desktop's search and the program's actions, as GNOME Shell, KRunner and `gapplication`
// call them on the session bus: results, metas and opening one in the page; the intents'
// answers as notifications; forged ids and wrong types change nothing.
TEST(ProgramOnTheDesktop, DesktopSearchAndActionsReachThePage) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder mock;
    const fs::path daemonLog = mock.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, mock.path() / "daemon.out");
    ProgramOnStub stub(
        {.stubState = R"({"items": [{"id": "a1", "title": "Lab r\u00e9port", "dueDate": "", "classId": "c1"},
        {"id": "a2", "title": "Essay", "dueDate": "", "classId": ""}], "lateItems": ["a"],
        "lateToasts": ["Moved 1 item"]})"});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const std::string gnome =
        "gdbus call --session --dest com.talvorplanner.TalvorPlanner --object-path "
        "/com/talvorplanner/TalvorPlanner/SearchProvider --method "
        "org.gnome.Shell.SearchProvider2.";
    const std::string krunner =
        "gdbus call --session --dest com.talvorplanner.TalvorPlanner --object-path "
        "/com/talvorplanner/TalvorPlanner/KRunner --method org.kde.krunner1.";
    auto call = [](const std::string& command) { return testsupport::runCommand(command + " 2>&1"); };
    ASSERT_TRUE(waitFor([&] { return call(gnome + "GetInitialResultSet \"['LAB', 'report']\"") == "(['asgn-a1'],)\n"; },
                        kEventWait))
        << stub.log();
    const auto metas = call(gnome + "GetResultMetas \"['asgn-a1', 'asgn-forged']\"");
    ASSERT_TRUE(metas);
    EXPECT_NE(metas->find("'name': <'Lab r\u00e9port'>"), std::string::npos) << *metas;
    EXPECT_NE(metas->find("'description': <'English'>"), std::string::npos) << *metas;
    EXPECT_EQ(metas->find("forged"), std::string::npos) << *metas;
    // A wrong type is refused by the bus; a forged id opens nothing.
    EXPECT_FALSE(
        call("dbus-send --session --print-reply --dest=com.talvorplanner.TalvorPlanner "
             "/com/talvorplanner/TalvorPlanner/SearchProvider "
             "org.gnome.Shell.SearchProvider2.GetInitialResultSet string:lab"));
    EXPECT_EQ(call(gnome + "ActivateResult asgn-forged \"['x']\" 0"), "()\n");
    EXPECT_EQ(call(gnome + "ActivateResult asgn-a1 \"['lab']\" 0"), "()\n");
    ASSERT_TRUE(waitFor([&] { return stub.calls("openAssignmentModal(%22a1%22)") == 1; }, kEventWait)) << stub.log();
    const auto match = call(krunner + "Match essay");
    ASSERT_TRUE(match);
    EXPECT_NE(match->find("('asgn-a2', 'Essay', 'com.talvorplanner.TalvorPlanner', 30, 1.0"), std::string::npos)
        << *match;
    EXPECT_EQ(call(krunner + "Run asgn-a2 ''"), "()\n");
    ASSERT_TRUE(waitFor([&] { return stub.calls("openAssignmentModal(%22a2%22)") == 1; }, kEventWait)) << stub.log();

    // The actions: the page is asked once each, the answer is a notification.
    auto notified = [&] { return testsupport::readFile(daemonLog); };
    const std::string action = "gapplication action com.talvorplanner.TalvorPlanner ";
    EXPECT_TRUE(call(action + "running-late 15"));
    ASSERT_TRUE(waitFor([&] { return stub.calls("runningLate(15)") == 1; }, kEventWait)) << stub.log();
    EXPECT_TRUE(waitFor([&] { return notified().find("\"Moved 1 item.\"") != std::string::npos; }, kEventWait))
        << notified();
    EXPECT_TRUE(call(action + "running-late 30"));
    ASSERT_TRUE(waitFor([&] { return stub.calls("runningLate(30)") == 1; }, kEventWait)) << stub.log();
    EXPECT_TRUE(call(action + "mark-done \"'a2'\""));
    ASSERT_TRUE(waitFor([&] { return stub.calls("setCompleted(%22a2%22%2C%20true)") == 1; }, kEventWait)) << stub.log();
    EXPECT_TRUE(
        waitFor([&] { return notified().find("Marked \u201CEssay\u201D done.") != std::string::npos; }, kEventWait))
        << notified();
    EXPECT_FALSE(call(action + "running-late \"'soon'\""));
    EXPECT_FALSE(call(action + "mark-done 7"));
    EXPECT_TRUE(stillAfter(500ms, [&] {
        return stub.calls("openAssignmentModal(%22a1%22)") == 1 && stub.calls("runningLate(15)") == 1;
    })) << stub.log();
    EXPECT_FALSE(stub.program->wait(0s)) << stub.log();
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "program-desktop-search"));
}

// A session bus of its own, whose daemon reads the D-Bus services of the stub's data folder and
// starts the program from there; ended, with the program it started, when the value goes.
struct ServiceBus {
    const ProgramOnStub& stub;
    std::optional<testsupport::ChildProcess> daemon;
    std::string address;

    explicit ServiceBus(const ProgramOnStub& stub, const std::string& name) : stub(stub) {
        const fs::path log = stub.folder.path() / (name + "-bus.log");
        daemon.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, log,
                       stub.environment);
        EXPECT_TRUE(waitFor(
            [&] {
                const std::string text = testsupport::readFile(log);
                address = text.substr(0, text.find('\n'));
                return text.find('\n') != std::string::npos;
            },
            testsupport::kEventWait));
    }
    ~ServiceBus() {
        if (const auto started = program()) {
            ::kill(*started, SIGTERM);
            EXPECT_TRUE(waitFor([&] { return ::kill(*started, 0) != 0; }, testsupport::kEventWait));
        }
        daemon->signal(SIGTERM);
        EXPECT_TRUE(daemon->wait(testsupport::kEventWait));
    }
    // A shell command run on this bus, its output and errors together.
    std::optional<std::string> run(const std::string& command) const {
        return testsupport::runCommand("DBUS_SESSION_BUS_ADDRESS='" + address + "' " + command + " 2>&1");
    }
    // The process the bus started for the program's name.
    std::optional<pid_t> program() const {
        const auto pid =
            run("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                "--method org.freedesktop.DBus.GetConnectionUnixProcessID com.talvorplanner.TalvorPlanner");
        if (!pid || !pid->starts_with("(uint32 ")) return std::nullopt;
        return static_cast<pid_t>(std::stol(pid->substr(8)));
    }
    // How many times the stub page was loaded, by any run.
    std::size_t pageLoads() const {
        const auto asked = stub.server.requests();
        return std::count(asked.begin(), asked.end(), "/planner-stub.js");
    }
};

// A first run of the program, which leaves its D-Bus service and its search index in the data
// folder, then ends.
void runOnce(ProgramOnStub& stub) {
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const fs::path service = stub.data() / "dbus-1/services/com.talvorplanner.TalvorPlanner.service";
    ASSERT_TRUE(waitFor([&] { return fs::exists(service); }, testsupport::kEventWait)) << stub.log();
    ASSERT_TRUE(waitFor(
        [&] {
            const fs::path index = stub.support() / "search.json";
            return fs::exists(index) && testsupport::readFile(index).find("asgn-a1") != std::string::npos;
        },
        testsupport::kEventWait))
        << stub.log();
    ASSERT_TRUE(stub.quit()) << stub.log();
}

// A planner's state long enough to cross from the page apart from the rest of its message
// (1,500 items, some 130 kB) reaches the desktop's search whole, its last item too, and so does
// the next such state, that item renamed.
TEST(ProgramOnTheDesktop, ALongStateReachesTheSearchWhole) {
    ProgramOnStub stub({.commands = true});
    stub.start();
    ASSERT_TRUE(stub.ready()) << stub.log();
    const auto itemsEndingWith = [](const std::string& title) {
        std::string items;
        for (int i = 1; i <= 1500; ++i)
            items += R"({"id": "a)" + std::to_string(i) + R"(", "title": "Reading chapter )" + std::to_string(i) +
                     R"( of the long book", "dueDate": "", "classId": ""},)";
        return R"("update": {"items": [)" + items + R"({"id": "last", "title": ")" + title +
               R"(", "dueDate": "", "classId": ""}]})";
    };
    const auto found = [](const std::string& word) {
        return testsupport::runCommand(
                   "gdbus call --session --dest com.talvorplanner.TalvorPlanner --object-path "
                   "/com/talvorplanner/TalvorPlanner/SearchProvider --method "
                   "org.gnome.Shell.SearchProvider2.GetInitialResultSet \"['" +
                   word + "']\" 2>&1")
            .value_or("");
    };
    ASSERT_TRUE(stub.command(itemsEndingWith("Last zebra \u00e9t\u00e9 \u6570\u5b66"))) << stub.log();
    ASSERT_TRUE(waitFor([&] { return found("zebra") == "(['asgn-last'],)\n"; }, kEventWait)) << stub.log();
    EXPECT_EQ(found("chapter', '1499"), "(['asgn-a1499'],)\n");
    ASSERT_TRUE(stub.command(itemsEndingWith("Last yak"))) << stub.log();
    ASSERT_TRUE(waitFor([&] { return found("yak") == "(['asgn-last'],)\n"; }, kEventWait)) << stub.log();
    EXPECT_EQ(found("zebra"), "(@as [],)\n");
    ASSERT_TRUE(stub.quit()) << stub.log();
}

// Not running, the program is started by the bus for a search, from the service file its first
// launch put in the data folder: it answers the first call from what that run indexed, a list
// named by its date words as well as a title's words, and stays in the background, its page
// loaded hidden, mapping no window.
TEST(ProgramOnTheDesktop, TheBusStartsTheProgramForASearch) {
    ProgramOnStub stub({.stubState = R"({"items": [{"id": "a1", "title": "Lab report", "dueDate": "", "classId": ""},
        {"id": "a2", "title": "Essay", "dueDate": ")" +
                                     iso(std::time(nullptr)) + R"(", "classId": ""}]})"});
    runOnce(stub);
    ServiceBus bus(stub, "search");
    const std::size_t loadsBefore = bus.pageLoads();
    const std::string search =
        "gdbus call --session --dest com.talvorplanner.TalvorPlanner --object-path "
        "/com/talvorplanner/TalvorPlanner/SearchProvider --method org.gnome.Shell.SearchProvider2.GetInitialResultSet ";
    EXPECT_EQ(bus.run(search + "\"['due', 'today']\""), "(['asgn-a2'],)\n") << stub.log();
    EXPECT_EQ(bus.run(search + "\"['lab']\""), "(['asgn-a1'],)\n") << stub.log();
    ASSERT_TRUE(waitFor([&] { return bus.pageLoads() > loadsBefore; }, testsupport::kEventWait)) << stub.log();
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner")) << stub.log();
    EXPECT_TRUE(bus.program());
}

// Not running, the program is started by the bus for an action: the study session of a chosen
// length for a class reaches the page, and no window is mapped.
TEST(ProgramOnTheDesktop, TheBusStartsTheProgramForAnActionInTheBackground) {
    ProgramOnStub stub({.stubState = R"({"items": [{"id": "a1", "title": "Lab report", "dueDate": "", "classId": ""}],
        "classes": [{"id": "c1", "name": "Biology", "color": "#10B981"}]})"});
    runOnce(stub);
    ServiceBus bus(stub, "action");
    const fs::path daemonLog = stub.folder.path() / "daemon.log";
    testsupport::ChildProcess daemon(
        testsupport::standInService({"--template", "notification_daemon", "-l", daemonLog.string(), "-p",
                                     R"({"capabilities": "body actions body-markup"})"}),
        stub.folder.path() / "daemon.out", {"DBUS_SESSION_BUS_ADDRESS=" + bus.address});
    ASSERT_TRUE(waitFor(
        [&] {
            return bus.run(
                       "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                       "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications") == "(true,)\n";
        },
        testsupport::kEventWait));
    EXPECT_TRUE(bus.run("gapplication action com.talvorplanner.TalvorPlanner start-study-session-for \"(45, 'c1')\""));
    ASSERT_TRUE(waitFor([&] { return stub.calls("timerSet(45%2C%20%22focus%22)") == 1; }, testsupport::kEventWait))
        << stub.log();
    ASSERT_TRUE(waitFor([&] { return stub.calls("timerToggle()") == 1; }, testsupport::kEventWait)) << stub.log();
    EXPECT_TRUE(waitFor(
        [&] {
            return testsupport::readFile(daemonLog).find("Started 45 minutes of study for Biology.") !=
                   std::string::npos;
        },
        testsupport::kEventWait))
        << testsupport::readFile(daemonLog);
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner")) << stub.log();
    // Out of range, the action changes nothing in the page.
    EXPECT_TRUE(bus.run("gapplication action com.talvorplanner.TalvorPlanner start-study-session-for \"(0, '')\""));
    EXPECT_TRUE(waitFor(
        [&] { return testsupport::readFile(daemonLog).find("Minutes: 0 is outside 1-180.") != std::string::npos; },
        testsupport::kEventWait))
        << testsupport::readFile(daemonLog);
    EXPECT_EQ(stub.calls("timerSet(45%2C%20%22focus%22)"), 1u);
    EXPECT_FALSE(testsupport::findWindow("Talvor Planner")) << stub.log();
    daemon.signal(SIGTERM);
}

}  // namespace
}  // namespace talvor
