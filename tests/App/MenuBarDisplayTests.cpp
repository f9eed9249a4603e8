#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/desktop/Accessibles.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StatusNotifierHost.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The menu-bar extra of the real program on the test's display and private bus, with a
// python3-dbusmock stand-in for the desktop's status-notifier watcher: the item registers, its
// label counts down, its menu's item opens the panel, and Return there presses the timer's
// main button.
namespace talvor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kProgramName = "com.talvorplanner.TalvorPlanner";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/talvor_planner";

using testsupport::gdbusCall;
using testsupport::gdbusText;
using testsupport::kEventWait;
using testsupport::waitFor;

// The item's label as the watcher's host reads it, e.g. "24:59".
std::string itemLabel() {
    const std::string answer = gdbusCall(kProgramName, kItemPath, "org.freedesktop.DBus.Properties.Get",
                                         gdbusText("org.kde.StatusNotifierItem") + " " + gdbusText("XAyatanaLabel"));
    const auto open = answer.find("<'"), close = answer.find("'>");
    return open == std::string::npos || close == std::string::npos ? "" : answer.substr(open + 2, close - open - 2);
}

// The visible windows of a process, as xdotool lists them: a menu it pops up among them.
std::size_t windowsOf(pid_t pid) {
    const std::string found =
        testsupport::runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null")
            .value_or("");
    return std::count(found.begin(), found.end(), '\n');
}

// The program started on `stub`, and its panel opened from its item's menu as a host clicks it:
// the panel's X window, drawn and past its fade; none when a step did not come.
std::optional<unsigned long> openPanel(testsupport::ProgramOnStub& stub,
                                       const testsupport::StatusNotifierWatcher& watcher) {
    stub.start();
    // The item registers with the watcher, by its path; once the page's snapshot is in, the
    // label is the due count of the stub ("2").
    if (!waitFor([&] { return watcher.registered(kItemPath); }, kEventWait) ||
        !waitFor([&] { return itemLabel() == "2"; }, kEventWait) ||
        !testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Open Panel"))
        return std::nullopt;
    std::optional<unsigned long> panel;
    if (!waitFor([&] { return (panel = testsupport::findWindow("Talvor Planner Panel")).has_value(); }, kEventWait) ||
        !testsupport::waitUntilDrawn(*panel, kEventWait))
        return std::nullopt;
    // Past the fade, on a machine the sanitizers slow down.
    testsupport::settleForScreenshot(1500ms);
    return panel;
}

TEST(MenuBarDisplay, TheItemRegistersCountsDownAndItsMenuOpensThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    // The watcher: answers RegisterStatusNotifierItem and logs it.
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();

    testsupport::ProgramOnStub stub;
    const auto log = [&] { return stub.log(); };
    const std::optional<unsigned long> panel = openPanel(stub, watcher);
    ASSERT_TRUE(panel) << log() << watcher.log();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel"));
    // At the top right of the screen, 300 wide.
    const auto geometry = testsupport::runCommand("xdotool getwindowgeometry " + std::to_string(*panel));
    ASSERT_TRUE(geometry);
    EXPECT_NE(geometry->find("Geometry: 300x"), std::string::npos) << *geometry;
    const auto panelHeight = [&] {
        const std::string shell =
            testsupport::runCommand("xdotool getwindowgeometry --shell " + std::to_string(*panel)).value_or("");
        const auto at = shell.find("HEIGHT=");
        return at == std::string::npos ? 0 : std::stoi(shell.substr(at + 7));
    };
    const int readyHeight = panelHeight();

    // Return there is the main button: one toggle, and the label counts down each second. The
    // run starts after the key, at 25 minutes.
    const auto pressed = std::chrono::steady_clock::now();
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*panel) + " key Return");
    ASSERT_TRUE(waitFor([&] { return stub.calls("timerToggle()") == 1; }, kEventWait)) << log();
    ASSERT_TRUE(waitFor([&] { return itemLabel().starts_with("24:"); }, kEventWait)) << itemLabel();
    // Without the length row the panel is shorter, its window too: no old footer stays below.
    EXPECT_TRUE(waitFor([&] { return panelHeight() < readyHeight; }, kEventWait)) << readyHeight;
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-running"));
    // Read until three seconds were seen, each less than the one before. Each read is a process
    // of its own, so under load a read may pass over a second or more; but no label ever runs
    // ahead of the clock: the seconds left are never fewer than 25 minutes less the time since
    // the key, less the second a label rounds away.
    struct Seen {
        int left;
        double since;  // seconds from the key to the read's end
    };
    std::vector<Seen> seen;
    waitFor(
        [&] {
            const std::string label = itemLabel();
            const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
            if (label.size() == 5 && label.starts_with("24:")) {
                const int left = 24 * 60 + std::stoi(label.substr(3));
                if (seen.empty() || seen.back().left != left) seen.push_back({left, since});
            }
            return seen.size() >= 3;
        },
        kEventWait, 100ms);
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (k > 0) {
            EXPECT_LT(seen[k].left, seen[k - 1].left) << k;
        }
        EXPECT_GE(seen[k].left, 25 * 60 - seen[k].since - 1) << k;
    }
    EXPECT_EQ(stub.calls("timerToggle()"), 1u);

    // The footer's Options menu (the gear at the panel's bottom right): its third item,
    // "Desktop Settings…", has the page open its desktop settings.
    const int height = panelHeight();
    ASSERT_GT(height, 0);
    const std::size_t shown = windowsOf(stub.program->pid());
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(*panel) + " 274 " +
                            std::to_string(height - 16) + " click 1");
    ASSERT_TRUE(waitFor([&] { return windowsOf(stub.program->pid()) > shown; }, kEventWait)) << log();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*panel, "menubar-panel-options"));
    testsupport::runCommand("xdotool key Down Down Down Return");
    EXPECT_TRUE(waitFor([&] { return stub.calls("__plannerOpenMacSettings()") == 1; }, kEventWait)) << log();

    EXPECT_EQ(stub.quit(), 0) << log();
}

