#include "App/Features/FloatingTimer/StudyMusic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/FakeFloating.h"
#include "tests/support/RunTask.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Result = ScriptRunner::Result;
using Track = StudyMusic::Track;
using Lines = std::vector<std::string>;

const std::string kSpotify = "com.spotify.client", kMusic = "com.apple.Music";
const std::string kLaunchSpotify =
    "if application id \"com.spotify.client\" is not running then\n"
    "  tell application id \"com.spotify.client\" to launch\n"
    "  delay 3\n"
    "end if";
const std::string kLaunchMusic =
    "if application id \"com.apple.Music\" is not running then\n"
    "  tell application id \"com.apple.Music\" to launch\n"
    "  delay 3\n"
    "end if";

TEST(StudyMusic, ScriptsAsThePlayersGetThem) {
    const std::string spotifyPlay =
        kLaunchSpotify + "\ntell application id \"com.spotify.client\" to play\nreturn \"ok\"";
    const std::string musicPlay = kLaunchMusic + "\ntell application id \"com.apple.Music\" to play\nreturn \"ok\"";
    auto playTrack = [&](const std::string& uri) {
        return kLaunchSpotify + "\ntell application id \"com.spotify.client\" to play track \"" + uri +
               "\"\nreturn \"ok\"";
    };
    auto playlist = [&](const std::string& name) {
        return kLaunchMusic + "\ntell application id \"com.apple.Music\"\n  if exists playlist \"" + name +
               "\" then\n    play playlist \"" + name +
               "\"\n    return \"ok\"\n  end if\n  play\n  return \"noPlaylist\"\nend tell";
    };
    struct Case {
        const char* what;
        std::string id, app, action;
        std::optional<std::string> uri, playlist;
        bool shuffle;
        std::string expected;
    };
    const Case cases[] = {
        {"pause leaves a closed player closed", kSpotify, "spotify", "pause", "spotify:album:x", "p", true,
         "if application id \"com.spotify.client\" is running then\n  tell application id \"com.spotify.client\" "
         "to pause\nend if\nreturn \"ok\""},
        {"album with shuffle", kSpotify, "spotify", "play", "spotify:album:4aawyAB9vmqN3uQ7FjRGTy", std::nullopt, true,
         kLaunchSpotify +
             "\ntell application id \"com.spotify.client\"\n  set shuffling to true\n  play track "
             "\"spotify:album:4aawyAB9vmqN3uQ7FjRGTy\"\n  delay 0.5\n  next track\nend tell\nreturn \"ok\""},
        {"album without shuffle", kSpotify, "spotify", "play", "spotify:album:abc", std::nullopt, false,
         playTrack("spotify:album:abc")},
        {"a track never shuffles", kSpotify, "spotify", "play", "spotify:track:abc", std::nullopt, true,
         playTrack("spotify:track:abc")},
        {"an episode never shuffles", kSpotify, "spotify", "play", "spotify:episode:E1", std::nullopt, true,
         playTrack("spotify:episode:E1")},
        {"a second part after the id", kSpotify, "spotify", "play", "spotify:user:me:playlist:x", std::nullopt, true,
         spotifyPlay},
        {"a web address", kSpotify, "spotify", "play", "https://open.spotify.com/album/x", std::nullopt, false,
         spotifyPlay},
        {"no uri", kSpotify, "spotify", "play", std::nullopt, "Focus", true, spotifyPlay},
        {"a line feed after the uri plays what it had", kSpotify, "spotify", "play", "spotify:track:abc\n",
         std::nullopt, false, spotifyPlay},
        {"a quote in the uri", kSpotify, "spotify", "play", "spotify:track:a\"b", std::nullopt, false, spotifyPlay},
        {"an upper-case kind", kSpotify, "spotify", "play", "spotify:Album:abc", std::nullopt, false, spotifyPlay},
        {"a playlist escaped, backslash first", kMusic, "music", "play", "spotify:track:abc", "  a\"b\\c\n", true,
         playlist("a\\\"b\\\\c")},
        {"a playlist of blanks", kMusic, "music", "play", std::nullopt, " \t\n\u00A0", false, musicPlay},
        {"no playlist", kMusic, "music", "play", std::nullopt, std::nullopt, false, musicPlay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudyMusic::script(c.id, c.app, c.action, c.uri, c.playlist, c.shuffle), c.expected) << c.what;

    EXPECT_EQ(StudyMusic::nowPlayingScript(kSpotify, true),
              "if application id \"com.spotify.client\" is not running then return \"\"\n"
              "tell application id \"com.spotify.client\"\n"
              "  try\n"
              "    if player state is stopped then return \"\"\n"
              "    set t to current track\n"
              "    return (player state as string) & tab & (name of t) & tab & (artist of t) & tab & (artwork url of "
              "t)\n"
              "  on error\n"
              "    return \"\"\n"
              "  end try\n"
              "end tell");
    EXPECT_EQ(StudyMusic::nowPlayingScript(kMusic, false).find("artwork"), std::string::npos);
    EXPECT_EQ(StudyMusic::controlScript(kMusic, "next"),
              "if application id \"com.apple.Music\" is running then\n  tell application id \"com.apple.Music\" to "
              "next track\nend if\nreturn \"ok\"");
    EXPECT_NE(StudyMusic::controlScript(kMusic, "playpause")->find(" to playpause\n"), std::string::npos);
    EXPECT_NE(StudyMusic::controlScript(kMusic, "previous")->find(" to previous track\n"), std::string::npos);
    EXPECT_EQ(StudyMusic::controlScript(kMusic, "stop"), std::nullopt);
}

TEST(StudyMusic, LongInputStaysLinear) {
    const std::string uri = "spotify:album:" + std::string(1 << 20, 'a');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(StudyMusic::script(kSpotify, "spotify", "play", uri, std::nullopt, true).find(uri), std::string::npos);
    const std::string name(1 << 20, '"');
    const std::size_t size = StudyMusic::script(kMusic, "music", "play", std::nullopt, name, false).size();
    EXPECT_GT(size, 4 * name.size());  // each quote escaped, the name twice
    EXPECT_LT(size, 4 * name.size() + 400);
    std::string answer = "playing\tSong\tArtist";
    answer.append(10'000, '\t');
    EXPECT_EQ(StudyMusic::track(answer), (Track{true, "Song", "Artist", std::nullopt}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(StudyMusic, ReadsWhatThePlayerAnswers) {
    struct Case {
        std::string answer;
        std::optional<Track> track;
    };
    const Case cases[] = {
        {"playing\tSong\tArtist\thttps://i/x", Track{true, "Song", "Artist", "https://i/x"}},
        {"paused\tSong\t", Track{false, "Song", "", std::nullopt}},
        {"paused\tSong\tArtist\tnot an address", Track{false, "Song", "Artist", std::nullopt}},
        {"playing\tSong\tArtist\t\textra", Track{true, "Song", "Artist", std::nullopt}},
        {"playing\t\tArtist", std::nullopt},
        {"playing\tSong", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(StudyMusic::track(c.answer), c.track) << c.answer;
}

struct MusicFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::FakeScriptRunner runner;
    testsupport::FakeDesktopApplications workspace;
    StudyMusic music{runner, workspace};

    std::string run(const std::string& app, const std::string& action) {
        return testsupport::runTask(loop, music.run(app, action, std::nullopt, std::nullopt, false));
    }
};

TEST(StudyMusic, RunAnswersWhatHappened) {
    MusicFixture f;
    f.workspace.installed = {kSpotify};
    struct Case {
        const char* what;
        std::string app, action;
        std::function<std::optional<Result>(const std::string&)> answer;
        std::string expected;
        bool ran;
    };
    auto answering = [](std::optional<Result> result) { return [result](const std::string&) { return result; }; };
    const Case cases[] = {
        {"no such player", "winamp", "play", nullptr, "error", false},
        {"no player", "", "play", nullptr, "error", false},
        {"another action", "spotify", "next", nullptr, "error", false},
        {"not installed", "music", "play", nullptr, "missing", false},
        {"nothing returned", "spotify", "play", answering(Result{}), "ok", true},
        {"the script's text", "spotify", "play", answering(Result{false, std::nullopt, "noPlaylist"}), "noPlaylist",
         true},
        {"refused", "spotify", "pause", answering(Result{true, -1743, std::nullopt}), "denied", true},
        {"another error", "spotify", "play", answering(Result{true, -600, std::nullopt}), "error", true},
        {"an error without a number", "spotify", "play", answering(Result{true, std::nullopt, "x"}), "error", true},
        // A script that could not be made played nothing.
        {"no script", "spotify", "play", answering(std::nullopt), "error", true},
    };
    for (const Case& c : cases) {
        f.runner.answer = c.answer;
        EXPECT_EQ(f.run(c.app, c.action), c.expected) << c.what;
        EXPECT_EQ(f.runner.scripts().size(), c.ran ? 1u : 0u) << c.what;
    }
}

TEST(StudyMusic, NowPlayingAndControlOnlyReachARunningPlayer) {
    MusicFixture f;
    f.runner.answer = [](const std::string&) {
        return Result{false, std::nullopt, "playing\tSong\tArtist\thttps://i/x"};
    };
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("spotify")), std::nullopt);
    testsupport::runTask(f.loop, f.music.control("spotify", "next"));
    EXPECT_EQ(f.runner.scripts().size(), 1u);  // the script itself asks whether it runs

    f.workspace.launch(kSpotify);
    f.workspace.launch(kMusic);
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("spotify")),
              (Track{true, "Song", "Artist", "https://i/x"}));
    // Music gives no artwork, and its script asks for none.
    f.runner.answer = [](const std::string&) { return Result{false, std::nullopt, "paused\tSong\t"}; };
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("music")), (Track{false, "Song", "", std::nullopt}));
    f.runner.answer = [](const std::string&) { return Result{true, -1743, std::nullopt}; };
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("music")), std::nullopt);
    EXPECT_EQ(testsupport::runTask(f.loop, f.music.nowPlaying("winamp")), std::nullopt);
    testsupport::runTask(f.loop, f.music.control("music", "stop"));
    testsupport::runTask(f.loop, f.music.control("winamp", "next"));
    const Lines scripts = f.runner.scripts();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], StudyMusic::nowPlayingScript(kSpotify, true));
    EXPECT_EQ(scripts[1], StudyMusic::nowPlayingScript(kMusic, false));
}

