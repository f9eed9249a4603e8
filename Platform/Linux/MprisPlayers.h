#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MusicPlayers.h"

namespace talvor {

// The desktop's media players over MPRIS on the session bus. "spotify" is the player named
// org.mpris.MediaPlayer2.spotify; "music" is the first other player running, else the
// desktop's player for MP3 files. Blocking calls, each given `callLimit` to answer.
class MprisPlayers final : public MusicPlayers {
public:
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
    [[nodiscard]] std::optional<std::string> busName(const std::string& app) const;

    std::chrono::milliseconds launchLimit_, callLimit_;
};

}  // namespace talvor
