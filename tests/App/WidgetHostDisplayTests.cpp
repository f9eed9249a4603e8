#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Platform/Folders.h"
#include "Platform/Linux/GtkDesktopWidget.h"
#include "Shared/SharedFolder.h"
#include "Shared/WidgetData.h"
#include "Shared/WidgetTicks.h"
#include "Widget/DueProvider.h"
#include "Widget/DueTodayWidgetBody.h"
#include "Widget/TimerProvider.h"
#include "Widget/TimerWidgetBody.h"
#include "Widget/WidgetLayout.h"
#include "tests/support/desktop/DarkPortal.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// talvor-widgets on a virtual display: the program on the stub page writes the feed and starts
// the host, which draws the four widgets; a tick button clicked reaches the page once; a
// rewritten feed is drawn again within a second; a feed that is no feed leaves the drawing.
namespace talvor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitles[] = {"Due Today", "Schedule", "Streak", "Study Timer"};

using testsupport::kEventWait;
using testsupport::occurrences;
using testsupport::stillAfter;
using testsupport::waitFor;

void screenshots(const std::string& look) {
    for (const char* title : kTitles) {
        const auto window = testsupport::findWindow(title);
        ASSERT_TRUE(window) << title;
        EXPECT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait)) << title;
        testsupport::settleForScreenshot();
        std::string name = std::string("widget-") + title + "-" + look;
        std::replace(name.begin(), name.end(), ' ', '-');
        EXPECT_TRUE(testsupport::saveScreenshot(*window, name)) << title;
    }
}

// The four widgets, set up before the program starts as `talvor-widgets --add` writes them, placed
// to fit the display at twice the scale too (800 by 500 points): the preferences file.
std::filesystem::path fourWidgets(const Folders& folders) {
    const std::filesystem::path preferences = folders.config.parent_path() / "talvor-widgets" / "widgets.json";
    std::filesystem::create_directories(preferences.parent_path());
    std::ofstream(preferences) << R"({"widgets": [
        {"kind": "DueToday", "family": "medium", "x": 10, "y": 10},
        {"kind": "Schedule", "family": "medium", "x": 384, "y": 10},
        {"kind": "Streak", "family": "small", "x": 384, "y": 190},
        {"kind": "StudyTimer", "family": "medium", "x": 10, "y": 190}]})";
    return preferences;
}

// When the host last drew Due Today, in seconds since 1970, as its debug log says; 0 before.
double lastReloadIn(const std::string& log) {
    const std::string mark = "reloaded DueToday at ";
    const std::size_t at = log.rfind(mark);
    if (at == std::string::npos) return 0.0;
    // The seconds as the host writes them, read with a point whatever locale GTK set here.
    const std::size_t end = log.find('\n', at);
    const std::size_t start = at + mark.size();
    return morvane::decimal::read(log.substr(start, end == std::string::npos ? end : end - start)).value_or(0.0);
}

// When `file` was last written, in seconds since 1970; far in the future while there is none.
double writtenAt(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0
               ? static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9
               : 1e300;
}

// Clicks the middle of the first target of `layout` that runs `intent`, in `window`: that target,
// or none when the layout has none or the click could not be sent.
std::optional<WidgetTarget> clickIntent(unsigned long window, const WidgetLayout& layout, std::string_view intent) {
    const auto target = std::find_if(layout.targets.begin(), layout.targets.end(),
                                     [&](const WidgetTarget& t) { return t.intent && t.intent->name == intent; });
    if (target == layout.targets.end() ||
        !testsupport::runCommand("xdotool mousemove --window " + std::to_string(window) + " " +
                                 std::to_string(static_cast<int>(target->x + target->width / 2)) + " " +
                                 std::to_string(static_cast<int>(target->y + target->height / 2)) + " click 1"))
        return std::nullopt;
    return *target;
}