// Escape closes the panel, as it closes a menu, where no timer button takes it.
TEST(MenuBarDisplay, EscapeClosesThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();
    testsupport::ProgramOnStub stub;
    const std::optional<unsigned long> panel = openPanel(stub, watcher);
    ASSERT_TRUE(panel) << stub.log() << watcher.log();
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(*panel) + " key Escape");
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Talvor Planner Panel"); }, kEventWait)) << stub.log();
    // The key did nothing else: the timer is as it was.
    EXPECT_EQ(stub.calls("timerToggle()") + stub.calls("timerStopAlarm()"), 0u) << stub.log();
    EXPECT_EQ(stub.quit(), 0) << stub.log();
}

using Image = std::vector<std::vector<std::uint32_t>>;

// Rows [top, bottom) of an image, each cut to the list's width without its scroll bar.
Image band(const Image& image, int top, int bottom) {
    Image rows;
    for (int y = std::max(top, 0); y < std::min<int>(bottom, image.size()); ++y)
        rows.emplace_back(image[y].begin(), image[y].begin() + std::min<std::size_t>(260, image[y].size()));
    return rows;
}

// What the window shows once it holds still: two readings a moment apart alike.
Image atRest(unsigned long window) {
    Image last = testsupport::pixelRows(window);
    waitFor(
        [&] {
            Image now = testsupport::pixelRows(window);
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        kEventWait, 300ms);
    return last;
}

// The middle of each row's tick, top to bottom: each run of grey or indigo in the ticks' column.
std::vector<int> tickCentres(const Image& image, int top, int bottom, int least = 10) {
    std::vector<int> centres;
    int runStart = -1;
    for (int y = top; y <= bottom; ++y) {
        bool drawn = false;
        for (int x = 10; y < bottom && x <= 26; ++x) {
            const std::uint32_t pixel = image[y][x];
            drawn = drawn || ((pixel >> 16) < 0xd8 && ((pixel >> 8) & 0xff) < 0xd8);
        }
        if (drawn && runStart < 0) runStart = y;
        if (!drawn && runStart >= 0) {
            if (y - runStart >= least) centres.push_back((runStart + y) / 2);
            runStart = -1;
        }
    }
    return centres;
}

// Whether a tick near `y` wears the panel's indigo: the row shows as done.
bool tickedAt(const Image& image, int y) {
    for (int row = y - 10; row <= y + 10 && row < int(image.size()); ++row)
        for (int x = 8; x <= 30; ++x) {
            const std::uint32_t pixel = image[row][x];
            const int red = int(pixel >> 16), green = int((pixel >> 8) & 0xff), blue = int(pixel & 0xff);
            if (blue > red + 60 && blue > green + 60) return true;
        }
    return false;
}

// What ticking the row whose tick is at `y` came to: whether it was seen done before its row
// hid, whether the list went elsewhere meanwhile, and whether the row hid (the row below moved
// into its place). The program shows the filled tick in a frame before it hides the row, however
// late that frame comes.
struct TickSeen {
    bool ticked = false;
    bool elsewhere = false;
    bool hid = false;
};

TickSeen tickAndWatch(unsigned long window, const Image& scrolled, int listTop, int y, int pitch) {
    const std::string panel = std::to_string(window);
    const int slot = y - pitch / 2;
    testsupport::runCommand("xdotool mousemove --window " + panel + " 18 " + std::to_string(y) + " click 1");
    testsupport::runCommand("xdotool mousemove --window " + panel + " 150 4");
    TickSeen seen;
    waitFor(
        [&] {
            const Image now = testsupport::pixelRows(window);
            seen.hid = band(now, slot, slot + pitch) == band(scrolled, slot + pitch, slot + 2 * pitch);
            if (!seen.ticked && !seen.hid && tickedAt(now, y)) {
                seen.ticked = true;
                testsupport::saveScreenshot(window, "menubar-panel-up-next-ticked");
            }
            seen.elsewhere = band(now, listTop, slot) != band(scrolled, listTop, slot);
            return seen.hid || seen.elsewhere;
        },
        kEventWait, 5ms);
    return seen;
}

// Scrolled down a long Up Next, a tick, the row's hiding, a new snapshot and the end of Undo
// each draw the list again: it stays where the student scrolled it, and the ticked row shows as
// done where it was.
TEST(MenuBarDisplay, UpNextKeepsItsPlaceThroughATickAndWhatFollows) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();
    std::string next;
    for (int i = 1; i <= 40; ++i)
        next += std::string(i > 1 ? "," : "") + R"({"id": "a)" + std::to_string(i) + R"(", "title": "Reading )" +
                std::to_string(i) + R"(", "dueDate": "2099-03-06T23:59:00", "classId": "c1"})";
    testsupport::ProgramOnStub stub({.stubState = R"({"next": [)" + next + "]}", .commands = true});
    const auto log = [&] { return stub.log(); };
    const std::optional<unsigned long> found = openPanel(stub, watcher);
    ASSERT_TRUE(found) << log() << watcher.log();
    const std::string panel = std::to_string(*found);
    const auto away = [&] { testsupport::runCommand("xdotool mousemove --window " + panel + " 150 4"); };

    // The wheel over the list's lower part scrolls it: the rows that changed are the list.
    away();
    const Image top = atRest(*found);
    ASSERT_GT(top.size(), 300u);
    testsupport::runCommand("xdotool mousemove --window " + panel + " 150 " + std::to_string(top.size() - 100) +
                            " click --repeat 12 --delay 30 5");
    away();
    ASSERT_TRUE(waitFor([&] { return testsupport::pixelRows(*found) != top; }, kEventWait));
    const Image scrolled = atRest(*found);
    ASSERT_EQ(scrolled.size(), top.size());
    int listTop = -1, listBottom = -1;
    for (int y = 0; y < int(top.size()); ++y)
        if (band(top, y, y + 1) != band(scrolled, y, y + 1)) (listTop < 0 ? listTop : listBottom) = y;
    ASSERT_GT(listTop, 0);
    ASSERT_GT(listBottom, listTop + 200);
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-before-tick"));
    const std::vector<int> ticks = tickCentres(scrolled, listTop, listBottom);
    ASSERT_GE(ticks.size(), 5u);
    const std::size_t picked = ticks.size() / 3;
    const int y = ticks[picked], pitch = ticks[picked + 1] - ticks[picked];
    const int slot = y - pitch / 2;

    // The tick: the row shows as done where it was, until it hides (0.35 s later on an idle
    // machine), and the rows below move up by one.
    const TickSeen seen = tickAndWatch(*found, scrolled, listTop, y, pitch);
    EXPECT_TRUE(seen.ticked);
    EXPECT_FALSE(seen.elsewhere);
    ASSERT_TRUE(seen.hid);
    EXPECT_TRUE(waitFor([&] { return stub.callsLike("GET /log?setCompleted(") == 1; }, kEventWait)) << log();

    // Hidden: the rows above stay put, and those below moved up.
    const Image hidden = atRest(*found);
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-row-hidden"));
    EXPECT_EQ(band(hidden, listTop, slot), band(scrolled, listTop, slot));
    EXPECT_EQ(band(hidden, slot, listBottom - pitch), band(scrolled, slot + pitch, listBottom));

    // A new snapshot, its count above the list: the list as it was.
    ASSERT_TRUE(stub.command(R"("update": {"dueToday": 3})")) << log();
    ASSERT_TRUE(waitFor([&] { return band(testsupport::pixelRows(*found), 0, listTop) != band(hidden, 0, listTop); },
                        kEventWait))
        << log();
    EXPECT_EQ(band(atRest(*found), listTop, listBottom), band(hidden, listTop, listBottom));

    // Undo's end takes its bar away, the panel as high as before the tick: the list still there.
    ASSERT_TRUE(waitFor([&] { return testsupport::pixelRows(*found).size() == top.size(); }, kEventWait)) << log();
    EXPECT_EQ(band(atRest(*found), listTop, listBottom), band(hidden, listTop, listBottom));
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-after-undo"));
    EXPECT_EQ(stub.quit(), 0) << log();
}