TEST(StudyMusic, ScriptsRunOneAtATimeInTheOrderSubmitted) {
    MusicFixture f;
    f.workspace.installed = {kSpotify, kMusic};
    f.workspace.launch(kSpotify);
    f.workspace.launch(kMusic);
    f.runner.delay = std::chrono::milliseconds(15);
    f.runner.answer = [](const std::string& source) {
        return Result{false, std::nullopt, source.find("spotify") != std::string::npos ? "playing\tA\tB" : "ok"};
    };
    Lines answers;
    int resumed = 0;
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
    morvane::spawn(play(f.music, answers, resumed, "music"));
    morvane::spawn(poll(f.music, answers, resumed));
    morvane::spawn(control(f.music, answers, resumed));
    morvane::spawn(play(f.music, answers, resumed, "spotify"));
    f.loop.runUntilIdle();
    EXPECT_EQ(resumed, 4);
    EXPECT_EQ(f.runner.mostAtOnce, 1);
    EXPECT_EQ(answers, (Lines{"music ok", "poll A", "control", "spotify playing\tA\tB"}));
    const Lines scripts = f.runner.scripts();
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_TRUE(scripts[0].starts_with(kLaunchMusic));
    EXPECT_EQ(scripts[1], StudyMusic::nowPlayingScript(kSpotify, true));
    EXPECT_EQ(scripts[2], StudyMusic::controlScript(kMusic, "next"));
    EXPECT_TRUE(scripts[3].starts_with(kLaunchSpotify));
}

