#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace talvor {

// The media players that take commands from other programs, known by the music controls' keys
// ("spotify", "music"). Blocking: called off the main loop, one call at a time.
class MusicPlayers {
public:
    enum class Outcome { done, missing, denied, failed };
    enum class Verb { play, pause, playPause, next, previous };
    // The most of a title or an artist a status holds, in bytes (then cut before a split
    // character and followed by "…"): more than a line shows. A player may report megabytes.
    static constexpr std::size_t kLongestText = 200;
    struct Status {
        bool playing = false, stopped = false;
        std::string title, artist, artURL;  // title and artist within kLongestText
        friend bool operator==(const Status&, const Status&) = default;
    };

    virtual ~MusicPlayers() = default;

    [[nodiscard]] virtual bool running(const std::string& app) = 0;
    // Starts the player and waits a few seconds for it to take commands: missing when the
    // desktop has no such player or it did not come in time.
    virtual Outcome launch(const std::string& app) = 0;
    virtual Outcome send(const std::string& app, Verb verb) = 0;
    // Plays what the player's own address names.
    virtual Outcome openURI(const std::string& app, const std::string& uri) = 0;
    virtual Outcome setShuffle(const std::string& app, bool on) = 0;
    // None when the player has no playlist of that name.
    virtual std::optional<Outcome> playPlaylist(const std::string& app, const std::string& name) = 0;
    // None when the player does not run or does not answer.
    [[nodiscard]] virtual std::optional<Status> status(const std::string& app) = 0;
};

}  // namespace talvor
