/*
 * Checks StudyMusic against fake players on two counts: the word it answers its caller with, and
 * the exact commands that reach a player, in order. A test sets up the fake (what runs, what is
 * installed, the outcome, the delay), runs a task to its end on a virtual-time loop, then compares
 * the answer and the fake's call list. That list gathers the calls of several runs, so a longer
 * test compares its whole history at once.
 */
#include "App/Features/FloatingTimer/StudyMusic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/FakeMusicPlayers.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Outcome = MusicPlayers::Outcome;
using Status = MusicPlayers::Status;
using Track = StudyMusic::Track;
using Lines = std::vector<std::string>;

// The order of the members matters: music is built from players, so players must come first and is
// destroyed last. Tests change players after the fixture is built, and music must see those
// changes.
struct MusicFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::FakeMusicPlayers players;
    StudyMusic music{players};

    // Runs one request to its end and returns the answer itself, so a table can compare plain
    // strings. The defaults make a request with no uri, no playlist and no shuffle.
    std::string run(const std::string& app, const std::string& action, std::optional<std::string> uri = std::nullopt,
                    std::optional<std::string> playlist = std::nullopt, bool shuffle = false) {
        return testsupport::runTask(loop, music.run(app, action, uri, playlist, shuffle));
    }
};

// The same request means different things to the two players. Spotify is given the uri and ignores
// a playlist name; music is given the playlist and ignores a uri. An album with shuffle takes
// three calls in a fixed order: shuffle on, open the album, then next. Pause passes on none of the
// other fields.
TEST(StudyMusic, PlayAsksThePlayerForWhatThePageMeant) {
    struct Case {
        const char* what;
        std::string app, action;
        std::optional<std::string> uri, playlist;
        bool shuffle;
        Lines calls;
        // Rows leave this out when the answer is "ok"; only the playlist that is not found answers
        // otherwise.
        std::string answer = "ok";
    };
    // A uri is opened only in the form spotify:kind:id, with a lower-case kind and nothing after
    // the id; a web address, a quote or a trailing line feed falls back to a plain play instead of
    // an error. A playlist name is trimmed at both ends but keeps its inner quotes, and one made
    // of blanks, the no-break space included, counts as no playlist.
    const Case cases[] = {
        {"pause", "spotify", "pause", "spotify:album:x", "p", true, {"pause spotify"}},
        {"album with shuffle",
         "spotify",
         "play",
         "spotify:album:4aawyAB9vmqN3uQ7FjRGTy",
         std::nullopt,
         true,
         {"shuffle spotify on", "openURI spotify spotify:album:4aawyAB9vmqN3uQ7FjRGTy", "next spotify"}},
        {"album without shuffle",
         "spotify",
         "play",
         "spotify:album:abc",
         std::nullopt,
         false,
         {"openURI spotify spotify:album:abc"}},
        {"a track never shuffles",
         "spotify",
         "play",
         "spotify:track:abc",
         std::nullopt,
         true,
         {"openURI spotify spotify:track:abc"}},
        {"an episode never shuffles",
         "spotify",
         "play",
         "spotify:episode:E1",
         std::nullopt,
         true,
         {"openURI spotify spotify:episode:E1"}},
        {"a second part after the id",
         "spotify",
         "play",
         "spotify:user:me:playlist:x",
         std::nullopt,
         true,
         {"play spotify"}},
        {"a web address", "spotify", "play", "https://open.spotify.com/album/x", std::nullopt, false, {"play spotify"}},
        {"no uri, a playlist ignored", "spotify", "play", std::nullopt, "Focus", true, {"play spotify"}},
        {"a line feed after the uri", "spotify", "play", "spotify:track:abc\n", std::nullopt, false, {"play spotify"}},
        {"a quote in the uri", "spotify", "play", "spotify:track:a\"b", std::nullopt, false, {"play spotify"}},
        {"an upper-case kind", "spotify", "play", "spotify:Album:abc", std::nullopt, false, {"play spotify"}},
        {"a playlist found, trimmed",
         "music",
         "play",
         "spotify:track:abc",
         "  Deep \"Focus\"\n",
         true,
         {"playlist music Deep \"Focus\""}},
        {"a playlist not found plays what it had",
         "music",
         "play",
         std::nullopt,
         "Gone",
         false,
         {"playlist music Gone", "play music"},
         "noPlaylist"},
        {"a playlist of blanks", "music", "play", std::nullopt, " \t\n\u00A0", false, {"play music"}},
        {"no playlist", "music", "play", std::nullopt, std::nullopt, false, {"play music"}},
    };
    // Each row has a fixture of its own, so its call list starts empty and no state passes from
    // one row to the next.
    for (const Case& c : cases) {
        MusicFixture f;
        // With both players running, no "launch" call comes before the expected ones.
        f.players.runningApps = {"spotify", "music"};
        // The one playlist that exists: "Gone" is therefore not found, and the padded name matches
        // only once it is trimmed.
        f.players.playlists = {"Deep \"Focus\""};
        EXPECT_EQ(f.run(c.app, c.action, c.uri, c.playlist, c.shuffle), c.answer) << c.what;
        EXPECT_EQ(f.players.calls(), c.calls) << c.what;
    }
}

