#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Morvane/Runtime/Task.h"
#include "Platform/DesktopApplications.h"
#include "Platform/ScriptRunner.h"

namespace talvor {

// Drives the student's music player (Spotify or Music) with scripts sent to it: plays and
// pauses for the page, and reports and skips songs for the floating timer. The scripts run one
// at a time on a worker of their own ("StudyMusic"), in the order submitted; each caller gets
// one answer back, on the main loop for the asynchronous operations. Main loop only, except
// `runBlocking`.
class StudyMusic {
public:
    struct Track {
        bool playing = false;
        std::string name, artist;
        std::optional<std::string> art;  // an artwork address, Spotify's only
        friend bool operator==(const Track&, const Track&) = default;
    };

    struct Player {
        std::string_view key, bundleId;
    };
    static constexpr Player ids[] = {{"spotify", "com.spotify.client"}, {"music", "com.apple.Music"}};

    // The applications are asked from the thread that calls; scripts run on a worker of its own.
    StudyMusic(ScriptRunner& runner, const DesktopApplications& applications);
    // Lets the scripts submitted so far run first.
    ~StudyMusic();
    StudyMusic(const StudyMusic&) = delete;
    StudyMusic& operator=(const StudyMusic&) = delete;

    // The song playing or paused in the player, when it runs; a closed player is not started.
    morvane::Task<std::optional<Track>> nowPlaying(std::string app);
    // "playpause", "next" or "previous" to a running player; anything else does nothing.
    morvane::Task<void> control(std::string app, std::string command);
    // The page's play or pause: "ok", "noPlaylist", "denied", "missing" or "error".
    morvane::Task<std::string> run(std::string app, std::string action, std::optional<std::string> uri,
                                   std::optional<std::string> playlist, bool shuffle);
    // The same for a caller off the main loop (the page bridge's worker), waiting for the answer.
    [[nodiscard]] std::string runBlocking(const std::string& app, const std::string& action,
                                          const std::optional<std::string>& uri,
                                          const std::optional<std::string>& playlist, bool shuffle);

    [[nodiscard]] static std::string script(std::string_view bundleId, std::string_view app, std::string_view action,
                                            const std::optional<std::string>& uri,
                                            const std::optional<std::string>& playlist, bool shuffle);
    [[nodiscard]] static std::string nowPlayingScript(std::string_view bundleId, bool withArtwork);
    // None for a command that is not in the table.
    [[nodiscard]] static std::optional<std::string> controlScript(std::string_view bundleId, std::string_view command);
    // The player's tab-separated answer: state, name, artist and (Spotify) artwork address.
    [[nodiscard]] static std::optional<Track> track(std::string_view answer);
    // The bundle identifier of a player key, or none.
    [[nodiscard]] static std::optional<std::string_view> bundleId(std::string_view app);

private:
    using Answer = std::optional<ScriptRunner::Result>;

    // Why `run` cannot play, or none when the script is to run.
    [[nodiscard]] std::optional<std::string> refusal(const std::string& app, const std::string& action) const;
    [[nodiscard]] static std::string runAnswer(const Answer& answer);
    // Queues the script behind those submitted before it.
    std::shared_future<Answer> submit(std::string source);
    morvane::Task<Answer> execute(std::string source);
    void work();

    ScriptRunner& runner_;
    const DesktopApplications& applications_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Answer()>> queue_;
    bool stopping_ = false;
    std::thread worker_;  // started with the first script
};

}  // namespace talvor
