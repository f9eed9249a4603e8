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
#include <vector>

#include "App/Features/FloatingTimer/StudyMusic.h"
#include "Platform/Linux/GtkFloatingPanel.h"
#include "Platform/Linux/MprisPlayers.h"
#include "tests/support/desktop/DbusmenuLayout.h"
#include "tests/support/desktop/FakeMprisPlayer.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/LabelTexts.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/WebFixtureServer.h"

// The floating timer of the real program: on the stub planner page, which the test drives
// through a command file the page reads, it shows at a start with the song a player on the bus
// plays, takes clicks and goes at ready; the status item's menu starts a preset; the page's
// music reaches that player.
namespace talvor {
namespace {

using namespace std::chrono_literals;

using testsupport::kEventWait;
using testsupport::stillAfter;
using testsupport::waitFor;

// The card shown at each start, the song in its row. The away pause off: the display may have
// had no input for longer than its five minutes while earlier tests ran on a busy machine, and
// would pause the run the test starts.
constexpr const char* kCardShown =
    R"({"floatingTimerAutoShow": true, "floatingMusic": "row", "welcomeSeen": true, "idleMinutes": 0})";

// The page's timer running for 25 minutes, with Spotify chosen for it.
bool startARunWithSpotify(testsupport::ProgramOnStub& stub) {
    const auto endAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch() + 25min)
                           .count();
    return stub.command(R"("update": {"timer": {"state": "running", "running": true, "music": "spotify", "endAt": )" +
                        std::to_string(endAt) + "}}");
}

TEST(FloatingTimerDisplay, ShowsAtAStartTakesAClickAndGoesAtReady) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub({.commands = true, .defaults = kCardShown});
    const auto times = [&](const std::string& call) { return stub.calls(call); };
    const auto logged = [&](const std::string& call) { return stub.called(call); };
    const auto log = [&] { return stub.log(); };
    testsupport::FakeMprisPlayer spotify(stub.folder.path(), "spotify");
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << log();
    EXPECT_FALSE(testsupport::findWindow("Floating Timer"));

    // Ready to running, Spotify chosen for the timer: the card maps 20 points in from the right
    // of the work area (the whole 1600 × 1000 screen without a window manager) and 20 below the
    // title band's 28, clear of a main window's own buttons at the top, 160 points high once the
    // player's song shows in its row.
    ASSERT_TRUE(startARunWithSpotify(stub)) << log();
    std::optional<unsigned long> card;
    ASSERT_TRUE(waitFor([&] { return (card = testsupport::findWindow("Floating Timer")).has_value(); }, kEventWait))
        << log();
    const std::string geometry = "Window " + std::to_string(*card) + "\n  Position: 1220,48 (screen: 0)\n  Geometry: ";
    EXPECT_TRUE(waitFor(
        [&] {
            return testsupport::runCommand("xdotool getwindowgeometry " + std::to_string(*card)) ==
                   geometry + "360x160\n";
        },
        kEventWait))
        << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*card, kEventWait));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*card, "floating-timer"));

    // The row's last button skips the song, once.
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(*card) + " 335 136 click 1");
    EXPECT_TRUE(waitFor([&] { return testsupport::fileLines(spotify.log).size() >= 1; }, kEventWait)) << log();
    std::vector<std::string> taken;
    EXPECT_TRUE(stillAfter(500ms, [&] {
        for (std::string& call : spotify.calls()) taken.push_back(std::move(call));
        return taken == std::vector<std::string>{"Next"};
    })) << testing::PrintToString(taken);

    // Its main button, right of the time: the timer pauses.
    testsupport::runCommand("xdotool mousemove --window " + std::to_string(*card) + " 286 73 click 1");
    EXPECT_TRUE(waitFor([&] { return logged("timerToggle()"); }, kEventWait)) << log();

    // Back to ready: the card goes.
    ASSERT_TRUE(stub.command(R"("update": {"timer": {"state": "ready", "running": false}})")) << log();
    EXPECT_TRUE(waitFor([&] { return !testsupport::findWindow("Floating Timer"); }, kEventWait)) << log();

    // The status item's menu as the top bar's host reads it: a preset length starts a run.
    ASSERT_TRUE(stub.command(R"("update": {"presets": [{"mins": 50, "label": "Long"}]})")) << log();
    GDBusConnection* host = testsupport::separateSessionConnection();
    std::string owner;
    if (GVariant* reply =
            testsupport::callWaiting(host, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetNameOwner", g_variant_new("(s)", "com.talvorplanner.TalvorPlanner"))) {
        const gchar* name = nullptr;
        g_variant_get(reply, "(&s)", &name);
        owner = name;
        g_variant_unref(reply);
    }
    std::vector<int> ids;
    std::vector<std::string> entries;
    EXPECT_TRUE(waitFor(
        [&] {
            GVariant* layout = testsupport::getLayout(host, owner, "/org/ayatana/NotificationItem/talvor_planner/Menu");
            if (!layout) return false;
            entries = testsupport::menuEntries(layout, ids);
            g_variant_unref(layout);
            return entries.size() > 2 && entries[2] == "50 min";
        },
        kEventWait))
        << log();
    EXPECT_EQ(entries, (std::vector<std::string>{"Start \u00B7 25 min (disabled)", "Start", "50 min", "-", "Widgets",
                                                 "-", "Open Panel"}));
    const auto toggles = times("timerToggle()");
    if (ids.size() > 2) {
        GVariant* reply = testsupport::callWaiting(
            host, owner.c_str(), "/org/ayatana/NotificationItem/talvor_planner/Menu", "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", ids[2], "clicked", g_variant_new_int32(0), 0u));
        if (reply) g_variant_unref(reply);
    }
    g_object_unref(host);
    EXPECT_TRUE(waitFor([&] { return logged("timerSet(50%2C%20%22focus%22)"); }, kEventWait)) << log();
    EXPECT_TRUE(waitFor([&] { return times("timerToggle()") == toggles + 1; }, kEventWait)) << log();
    EXPECT_EQ(times("timerSet(50%2C%20%22focus%22)"), 1);

    // The page asks for music: the player plays.
    ASSERT_TRUE(stub.command(R"("music": {"app": "spotify", "action": "play"})")) << log();
    EXPECT_TRUE(waitFor([&] { return logged("musicReply(%22ok%22)"); }, kEventWait)) << log();
    EXPECT_EQ(spotify.calls(), std::vector<std::string>{"Play"});

    // "music" is the student's player, not a browser that plays a page's sound, though the
    // browser comes first on the bus.
    {
        testsupport::FakeMprisPlayer browser(stub.folder.path(), "chromium.instance7");
        testsupport::FakeMprisPlayer player(stub.folder.path(), "vlc");
        ASSERT_TRUE(stub.command(R"("music": {"app": "music", "action": "pause"})")) << log();
        EXPECT_TRUE(waitFor([&] { return times("musicReply(%22ok%22)") == 2; }, kEventWait)) << log();
        EXPECT_EQ(player.calls(), std::vector<std::string>{"Pause"});
        EXPECT_EQ(browser.calls(), std::vector<std::string>{});
    }

    EXPECT_EQ(stub.quit(), 0) << log();
}