// The ticks of the rows not shown as done, below the timer's main button (in the indigo, as a
// done tick is) and above the footer; taller than the list's title beside them.
std::vector<int> openTicks(const Image& image) {
    std::vector<int> open;
    for (const int y : tickCentres(image, image.size() / 2, image.size() - 30, 14))
        if (!tickedAt(image, y)) open.push_back(y);
    return open;
}

// The rows' pitch and the panel's ground, from a drawing of the list with no row under the
// pointer: whether the row around a tick wears the hover's ground, a little darker than the
// panel's, in the middle column where no text is drawn.
struct RowLook {
    int pitch;
    std::uint32_t ground;

    bool tinted(const Image& image, int tick) const {
        for (int y = tick - pitch / 2 + 3; y < tick + pitch / 2 - 3; ++y) {
            const int blue = int(image[y][140] & 0xff), groundBlue = int(ground & 0xff);
            if (blue < groundBlue && blue + 0x20 > groundBlue) return true;
        }
        return false;
    }
    // The due text's place at the row's right end.
    Image dueColumn(const Image& image, int tick) const {
        Image cut;
        for (int y = tick - pitch / 2 + 3; y < tick + pitch / 2 - 3; ++y)
            cut.emplace_back(image[y].begin() + 200, image[y].begin() + 280);
        return cut;
    }
};

