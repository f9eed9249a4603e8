#include "Platform/Linux/MprisPlayers.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/Features/FloatingTimer/StudyMusic.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GObjectHandle.h"
#include "tests/support/desktop/FakeMprisPlayer.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"

// The players over MPRIS against tests/support/desktop/fake_mpris_player.py on the private bus.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Outcome = MusicPlayers::Outcome;
using Verb = MusicPlayers::Verb;

using testsupport::busNameOwned;
using testsupport::fileLines;
using FakePlayer = testsupport::FakeMprisPlayer;

// The page's play or pause as the page bridge asks for it, waited for on a loop of the test's own.
std::string played(StudyMusic& music, const std::string& app, const std::string& action, std::optional<std::string> uri,
                   std::optional<std::string> playlist, bool shuffle) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    return testsupport::runTask(loop, music.run(app, action, std::move(uri), std::move(playlist), shuffle));
}

void quit(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply =
        g_dbus_connection_call_sync(bus, name.c_str(), "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", "Quit",
                                    nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
    EXPECT_TRUE(testsupport::waitFor([&] { return !busNameOwned(name); }, testsupport::kEventWait)) << name;
}

TEST(MprisPlayersDisplay, EachCommandReachesThePlayer) {
    testsupport::TemporaryFolder folder;
    MprisPlayers players;
    StudyMusic music(players);
    FakePlayer spotify(folder.path(), "spotify");
    EXPECT_TRUE(players.running("spotify"));
    EXPECT_FALSE(players.running("music"));  // Spotify is never the other player

    EXPECT_EQ(played(music, "spotify", "play", "spotify:album:4aawyAB9vmqN3uQ7FjRGTy", std::nullopt, true), "ok");
    EXPECT_EQ(spotify.calls(), (Lines{"Shuffle true", "OpenUri spotify:album:4aawyAB9vmqN3uQ7FjRGTy", "Next"}));
    for (Verb verb : {Verb::pause, Verb::playPause, Verb::previous, Verb::next, Verb::play})
        EXPECT_EQ(players.send("spotify", verb), Outcome::done);
    EXPECT_EQ(spotify.calls(), (Lines{"Pause", "PlayPause", "Previous", "Next", "Play"}));
    const std::optional<MusicPlayers::Status> status = players.status("spotify");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (MusicPlayers::Status{true, false, "Deep Focus", "Nils", "https://127.0.0.1:9/art.jpg"}));
    EXPECT_EQ(StudyMusic::track("spotify", *status),
              (StudyMusic::Track{true, "Deep Focus", "Nils", "https://127.0.0.1:9/art.jpg"}));
    // Paused, the song stays with its state.
    EXPECT_EQ(played(music, "spotify", "pause", std::nullopt, std::nullopt, false), "ok");
    EXPECT_EQ(spotify.calls(), Lines{"Pause"});
    const std::optional<MusicPlayers::Status> paused = players.status("spotify");
    ASSERT_TRUE(paused);
    EXPECT_EQ(StudyMusic::track("spotify", *paused),
              (StudyMusic::Track{false, "Deep Focus", "Nils", "https://127.0.0.1:9/art.jpg"}));

    FakePlayer other(folder.path(), "vlc");
    EXPECT_EQ(played(music, "music", "play", std::nullopt, " Evening ", false), "ok");
    EXPECT_EQ(other.calls(), (Lines{"GetPlaylists", "ActivatePlaylist /p/1"}));
    EXPECT_EQ(played(music, "music", "play", std::nullopt, "Morning", false), "noPlaylist");
    EXPECT_EQ(other.calls(), (Lines{"GetPlaylists", "Play"}));
    EXPECT_EQ(spotify.calls(), Lines{});
}

TEST(MprisPlayersDisplay, RefusalsOddAnswersAndSilence) {
    testsupport::TemporaryFolder folder;
    MprisPlayers players;
    StudyMusic music(players);
    // No player running and none installed.
    EXPECT_EQ(played(music, "music", "play", std::nullopt, std::nullopt, false), "missing");
    {
        FakePlayer denying(folder.path(), "denying", {"--deny"});
        EXPECT_EQ(played(music, "music", "pause", std::nullopt, std::nullopt, false), "denied");
        EXPECT_EQ(players.status("music"), std::nullopt);
    }
    {
        FakePlayer odd(folder.path(), "odd", {"--odd"});
        const std::optional<MusicPlayers::Status> status = players.status("music");
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, MusicPlayers::Status{});
        EXPECT_EQ(StudyMusic::track("music", *status), std::nullopt);
    }
    {
        // A megabyte each of title and artist: what a line shows, cut before a character.
        FakePlayer huge(folder.path(), "huge", {"--huge"});
        const std::optional<MusicPlayers::Status> status = players.status("music");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->title, std::string(199, 'x') + "\u2026");
        EXPECT_EQ(status->artist, std::string(200, 'A') + "\u2026");
    }
    // Gone between two calls: nothing to read or tell, and no wait for it.
    EXPECT_EQ(players.status("music"), std::nullopt);
    EXPECT_EQ(players.send("music", Verb::next), Outcome::failed);
    // A player that never answers costs each command no more than its limit, a fifth of a
    // second here: well within the 3 s a command has by default (and the bus's own 25 s), which
    // a command that lost its limit would wait. The players above keep the full limit: a busy
    // machine may take longer than this one to answer.
    FakePlayer silent(folder.path(), "silent", {"--silent"});
    MprisPlayers impatient(3s, 200ms);
    StudyMusic impatientMusic(impatient);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(played(impatientMusic, "music", "pause", std::nullopt, std::nullopt, false), "error");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

