#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MusicPlayers.h"

namespace talvor {

// The desktop's media players over MPRIS on the session bus. "spotify" is the player named
// org.mpris.MediaPlayer2.spotify; "music" is, of the other players running, the one of the
// desktop's application for MP3 files, else the first that is not a web browser, else the first
// browser; with none running, the desktop's application for MP3 files is started. Blocking
// calls, each given `callLimit` to answer.
class MprisPlayers final : public MusicPlayers {
public:
    // A player on the bus other than Spotify, as "music" weighs it: its name, the desktop entry
    // it names (MPRIS's DesktopEntry: the entry's id without ".desktop"), and whether it is a
    // web browser playing a page's sound.
    struct Candidate {
        std::string busName, desktopEntry;
        bool browser = false;
    };
    // The bus name "music" drives among `players` (in the bus's order): the one whose desktop
    // entry is `defaultAudioEntry` (empty: the desktop has none), else the first that is not a
    // browser, else the first browser.
    [[nodiscard]] static std::optional<std::string> musicPlayer(const std::vector<Candidate>& players,
                                                                const std::string& defaultAudioEntry);

    explicit MprisPlayers(std::chrono::milliseconds launchLimit = std::chrono::seconds(3),
                          std::chrono::milliseconds callLimit = std::chrono::seconds(3));

    bool running(const std::string& app) override;
    Outcome launch(const std::string& app) override;
    Outcome send(const std::string& app, Verb verb) override;
    Outcome openURI(const std::string& app, const std::string& uri) override;
    Outcome setShuffle(const std::string& app, bool on) override;
    std::optional<Outcome> playPlaylist(const std::string& app, const std::string& name) override;
    std::optional<Status> status(const std::string& app) override;

private:
    // The bus name of the player running for `app`, if one runs.
    [[nodiscard]] std::optional<std::string> busName(const std::string& app);
    [[nodiscard]] Candidate candidate(const std::string& name);

    std::chrono::milliseconds launchLimit_, callLimit_;
    // The desktop entry each player on the bus named (empty: none, or no answer), by bus name,
    // while the name is there: a player is asked once, not at every poll.
    std::map<std::string, std::string> entries_;
};

}  // namespace talvor