// A host of its own, dark and at twice the scale, at the places kept in `preferences`; one widget
// dragged under a window manager keeps the place it comes to rest at, and a second host ends.
void darkHostKeepsADraggedPlace(const std::filesystem::path& folder, const std::filesystem::path& preferences) {
    // Dark and at twice the scale, at the places kept: a host of its own.
    const auto hostOutput = folder / "host.log";
    testsupport::ChildProcess host({testsupport::widgetsProgram()}, hostOutput,
                                   {"GTK_THEME=Adwaita:dark", "GDK_SCALE=2"});
    for (const char* title : kTitles)
        ASSERT_TRUE(waitFor([&] { return testsupport::findWindow(title).has_value(); }, kEventWait))
            << title << testsupport::readFile(hostOutput);
    screenshots("dark-2x");
    // Dragged under a window manager: the place it comes to rest is kept.
    testsupport::WindowManager manager(folder);
    ASSERT_TRUE(manager.managing()) << manager.log();
    // Openbox takes the windows already mapped by unmapping and framing each: the widget is found
    // once it is framed (openbox gives it frame extents).
    unsigned long streak = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto found = testsupport::findWindow("Streak");
            if (!found) return false;
            streak = *found;
            return testsupport::runCommand("xprop -id " + std::to_string(streak) + " _NET_FRAME_EXTENTS")
                       .value_or("")
                       .find(" = ") != std::string::npos;
        },
        kEventWait));
    const auto streakX = [&]() -> double {
        const morvane::JSONValue kept = morvane::JSONParser::parse(testsupport::readFile(preferences));
        for (const morvane::JSONValue& widget : *kept["widgets"]->arrayValue())
            if (*widget["kind"]->stringValue() == "Streak") return *widget["x"]->numberValue();
        return 0;
    };
    ASSERT_EQ(streakX(), 384);
    // A drag that a busy window manager passes over is made again, as a hand would.
    const auto drag = [&] {
        testsupport::runCommand("xdotool mousemove --window " + std::to_string(streak) +
                                " 100 300 mousedown 1 sleep 0.2 mousemove_relative 20 20 sleep 0.2 "
                                "mousemove_relative 60 40 sleep 0.2 mouseup 1");
    };
    EXPECT_TRUE(testsupport::askUntil(
        drag, [&] { return streakX() > 384; }, std::chrono::seconds(10)))
        << testsupport::readFile(preferences);

    // A second host finds the first and ends.
    testsupport::ChildProcess second({testsupport::widgetsProgram()}, folder / "second.log");
    EXPECT_EQ(second.wait(testsupport::kEventWait), 0);
    host.signal(SIGTERM);
    host.wait(testsupport::kEventWait);
}