// The longest turn of the program's loop the responsiveness test lets pass, of the loop's own
// time (a wait for a processor not counted): a sanitized build's longest turn there has been
// 111 ms on a machine loaded twice over, and its start's longest 2.9 s on one loaded five times
// over; a card laying out a title of 10 MiB held it for 51 s.
constexpr int kLongestTurnMs = 10000;

// A player whose title is 10 MiB long, a new one at each read, and whose artist is 1 MiB: the
// card keeps its 360 × 160 and the program's loop keeps answering while the card takes four
// more titles, every turn of it well within seconds of its own.
TEST(FloatingTimerDisplay, APlayersTenMegabyteTitleLeavesTheLoopAnswering) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub({.commands = true,
                                     .defaults = kCardShown,
                                     .environment = {"TALVOR_LOOP_TURN_LOG_MS=" + std::to_string(kLongestTurnMs)}});
    const auto log = [&] { return stub.log(); };
    testsupport::FakeMprisPlayer spotify(stub.folder.path(), "spotify", {"--huge", "--long", "10"});
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << log();
    ASSERT_TRUE(startARunWithSpotify(stub)) << log();
    std::optional<unsigned long> card;
    ASSERT_TRUE(waitFor([&] { return (card = testsupport::findWindow("Floating Timer")).has_value(); }, kEventWait))
        << log();
    // 160 high once the song shows in its row.
    const auto geometry = [&] {
        return testsupport::runCommand("xdotool getwindowgeometry " + std::to_string(*card)).value_or("");
    };
    std::string shown;
    ASSERT_TRUE(waitFor([&] { return (shown = geometry()).ends_with("Geometry: 360x160\n"); }, kEventWait))
        << shown << log();
    ASSERT_TRUE(testsupport::waitUntilDrawn(*card, kEventWait));

    // From the card's next read of the player, four more titles: the card asks for the next one
    // only once the last shows, so each read is a turn of the poll through the loop. The card's
    // and the page's first layouts, before, are the start's and are not counted.
    const std::size_t drawn = spotify.reads();
    ASSERT_TRUE(waitFor([&] { return spotify.reads() > drawn; }, kEventWait)) << log();
    const std::string before = testsupport::readFile(stub.output());
    ASSERT_NE(before.find("logging each turn of the main loop of " + std::to_string(kLongestTurnMs) + " ms or more"),
              std::string::npos)
        << before;
    const std::size_t read = spotify.reads();
    EXPECT_TRUE(waitFor([&] { return spotify.reads() >= read + 4; }, kEventWait)) << log();
    EXPECT_TRUE(geometry().ends_with("Geometry: 360x160\n")) << geometry();
    const std::string during = testsupport::readFile(stub.output()).substr(before.size());
    EXPECT_EQ(during.find("a turn of the main loop took"), std::string::npos) << during;
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*card, "floating-timer-long-title"));

    EXPECT_EQ(stub.quit(), 0) << log();
}

