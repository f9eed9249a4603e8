/*
 * Calls MprisPlayers::musicPlayer with hand-made lists of players and a default audio entry, and
 * compares the bus name it picks, or nullopt, with the expected one. The candidates are plain
 * values, so no bus is needed and the order in each list is the order the choice goes by.
 */
#include "Platform/Linux/MprisPlayers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Which player "music" drives among those on the bus; the bus itself in MprisPlayersDisplayTests.
namespace talvor {
namespace {

using Candidate = MprisPlayers::Candidate;

// Each holds a bus name, a desktop entry, which may be empty, and whether the player is a browser.
const Candidate kChromium{"org.mpris.MediaPlayer2.chromium.instance42", "chromium", true};
const Candidate kFirefox{"org.mpris.MediaPlayer2.firefox.instance_1_7", "", true};
const Candidate kRhythmbox{"org.mpris.MediaPlayer2.rhythmbox", "org.gnome.Rhythmbox3", false};
const Candidate kVlc{"org.mpris.MediaPlayer2.vlc", "vlc", false};
const Candidate kUnnamed{"org.mpris.MediaPlayer2.mystery", "", false};

TEST(MprisPlayers, MusicPrefersTheDesktopsAudioPlayerThenAnyPlayerThenABrowser) {
    struct Case {
        const char* name;
        std::vector<Candidate> players;
        std::string defaultAudio;
        std::optional<std::string> expected;
    };
    // With the default "org.gnome.Rhythmbox3" and Chromium, Firefox and VLC running, no entry
    // matches, both browsers are passed over and VLC is chosen though it stands last.
    const Case cases[] = {
        {"the desktop's audio player, wherever it stands", {kChromium, kRhythmbox, kVlc}, "vlc", kVlc.busName},
        {"a browser that is the audio player", {kChromium, kVlc}, "chromium", kChromium.busName},
        {"no default: the first that is not a browser", {kChromium, kRhythmbox, kVlc}, "", kRhythmbox.busName},
        {"a default not running: the same", {kChromium, kFirefox, kVlc}, "org.gnome.Rhythmbox3", kVlc.busName},
        {"a player that names no entry is a player", {kChromium, kUnnamed}, "vlc", kUnnamed.busName},
        {"no entry matches an empty default", {kVlc, kUnnamed}, "", kVlc.busName},
        {"browsers only: the first", {kChromium, kFirefox}, "vlc", kChromium.busName},
        {"nothing on the bus", {}, "vlc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MprisPlayers::musicPlayer(c.players, c.defaultAudio), c.expected);
    }
}

}  // namespace
}  // namespace talvor