TEST(WidgetHostDisplay, DrawsTheProgramsFeedRunsItsButtonsAndFollowsTheFeed) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const Folders folders = Folders::fromEnvironment();
    const std::filesystem::path preferences = fourWidgets(folders);

    // The display's folders, which the widgets' host started by the program reads too.
    testsupport::ProgramOnStub stub({.query = "sample",
                                     .ownFolders = false,
                                     .environment = {"GTK_THEME=Adwaita", "G_MESSAGES_DEBUG=talvor-widgets"}});
    const testsupport::TemporaryFolder& folder = stub.folder;
    testsupport::ChildProcess list({testsupport::widgetsProgram(), "--list"}, folder.path() / "list.log");
    EXPECT_EQ(list.wait(testsupport::kEventWait), 0);
    EXPECT_EQ(testsupport::readFile(folder.path() / "list.log"),
              "DueToday medium 10 10\nSchedule medium 384 10\nStreak small 384 190\nStudyTimer medium 10 190\n");
    const auto log = [&] { return testsupport::readFile(stub.output()); };
    stub.start();
    const auto feed = WidgetData::file(folders.support);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto written = WidgetData::load(folders.support);
            return written && written->signedIn && !written->today.empty();
        },
        kEventWait))
        << log();
    for (const char* title : kTitles)
        ASSERT_TRUE(waitFor([&] { return testsupport::findWindow(title).has_value(); }, kEventWait)) << title << log();
    // Drawn from the program's feed, not before it.
    const auto lastReload = [&] { return lastReloadIn(log()); };
    const auto written = [&] { return writtenAt(feed); };
    ASSERT_TRUE(waitFor([&] { return lastReload() >= written(); }, kEventWait)) << log();

    // The first tick button of Due Today, where the host lays it out.
    const auto zone = WidgetEnvironment::currentZone();
    const PangoTextMeasure measure;
    const SystemClock clock;
    const WidgetEnvironment environment{folders.support, &clock, zone};
    const auto timeline = DueProvider(environment).timeline({});
    const WidgetView view = dueTodayWidgetView(timeline.entries.front(), WidgetFamily::systemMedium,
                                               familySize(WidgetFamily::systemMedium).height - 2 * kWidgetMargin,
                                               icu::Locale::getDefault(), *zone);
    const WidgetLayout layout = layOut(view, familySize(WidgetFamily::systemMedium), measure, environment.now());
    const auto due = *testsupport::findWindow("Due Today");
    const std::optional<WidgetTarget> tick = clickIntent(due, layout, "TickOffIntent");
    ASSERT_TRUE(tick) << dump(view);
    const std::string id = std::get<std::string>(tick->intent->values.find("id")->second);
    const WidgetTicks ticks(folders.support);
    const auto completions = [&] { return stub.calls("setCompleted(%22" + id + "%22%2C%20true)"); };
    ASSERT_TRUE(waitFor([&] { return completions() >= 1; }, kEventWait)) << log();
    EXPECT_TRUE(std::filesystem::exists(ticks.file(id)) || std::filesystem::exists(ticks.doneFile(id)));
    EXPECT_TRUE(stillAfter(1s, [&] { return completions() == 1; })) << stub.log();
    EXPECT_EQ(occurrences(log(), "talvor-planner: open talvorplanner://ticked\n"), 1u) << log();

    // The Study Timer's Start: the program's timer command, once.
    const auto timerWindow = *testsupport::findWindow("Study Timer");
    const auto timerEntry = TimerProvider(environment).timeline({}).entries.front();
    const WidgetLayout timerLayout = layOut(timerWidgetView(timerEntry, WidgetFamily::systemMedium),
                                            familySize(WidgetFamily::systemMedium), measure, environment.now());
    ASSERT_TRUE(clickIntent(timerWindow, timerLayout, "TimerRunIntent"));
    EXPECT_TRUE(waitFor([&] { return log().find("open talvorplanner://timer/on") != std::string::npos; }, kEventWait))
        << log();
    EXPECT_TRUE(stillAfter(500ms, [&] {
        return occurrences(log(), "talvor-planner: open talvorplanner://timer/on\n") == 1;
    })) << log();
    // Where the preferences put them.
    EXPECT_NE(testsupport::runCommand("xdotool getwindowgeometry " + std::to_string(due))->find("Position: 10,10"),
              std::string::npos);

    // A feed rewritten: drawn again (within a second on an idle machine), from the new feed.
    WidgetData changed = *WidgetData::load(folders.support);
    const auto rewrite = [&](const char* id, const char* title, double in) {
        changed.today.push_back({id, title, "English", "#4f46e5", environment.now() + in, true});
        EXPECT_FALSE(SharedFolder::writeAtomically(feed, changed.json()));
        return waitFor([&] { return lastReload() >= written(); }, kEventWait);
    };
    EXPECT_TRUE(rewrite("later", "Added for the redraw", 3600)) << log();

    // The planner quits: from here on only the test writes the feed (a running timer would
    // have the program write it again over the garbage).
    EXPECT_EQ(stub.quit(), 0) << log();

    // No feed: garbage, then a FIFO, each after a feed. Said once each, the drawing kept, the
    // host still answering: each feed after them is drawn.
    const auto notAFeed = [&] { return occurrences(log(), "is not a feed"); };
    ASSERT_FALSE(SharedFolder::writeAtomically(feed, "{\"updated\": garbage"));
    ASSERT_TRUE(waitFor([&] { return notAFeed() == 1; }, kEventWait)) << log();
    // A feed other than the one drawn: the same one again would have nothing to reload.
    EXPECT_TRUE(rewrite("after", "Added after the garbage", 7200)) << log();
    std::filesystem::remove(feed);
    ASSERT_EQ(::mkfifo(feed.c_str(), 0600), 0);
    ASSERT_TRUE(waitFor([&] { return notAFeed() == 2; }, kEventWait)) << log();
    std::filesystem::remove(feed);
    EXPECT_TRUE(rewrite("last", "Added after the FIFO", 9000)) << log();
    EXPECT_EQ(notAFeed(), 2u) << log();

    // The host is the desktop's child, not the test's: ended by its window's process id.
    const auto pid = testsupport::runCommand("xdotool getwindowpid " + std::to_string(due));
    ASSERT_TRUE(pid && !pid->empty());
    // The widgets stay with the planner gone; its window no longer covers them.
    ASSERT_TRUE(waitFor([] { return !testsupport::findWindow("Talvor Planner"); }, kEventWait));
    screenshots("light");
    ASSERT_EQ(::kill(static_cast<pid_t>(std::stol(*pid)), SIGTERM), 0);
    // Each window goes as the host closes it: one left would be found in place of the next host's.
    for (const char* title : kTitles)
        ASSERT_TRUE(waitFor([&] { return !testsupport::findWindow(title); }, kEventWait)) << title;

    darkHostKeepsADraggedPlace(folder.path(), preferences);
}