// The row shows the player's artwork from a file, 30 points square with rounded corners, left
// of the song's name.
TEST(FloatingTimerDisplay, TheMusicRowShowsThePlayersArtwork) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::ProgramOnStub stub(
        {.commands = true,
         .defaults = R"({"floatingTimerAutoShow": true, "floatingMusic": "row", "welcomeSeen": true})"});
    const auto log = [&] { return stub.log(); };
    // A cover of one colour, twice as wide as high: the row shows its middle.
    constexpr std::uint32_t kCover = 0xe0457b;
    const auto cover = stub.folder.path() / "cover art.png";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 240, 120);
    gdk_pixbuf_fill(pixbuf, kCover << 8 | 0xff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, cover.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    gchar* address = g_filename_to_uri(cover.c_str(), nullptr, nullptr);
    testsupport::FakeMprisPlayer spotify(stub.folder.path(), "spotify", {"--art", address});
    g_free(address);
    // The pointer away from the card, where no tooltip of its buttons covers the row.
    testsupport::runCommand("xdotool mousemove 0 0");
    stub.start();
    ASSERT_TRUE(stub.holdsThePagesState()) << log();
    ASSERT_TRUE(startARunWithSpotify(stub)) << log();
    std::optional<unsigned long> card;
    ASSERT_TRUE(waitFor([&] { return (card = testsupport::findWindow("Floating Timer")).has_value(); }, kEventWait))
        << log();
    // All of the square but its four rounded corners.
    EXPECT_TRUE(waitFor([&] { return testsupport::pixelsOf(*card, kCover) >= 30 * 30 - 4 * 20; }, kEventWait))
        << testsupport::pixelsOf(*card, kCover) << log();
    EXPECT_LE(testsupport::pixelsOf(*card, kCover), 30u * 30u);
    // Its top row is cut short at both ends by the corners.
    const auto top = testsupport::firstPixelOf(*card, kCover);
    ASSERT_TRUE(top);
    const std::vector<std::uint32_t> row = testsupport::pixelRow(*card, top->second);
    const auto across = std::count(row.begin(), row.end(), kCover);
    EXPECT_GT(across, 16);
    EXPECT_LT(across, 30);
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(*card, "floating-timer-artwork"));

    EXPECT_EQ(stub.quit(), 0) << log();
}

// The same player read as the card's poll reads it, its song in the card's row: the labels
// hold the title and the artist cut to what a line shows, and the card stays 360 wide.
TEST(FloatingTimerDisplay, APlayersTenMegabyteTitleReachesTheCardsLabelsCut) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::FakeMprisPlayer spotify(folder.path(), "spotify", {"--huge", "--long", "10"});
    // Given all the time a busy machine takes to make and send the 10 MiB, which the card's poll
    // would try again for.
    MprisPlayers players(std::chrono::seconds(3), kEventWait);
    const std::optional<MusicPlayers::Status> status = players.status("spotify");
    ASSERT_TRUE(status);
    const std::optional<StudyMusic::Track> track = StudyMusic::track("spotify", *status);
    ASSERT_TRUE(track);
    // "1 TTT…": the read's number and its title, cut at the 200th byte.
    const std::string more = "\u2026";
    EXPECT_EQ(track->name.size(), MusicPlayers::kLongestText + more.size());
    EXPECT_TRUE(track->name.ends_with(std::string(150, 'T') + more)) << track->name;
    EXPECT_EQ(track->artist, std::string(MusicPlayers::kLongestText, 'A') + more);

    GtkFloatingPanel panel(std::filesystem::path(testsupport::resourcesDir()) / "floating-timer.css");
    panel.make();
    FloatingTimerCard card;
    card.height = 160;
    card.header = "Session";
    card.title = "Essay";
    card.time = "25:00";
    FloatingTimerCard::Song song;
    song.playing = track->playing;
    song.name = track->name;
    song.artist = track->artist;
    song.text = song.help = track->name + " \u00B7 " + track->artist;
    song.buttons = {
        {"backward.fill", "Previous song", {}}, {"pause.fill", "Pause music", {}}, {"forward.fill", "Next song", {}}};
    card.musicRow = song;
    panel.setContent(card);
    panel.orderFront();
    GtkWidget* window = panel.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(testsupport::iterateUntil([&] { return gtk_widget_get_mapped(window) != FALSE; }, kEventWait));
    ASSERT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(window), kEventWait));

    const std::vector<std::string> texts = testsupport::labelTexts(window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), track->name), texts.end()) << testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), track->artist), texts.end()) << testing::PrintToString(texts);
    for (const std::string& text : texts)
        EXPECT_LE(text.size(), MusicPlayers::kLongestText + more.size()) << text.substr(0, 40);
    EXPECT_EQ(gtk_widget_get_allocated_width(window), 360);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(window), "floating-timer-cut-title"));
}

}  // namespace
}  // namespace talvor