// An unknown player or action is answered "error" before any player is called. Otherwise the
// answer follows how far the request got: a failed launch gives "missing" and no play, while a
// command that was sent gives "ok", "denied" or "error" by its outcome.
TEST(StudyMusic, RunAnswersWhatHappened) {
    struct Case {
        const char* what;
        std::string app, action;
        // What the fake reports for a command. It does not affect the launch: the denied row still
        // shows "launch spotify" before "play spotify".
        Outcome outcome;
        std::string expected;
        Lines calls;
    };
    const Case cases[] = {
        {"no such player", "winamp", "play", Outcome::done, "error", {}},
        {"no player", "", "play", Outcome::done, "error", {}},
        {"another action", "spotify", "next", Outcome::done, "error", {}},
        {"not installed", "music", "play", Outcome::done, "missing", {"launch music"}},
        {"closed, launched, then played", "spotify", "play", Outcome::done, "ok", {"launch spotify", "play spotify"}},
        {"a closed player stays closed on pause", "spotify", "pause", Outcome::done, "ok", {}},
        {"refused", "spotify", "play", Outcome::denied, "denied", {"launch spotify", "play spotify"}},
        {"another failure", "spotify", "play", Outcome::failed, "error", {"launch spotify", "play spotify"}},
    };
    for (const Case& c : cases) {
        MusicFixture f;
        // Spotify is installed but not set as running, so play has to launch it first, while pause
        // has nothing to do and answers "ok" without a call.
        f.players.installed = {"spotify"};
        f.players.outcome = c.outcome;
        EXPECT_EQ(f.run(c.app, c.action), c.expected) << c.what;
        EXPECT_EQ(f.players.calls(), c.calls) << c.what;
    }
}

// No track comes from a status with an empty title or with its second flag set, even if the other
// fields are filled. A paused song is still a track, with its first field false.
TEST(StudyMusic, ReadsWhatThePlayerReports) {
    struct Case {
        std::string app;
        Status status;
        std::optional<Track> track;
    };
    const Case cases[] = {
        {"spotify", {true, false, "Song", "Artist", "https://i/x"}, Track{true, "Song", "Artist", "https://i/x"}},
        {"spotify", {false, false, "Song", "", "not an address"}, Track{false, "Song", "", std::nullopt}},
        // A local file's address is an address too; a path alone is not.
        {"spotify", {true, false, "Song", "", "file:///tmp/c.png"}, Track{true, "Song", "", "file:///tmp/c.png"}},
        {"spotify", {true, false, "Song", "", "/tmp/c.png"}, Track{true, "Song", "", std::nullopt}},
        // Only Spotify's artwork is shown.
        {"music", {true, false, "Song", "Artist", "https://i/x"}, Track{true, "Song", "Artist", std::nullopt}},
        {"music", {false, true, "Song", "Artist", ""}, std::nullopt},
        {"music", {true, false, "", "Artist", ""}, std::nullopt},
    };
    // The function is called on the class, so neither a loop nor a fake is needed. A failing row
    // is named by its title.
    for (const Case& c : cases) EXPECT_EQ(StudyMusic::track(c.app, c.status), c.track) << c.status.title;
}