// Whether each channel of a pixel is below half, or above it.
bool darkPixel(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xff) < 0x80 && ((pixel >> 8) & 0xff) < 0x80 && (pixel & 0xff) < 0x80;
}
bool lightPixel(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xff) > 0x80 && ((pixel >> 8) & 0xff) > 0x80 && (pixel & 0xff) > 0x80;
}

// GNOME's and KDE's dark style reaches the widgets through the desktop portal (a python3-dbusmock
// stand-in here) as it reaches the program's panels: over a light theme that GTK draws light
// whatever is asked of it (GTK_THEME=Adwaita), the card is dark and its words light on it.
TEST(WidgetHostDisplay, ThePortalsDarkStyleOverALightThemeGivesADarkCardWithLightWords) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    // A preferences folder of its own: one widget, wherever the other tests left theirs.
    const std::filesystem::path config = folder.path() / "config";
    std::filesystem::create_directories(config / "talvor-widgets");
    std::ofstream(config / "talvor-widgets" / "widgets.json")
        << R"({"widgets": [{"kind": "DueToday", "family": "medium", "x": 10, "y": 10}]})";
    const testsupport::DarkPortal portal(folder.path());
    ASSERT_TRUE(portal.ready()) << portal.log();

    const auto hostOutput = folder.path() / "host.log";
    testsupport::ChildProcess host({testsupport::widgetsProgram()}, hostOutput,
                                   {"XDG_CONFIG_HOME=" + config.string(), "GTK_THEME=Adwaita"});
    std::optional<unsigned long> window;
    ASSERT_TRUE(waitFor([&] { return (window = testsupport::findWindow("Due Today")).has_value(); }, kEventWait))
        << testsupport::readFile(hostOutput);
    ASSERT_TRUE(testsupport::waitUntilDrawn(*window, kEventWait));
    // The ground at either side of the card's middle row, and words drawn light: the rows the
    // wait read are the ones judged.
    std::vector<std::uint32_t> middle;
    std::size_t light = 0;
    waitFor(
        [&] {
            const int height = static_cast<int>(familySize(WidgetFamily::systemMedium).height);
            middle = testsupport::pixelRow(*window, height / 2);
            light = 0;
            for (int y = 0; y < height; y += 2)
                for (const std::uint32_t pixel : testsupport::pixelRow(*window, y)) light += lightPixel(pixel);
            return middle.size() > 20 && darkPixel(middle[4]) && darkPixel(middle[middle.size() - 5]) && light > 30;
        },
        kEventWait);
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "widget-Due-Today-portal-dark-over-light"));
    ASSERT_GT(middle.size(), 20u) << testsupport::readFile(hostOutput);
    EXPECT_TRUE(darkPixel(middle[4])) << std::hex << middle[4];
    EXPECT_TRUE(darkPixel(middle[middle.size() - 5])) << std::hex << middle[middle.size() - 5];
    EXPECT_GT(light, 30u);
    host.signal(SIGTERM);
    host.wait(kEventWait);
}

