#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "Morvane/Runtime/Offload.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/MusicPlayers.h"

namespace talvor {

// Drives the student's music player (Spotify or another music player): plays and pauses for
// the page, and reports and skips songs for the floating timer. The players are asked one
// call after another on a worker of their own ("StudyMusic"), in the order submitted; each
// caller gets one answer back, on the main loop for the asynchronous operations. Main loop
// only, except `runBlocking`.
class StudyMusic {
public:
    struct Track {
        bool playing = false;
        std::string name, artist;
        std::optional<std::string> art;  // an artwork address, Spotify's only
        friend bool operator==(const Track&, const Track&) = default;
    };

    static constexpr std::string_view keys[] = {"spotify", "music"};

    explicit StudyMusic(MusicPlayers& players);
    // Lets the work submitted so far run first.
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

    // What the player reported, as the strip shows it; none when nothing is to be shown.
    [[nodiscard]] static std::optional<Track> track(std::string_view app, const MusicPlayers::Status& status);
    [[nodiscard]] static bool isSpotifyURI(std::string_view uri);

private:
    // The page's request, on the worker.
    [[nodiscard]] std::string play(const std::string& app, const std::string& action,
                                   const std::optional<std::string>& uri, const std::optional<std::string>& playlist,
                                   bool shuffle);
    // Queues `job` behind the work submitted before it.
    template <typename T>
    std::shared_future<T> submit(std::function<T()> job) {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(job));
        std::shared_future<T> done = task->get_future().share();
        enqueue([task] { (*task)(); });
        return done;
    }
    template <typename T>
    morvane::Task<T> execute(std::function<T()> job) {
        // Waits on a worker of the loop's own, so that the loop goes on meanwhile.
        auto wait = [done = submit<T>(std::move(job))] { return done.get(); };
        co_return co_await morvane::offload(std::move(wait));
    }
    void enqueue(std::function<void()> job);
    void work();

    MusicPlayers& players_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread worker_;  // started with the first call
};

}  // namespace talvor