TEST(StudyMusic, ThePagesRequestWaitsOffTheLoopInTheSameQueue) {
    MusicFixture f;
    f.workspace.installed = {kSpotify};
    f.runner.answer = [](const std::string&) { return Result{true, -1743, std::nullopt}; };
    EXPECT_EQ(f.music.runBlocking("spotify", "pause", std::nullopt, std::nullopt, false), "denied");
    EXPECT_EQ(f.music.runBlocking("music", "play", std::nullopt, std::nullopt, false), "missing");
    EXPECT_EQ(f.music.runBlocking("spotify", "stop", std::nullopt, std::nullopt, false), "error");
    EXPECT_EQ(f.runner.scripts().size(), 1u);
}

TEST(StudyMusic, WithoutAPlayerHostNothingIsFound) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    HeadlessScriptRunner runner;
    HeadlessDesktopApplications workspace{"com.talvorplanner.TalvorPlanner", [] { return false; }};
    StudyMusic music(runner, workspace);
    EXPECT_EQ(testsupport::runTask(loop, music.run("spotify", "play", std::nullopt, std::nullopt, false)), "missing");
    EXPECT_EQ(testsupport::runTask(loop, music.nowPlaying("spotify")), std::nullopt);
}

}  // namespace
}  // namespace talvor