// With no planner running, a command that meets a damaged widget list (an add, or a remove that
// fails and then an add) keeps the widgets that stand on the desktop, at their places, and adds
// its own; the damaged list is kept aside each time.
TEST(WidgetHostDisplay, ACommandThatMeetsADamagedListKeepsTheWidgetsThatStand) {
    testsupport::TemporaryFolder folder;
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (folder.path() / "config").string(),
                                               "XDG_DATA_HOME=" + (folder.path() / "data").string()};
    const std::filesystem::path list = folder.path() / "config" / "talvor-widgets" / "widgets.json";
    std::filesystem::create_directories(list.parent_path());
    std::ofstream(list) << R"({"widgets": [{"kind": "DueToday", "family": "medium", "x": 10, "y": 10},
        {"kind": "Schedule", "family": "medium", "x": 384, "y": 10}]})";
    const auto hostOutput = folder.path() / "host.log";
    testsupport::ChildProcess host({testsupport::widgetsProgram()}, hostOutput, environment);
    ASSERT_TRUE(
        waitFor([] { return testsupport::findWindow("Due Today") && testsupport::findWindow("Schedule"); }, kEventWait))
        << testsupport::readFile(hostOutput);
    // Each command's output in a file of its own, the last one's in `said`.
    int runs = 0;
    std::string said;
    const auto run = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command{testsupport::widgetsProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const std::filesystem::path output = folder.path() / ("command-" + std::to_string(++runs) + ".log");
        testsupport::ChildProcess process(command, output, environment);
        const std::optional<int> status = process.wait(kEventWait);
        said = testsupport::readFile(output);
        return status;
    };

    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        std::vector<int> statuses;
        const char* added;
        const char* addedTitle;
        const char* keptAs;
    };
    const Case cases[] = {
        {"an add", {{"--add", "streak"}}, {0}, "Streak small", "Streak", ".damaged"},
        {"a failed remove, then an add",
         {{"--remove", "study timer"}, {"--add", "study timer"}},
         {1, 0},
         "StudyTimer small",
         "Study Timer",
         ".damaged-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damaged in one step, as a crash of another writer would leave it.
        const std::filesystem::path damaged = folder.path() / "damaged.json";
        std::ofstream(damaged) << R"({"widgets": [{"kind": "Schedule", "fam)";
        std::filesystem::rename(damaged, list);
        for (std::size_t i = 0; i < c.commands.size(); ++i) EXPECT_EQ(run(c.commands[i]), c.statuses[i]) << said;
        EXPECT_TRUE(std::filesystem::exists(list.string() + c.keptAs));
        ASSERT_TRUE(waitFor([&] { return testsupport::findWindow(c.addedTitle).has_value(); }, kEventWait))
            << testsupport::readFile(hostOutput);
        EXPECT_TRUE(testsupport::findWindow("Due Today") && testsupport::findWindow("Schedule"))
            << testsupport::readFile(hostOutput);
        ASSERT_EQ(run({"--list"}), 0);
        EXPECT_NE(said.find("DueToday medium 10 10\n"), std::string::npos) << said;
        EXPECT_NE(said.find("Schedule medium 384 10\n"), std::string::npos) << said;
        EXPECT_NE(said.find(c.added), std::string::npos) << said;
    }
    host.signal(SIGTERM);
    host.wait(kEventWait);
}

}  // namespace
}  // namespace talvor