TEST(StudyMusic, NowPlayingAndControlOnlyReachARunningPlayer) {
    MusicFixture f;
    // Both statuses are filled in before either player runs, so the empty answer below can only
    // come from not asking, not from having nothing to report.
    f.players.statuses["spotify"] = {true, false, "Song", "Artist", "https://i/x"};
    f.players.statuses["music"] = {false, false, "Song", "", ""};
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("spotify")), std::nullopt);
    testsupport::runTask(f.loop, f.music.control("spotify", "next"));
    // Neither reading nor controlling may launch a closed player, so not even a "launch" is
    // expected here.
    EXPECT_EQ(f.players.calls(), Lines{});

    f.players.runningApps = {"spotify", "music"};
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("spotify")),
              (Track{true, "Song", "Artist", "https://i/x"}));
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("music")), (Track{false, "Song", "", std::nullopt}));
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("winamp")), std::nullopt);
    // Four commands are sent and three arrive: "stop" is not one that control passes on, and it is
    // dropped without a call.
    for (const char* command : {"playpause", "next", "previous", "stop"})
        testsupport::runTask(f.loop, f.music.control("music", command));
    testsupport::runTask(f.loop, f.music.control("winamp", "next"));
    EXPECT_EQ(f.players.calls(),
              (Lines{"status spotify", "status music", "playPause music", "next music", "previous music"}));
    // The song is still in the fake's statuses, but a refused reading counts as no track.
    f.players.outcome = Outcome::denied;
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("music")), std::nullopt);
}

TEST(StudyMusic, CallsRunOneAtATimeInTheOrderSubmitted) {
    MusicFixture f;
    f.players.runningApps = {"spotify", "music"};
    f.players.statuses["spotify"] = {true, false, "A", "B", ""};
    // Each call now takes some time, so calls that overlapped would show in mostAtOnce; with
    // instant calls that check would prove little.
    f.players.delay = std::chrono::milliseconds(15);
    Lines answers;
    int resumed = 0;
    // These coroutines take what they need as parameters, not captures: parameters live in the
    // coroutine's own frame, captures in the lambda object. The references stay valid because the
    // loop runs the tasks to their end before the test's locals go.
    auto play = [](StudyMusic& music, Lines& out, int& count, std::string app) -> morvane::Task<void> {
        std::string answer = co_await music.run(app, "play", std::nullopt, std::nullopt, false);
        ++count;
        out.push_back(app + " " + answer);
    };
    auto poll = [](StudyMusic& music, Lines& out, int& count) -> morvane::Task<void> {
        std::optional<Track> track = co_await music.nowPlaying("spotify");
        ++count;
        out.push_back("poll " + (track ? track->name : "none"));
    };
    auto control = [](StudyMusic& music, Lines& out, int& count) -> morvane::Task<void> {
        co_await music.control("music", "next");
        ++count;
        out.push_back("control");
    };
    // All four are spawned before the loop is run until idle, mixing both players and all three
    // kinds of call, so one queue has to serve them all.
    morvane::spawn(play(f.music, answers, resumed, "music"));
    morvane::spawn(poll(f.music, answers, resumed));
    morvane::spawn(control(f.music, answers, resumed));
    morvane::spawn(play(f.music, answers, resumed, "spotify"));
    f.loop.runUntilIdle();
    // One count for each caller: a lost or doubled resume would change the sum.
    EXPECT_EQ(resumed, 4);
    EXPECT_EQ(f.players.mostAtOnce, 1);
    // The calls reach the player in order; each caller resumes from a waiting thread of its own,
    // so the answers may come back in another order.
    EXPECT_EQ(f.players.calls(), (Lines{"play music", "status spotify", "next music", "play spotify"}));
    std::ranges::sort(answers);
    EXPECT_EQ(answers, (Lines{"control", "music ok", "poll A", "spotify ok"}));
}

TEST(StudyMusic, ThePagesRequestWaitsOffTheLoopInTheSameQueue) {
    MusicFixture f;
    f.players.runningApps = {"spotify"};
    // This outcome stays set for all three requests, yet only the first answers "denied": music
    // fails at its launch, and "stop" is turned down before any player is called.
    f.players.outcome = Outcome::denied;
    EXPECT_EQ(f.run("spotify", "pause", std::nullopt, std::nullopt, false), "denied");
    EXPECT_EQ(f.run("music", "play", std::nullopt, std::nullopt, false), "missing");
    EXPECT_EQ(f.run("spotify", "stop", std::nullopt, std::nullopt, false), "error");
    EXPECT_EQ(f.players.calls(), (Lines{"pause spotify", "launch music"}));
}

}  // namespace
}  // namespace talvor