using Accessibles = std::vector<testsupport::Accessible>;

bool hasAccessible(const Accessibles& read, const std::string& role, const std::string& name,
                   const std::string& description = "") {
    return std::any_of(read.begin(), read.end(), [&](const testsupport::Accessible& node) {
        return node.role == role && node.name == name && (description.empty() || node.description == description);
    });
}

// A window as a screen reader reads it, once it holds a push button named `button`.
Accessibles windowWith(pid_t program, const std::string& window, const std::string& button) {
    std::optional<Accessibles> read;
    waitFor(
        [&] {
            read = testsupport::accessiblesOf(program, window);
            return read && hasAccessible(*read, "push button", button);
        },
        kEventWait);
    return read.value_or(Accessibles{});
}

Accessibles panelWith(pid_t program, const std::string& button) {
    return windowWith(program, "Talvor Planner Panel", button);
}

// The names of the buttons of every kind a window shows, in order.
std::vector<std::string> buttonNames(const Accessibles& read) {
    std::vector<std::string> names;
    for (const testsupport::Accessible& node : read)
        if (node.showing && node.role.ends_with("button")) names.push_back(node.name);
    return names;
}

// A name made of words, not an icon's glyph ("\u258E") or nothing.
bool inWords(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// What the window shows once `done` holds of it (or the wait ran out).
template <class Done>
Image drawnOnce(unsigned long window, Done done) {
    Image image;
    waitFor(
        [&] {
            image = atRest(window);
            return done(image);
        },
        kEventWait);
    return image;
}

// The rows as a screen reader reads them, and as the pointer finds them: the list's title beside
// its count, each tick named for its item, each row's tooltip, the due text giving way to an arrow
// under the pointer, the Undo bar's symbol before its text, and the hover on the row the pointer
// is over after an update moved the rows, on no other. Then every button's name, there, on the
// floating timer and in quick add.
TEST(MenuBarDisplay, UpNextShowsItsTitleNamesTooltipsAndHover) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();
    const std::string first =
        R"({"id": "a1", "title": "Lab report", "dueDate": "2099-03-06T23:59:00", "classId": "c1"})";
    const std::string rest = R"({"id": "a2", "title": "Essay draft", "dueDate": "2099-03-07T23:59:00", "classId": "c1"},
        {"id": "a3", "title": "Problem set", "dueDate": "2099-03-08T23:59:00", "classId": ""})";
    // The same assignments in the planner, for quick add's picker.
    testsupport::ProgramOnStub stub(
        {.stubState = R"({"next": [)" + first + "," + rest + R"(], "items": [)" + first + "," + rest + "]}",
         .commands = true,
         .environment = {"NO_AT_BRIDGE="}});
    const auto log = [&] { return stub.log(); };
    const std::optional<unsigned long> found = openPanel(stub, watcher);
    ASSERT_TRUE(found) << log() << watcher.log();
    const std::string panel = std::to_string(*found);
    const auto pointAt = [&](int x, int y) {
        testsupport::runCommand("xdotool mousemove --window " + panel + " " + std::to_string(x) + " " +
                                std::to_string(y));
    };
    pointAt(150, 4);
    const Image still = atRest(*found);
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next"));

    Accessibles read = panelWith(stub.program->pid(), "Mark Problem set done");
    for (const char* title : {"Lab report", "Essay draft", "Problem set"})
        EXPECT_TRUE(hasAccessible(read, "push button", std::string("Mark ") + title + " done", "Mark done")) << title;
    EXPECT_EQ(std::count_if(read.begin(), read.end(),
                            [](const testsupport::Accessible& node) {
                                return node.role == "push button" && node.description == "Open in Planner";
                            }),
              3);
    EXPECT_TRUE(hasAccessible(read, "label", "Up Next"));
    EXPECT_TRUE(hasAccessible(read, "label", "2 due today"));
    const std::vector<int> ticks = openTicks(still);
    ASSERT_EQ(ticks.size(), 3u) << log();
    const RowLook look{ticks[1] - ticks[0], still[ticks[0]][140]};
    EXPECT_FALSE(look.tinted(still, ticks[0]));

    // Over the second row: its ground tints and its due text gives way to the arrow.
    pointAt(150, ticks[1]);
    const Image hovered = drawnOnce(*found, [&](const Image& image) { return look.tinted(image, ticks[1]); });
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-hover"));
    ASSERT_TRUE(look.tinted(hovered, ticks[1]));
    EXPECT_FALSE(look.tinted(hovered, ticks[0]));
    EXPECT_FALSE(look.tinted(hovered, ticks[2]));
    EXPECT_NE(look.dueColumn(hovered, ticks[1]), look.dueColumn(still, ticks[1]));

    // An update drops the first row under the still pointer: the row that moved into its place is
    // the hovered one, and the one that moved away wears no tint.
    ASSERT_TRUE(stub.command(R"("update": {"next": [)" + rest + "]}")) << log();
    const Image moved = drawnOnce(*found, [](const Image& image) { return openTicks(image).size() == 2; });
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-after-update"));
    const std::vector<int> left = openTicks(moved);
    ASSERT_EQ(left.size(), 2u) << log();
    EXPECT_FALSE(look.tinted(moved, left[0]));
    EXPECT_TRUE(look.tinted(moved, left[1]));

    // A tick: the Undo bar shows, its symbol before its text.
    pointAt(18, left[0]);
    testsupport::runCommand("xdotool click 1");
    pointAt(150, 4);
    read = panelWith(stub.program->pid(), "Undo");
    drawnOnce(*found, [](const Image& image) { return openTicks(image).size() == 1; });
    EXPECT_TRUE(testsupport::saveScreenshot(*found, "menubar-panel-up-next-undo"));
    const auto undoText = std::find_if(read.begin(), read.end(), [](const testsupport::Accessible& node) {
        return node.role == "label" && node.name == "\u201cEssay draft\u201d done";
    });
    ASSERT_NE(undoText, read.end());
    ASSERT_NE(undoText, read.begin());
    EXPECT_EQ((undoText - 1)->role, "icon");

    // Every button of the panel, of the floating timer (from the footer, as a screen reader's
    // user opens it) and of quick add's picker (a file handed to the program) has a name in
    // words: the footer's icons their tooltips, each row's open button its title.
    const std::vector<std::string> inPanel{
        "Class: No class", "25m",  "Start",        "Mark Problem set done",
        "Problem set",     "Undo", "Open Planner", "Show or hide the floating timer (Ctrl+Alt+T)",
        "Options"};
    // Once the ticked row has faded out of the list.
    waitFor([&] { return buttonNames(read = panelWith(stub.program->pid(), "Undo")) == inPanel; }, kEventWait);
    EXPECT_EQ(buttonNames(read), inPanel);
    ASSERT_TRUE(testsupport::pressAccessible(stub.program->pid(), "Talvor Planner Panel", "push button",
                                             "Show or hide the floating timer (Ctrl+Alt+T)"));
    const std::vector<std::string> onCard{"Open the timer in Planner", "No class", "Start", "More"};
    Accessibles card;
    waitFor([&] { return buttonNames(card = windowWith(stub.program->pid(), "Floating Timer", "More")) == onCard; },
            kEventWait);
    EXPECT_EQ(buttonNames(card), onCard);
    { std::ofstream(folder.path() / "notes.pdf") << "%PDF-1.4\n%%EOF\n"; }
    EXPECT_EQ(stub.launchWith((folder.path() / "notes.pdf").string()), 0);
    const std::vector<std::string> inPicker{"Lab report", "Essay draft", "Problem set"};
    Accessibles quickAdd;
    waitFor(
        [&] { return buttonNames(quickAdd = windowWith(stub.program->pid(), "Quick Add", "Problem set")) == inPicker; },
        kEventWait);
    EXPECT_EQ(buttonNames(quickAdd), inPicker);
    for (const Accessibles& window : {read, card, quickAdd})
        for (const std::string& name : buttonNames(window)) EXPECT_TRUE(inWords(name)) << name;
    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