// Spotify closed: its desktop entry starts it, and the command lands once it is on the bus,
// unless that takes longer than three seconds.
TEST(MprisPlayersDisplay, AClosedPlayerIsStartedByItsDesktopEntry) {
    testsupport::TemporaryFolder folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data) << "run through scripts/with-display";
    const std::filesystem::path applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    const std::filesystem::path log = folder.path() / "spotify.log";
    std::ofstream(applications / "spotify.desktop")
        << "[Desktop Entry]\nType=Application\nName=Spotify\nExec=/usr/bin/python3 "
        << std::filesystem::weakly_canonical(testsupport::kFakeMprisPlayer).string() << " spotify " << log.string()
        << "\n";
    // GIO learns of a new desktop entry from its folder's watch, on a thread of its own: a busy
    // machine may not have read the event yet.
    ASSERT_TRUE(testsupport::waitFor(
        [] {
            GDesktopAppInfo* entry = g_desktop_app_info_new("spotify.desktop");
            if (entry) g_object_unref(entry);
            return entry != nullptr;
        },
        testsupport::kEventWait));
    MprisPlayers players;
    StudyMusic music(players);
    // Given more time than the player needs, as a busy machine may take longer to start it.
    MprisPlayers patient(10s, 3s);
    StudyMusic patientMusic(patient);

    ::setenv("FAKE_PLAYER_DELAY", "1", 1);
    EXPECT_EQ(played(patientMusic, "spotify", "play", "spotify:track:abc", std::nullopt, false), "ok");
    EXPECT_EQ(fileLines(log), Lines{"OpenUri spotify:track:abc"});
    quit("org.mpris.MediaPlayer2.spotify");

    ::setenv("FAKE_PLAYER_DELAY", "4", 1);
    EXPECT_EQ(played(music, "spotify", "play", std::nullopt, std::nullopt, false), "missing");
    EXPECT_TRUE(
        testsupport::waitFor([] { return busNameOwned("org.mpris.MediaPlayer2.spotify"); }, testsupport::kEventWait));
    quit("org.mpris.MediaPlayer2.spotify");
    ::unsetenv("FAKE_PLAYER_DELAY");
    EXPECT_EQ(fileLines(log), Lines{"OpenUri spotify:track:abc"});
}

// An installed desktop entry, once GIO has read it (from its folder's watch, on a thread of its
// own, which a busy machine may not have run yet).
GObjectHandle<GDesktopAppInfo> installEntry(const std::string& id, const std::string& lines) {
    const char* data = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(data) << "run through scripts/with-display";
    const std::filesystem::path applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=/bin/true\n"
        << lines;
    GDesktopAppInfo* entry = nullptr;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            if (entry) g_object_unref(entry);
            entry = g_desktop_app_info_new((id + ".desktop").c_str());
            return entry != nullptr;
        },
        testsupport::kEventWait))
        << id;
    return GObjectHandle<GDesktopAppInfo>(entry);
}

void makeDefaultForMP3(const GObjectHandle<GDesktopAppInfo>& entry) {
    ASSERT_TRUE(entry.get());
    EXPECT_TRUE(g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), "audio/mpeg", nullptr));
}

// "music" finds the student's own player through the DesktopEntry each player names: the
// desktop's player for MP3 files, else a player that is not a web browser (by its entry's
// category, or by a browser's name on the bus), and a browser only when nothing else plays.
TEST(MprisPlayersDisplay, MusicDrivesTheDesktopsAudioPlayerBeforeABrowser) {
    testsupport::TemporaryFolder folder;
    const auto vlcEntry = installEntry("vlc", "Categories=AudioVideo;Player;\nMimeType=audio/mpeg;\n");
    const auto silentEntry = installEntry("org.example.Silence", "Categories=AudioVideo;\nMimeType=audio/mpeg;\n");
    installEntry("org.gnome.Rhythmbox3", "Categories=AudioVideo;\nMimeType=audio/mpeg;\n");
    installEntry("aweb", "Categories=Network;WebBrowser;\nMimeType=text/html;x-scheme-handler/https;\n");
    MprisPlayers players;
    // A browser known by its entry alone, one known by its name alone, and two players.
    FakePlayer aweb(folder.path(), "aweb.instance3", {"--entry", "aweb"});
    FakePlayer firefox(folder.path(), "firefox.instance_1_7");
    std::optional<FakePlayer> rhythmbox(std::in_place, folder.path(), "rhythmbox",
                                        std::vector<std::string>{"--entry", "org.gnome.Rhythmbox3"});
    std::optional<FakePlayer> vlc(std::in_place, folder.path(), "vlc", std::vector<std::string>{"--entry", "vlc"});

    makeDefaultForMP3(vlcEntry);
    EXPECT_EQ(players.send("music", Verb::pause), Outcome::done);
    EXPECT_EQ(vlc->calls(), Lines{"Pause"});
    // The default's player is not running: the first player that is no browser.
    makeDefaultForMP3(silentEntry);
    EXPECT_EQ(players.send("music", Verb::pause), Outcome::done);
    EXPECT_EQ(rhythmbox->calls(), Lines{"Pause"});
    // Only browsers play: the first of them.
    rhythmbox.reset();
    vlc.reset();
    EXPECT_EQ(players.send("music", Verb::pause), Outcome::done);
    EXPECT_EQ(aweb.calls(), Lines{"Pause"});
    EXPECT_EQ(firefox.calls(), Lines{});
}

}  // namespace
}  // namespace talvor
