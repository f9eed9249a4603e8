/*
 * Turns player names and command strings from callers into calls on the players, and their
 * outcomes back into short answers. The coroutines check their arguments first, wrap the blocking
 * work in a closure that holds its own copies, and pass it through `execute` into one queue.
 * `work` empties that queue on a single thread, so a slow job, such as the half-second sleep in
 * `play`, holds back the jobs queued after it. The mutex guards the queue and the stop flag and is
 * not held while a job runs.
 */
#include "App/Features/FloatingTimer/StudyMusic.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace {

using Verb = MusicPlayers::Verb;
using Outcome = MusicPlayers::Outcome;

// What `control` accepts. Plain "play" and "pause" are not among them, so it ignores both.
constexpr std::pair<std::string_view, Verb> kVerbs[] = {
    {"playpause", Verb::playPause}, {"next", Verb::next}, {"previous", Verb::previous}};

// The match is exact: "Spotify" with a capital is no key.
bool isKey(std::string_view app) {
    return std::ranges::find(StudyMusic::keys, app) != std::end(StudyMusic::keys);
}

std::string answer(Outcome outcome) {
    switch (outcome) {
        case Outcome::done:
            return "ok";
        case Outcome::missing:
            return "missing";
        case Outcome::denied:
            return "denied";
        case Outcome::failed:
            break;
    }
    return "error";
}

}  // namespace

StudyMusic::StudyMusic(MusicPlayers& players) : players_(players) {}

// "spotify:" then a lower-case kind, a colon and letters or digits, to the very end: a uri
// with a line feed or a second part after it plays what the player had.
bool StudyMusic::isSpotifyURI(std::string_view uri) {
    constexpr std::string_view prefix = "spotify:";
    if (!uri.starts_with(prefix)) return false;
    std::size_t at = prefix.size();
    const std::size_t kindStart = at;
    while (at < uri.size() && morvane::ascii::isLower(uri[at])) ++at;
    // Refuses "spotify::x" for its empty kind, "spotify:track" for the missing second colon, and
    // "spotify:Track:x" because the scan stops at the capital.
    if (at == kindStart || at == uri.size() || uri[at] != ':') return false;
    const std::size_t idStart = ++at;
    for (; at < uri.size(); ++at) {
        // A query such as the one in "spotify:track:abc?si=1" fails here, at the question mark.
        if (!morvane::ascii::isAlphanumeric(uri[at])) return false;
    }
    // False for "spotify:track:", where the loop had nothing to read.
    return at > idStart;
}

std::optional<StudyMusic::Track> StudyMusic::track(std::string_view app, const MusicPlayers::Status& status) {
    // A paused song still gives a track, with `playing` false.
    if (status.stopped || status.title.empty()) return std::nullopt;
    // The players cut title and artist to what a line shows as they read them.
    Track track{status.playing, status.title, status.artist, std::nullopt};
    // An address that neither parser accepts is dropped, and the song is shown without art.
    if (app == "spotify" && (morvane::WebURL::parse(status.artURL) || morvane::WebURL::filePath(status.artURL)))
        track.art = status.artURL;
    return track;
}

StudyMusic::~StudyMusic() {
    {
        // Set under the mutex, so that the worker cannot test its condition, miss the flag and
        // then sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Without a first job there is no thread, and joining one that was never started would throw.
    if (worker_.joinable()) worker_.join();
}

void StudyMusic::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue after the wait means stopping. With jobs left the loop goes on, so a
            // stop still drains the queue.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so that `enqueue` need not wait for a player. What a job from `submit`
        // throws lands in its future, not in this loop.
        job();
    }
}

void StudyMusic::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Started with the lock held: the new thread waits for the mutex and then finds the job
        // already queued.
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

morvane::Task<std::optional<StudyMusic::Track>> StudyMusic::nowPlaying(std::string app) {
    if (!isKey(app)) co_return std::nullopt;
    // Named, not a temporary of the co_await: g++ 12 copies such a lambda's captures bytewise.
    std::function<std::optional<Track>()> ask = [this, app]() -> std::optional<Track> {
        // A closed player is never started by asking.
        if (!players_.running(app)) return std::nullopt;
        const std::optional<MusicPlayers::Status> status = players_.status(app);
        return status ? track(app, *status) : std::nullopt;
    };
    co_return co_await execute(std::move(ask));
}

morvane::Task<void> StudyMusic::control(std::string app, std::string command) {
    const auto verb = std::ranges::find(kVerbs, command, &std::pair<std::string_view, Verb>::first);
    if (!isKey(app) || verb == std::end(kVerbs)) co_return;
    // The result carries no news; it only gives `execute` a value to return, and the caller drops
    // it.
    std::function<bool()> send = [this, app, verb = verb->second] {
        if (players_.running(app)) (void)players_.send(app, verb);
        return true;
    };
    (void)co_await execute(std::move(send));
}

std::string StudyMusic::play(const std::string& app, const std::string& action, const std::optional<std::string>& uri,
                             const std::optional<std::string>& playlist, bool shuffle) {
    const bool running = players_.running(app);
    // Pausing a closed player counts as done and does not launch it.
    if (action == "pause") return running ? answer(players_.send(app, Verb::pause)) : "ok";
    if (!running) {
        const Outcome launched = players_.launch(app);
        if (launched != Outcome::done) return answer(launched);
    }
    if (app == "spotify") {
        // A missing or malformed uri falls back to resuming what the player had.
        if (!uri || !isSpotifyURI(*uri)) return answer(players_.send(app, Verb::play));
        // With shuffle, "spotify:playlist:abc" takes this branch, while "spotify:track:abc" is a
        // single item with nothing to shuffle and is opened directly below.
        if (shuffle && !uri->starts_with("spotify:track:") && !uri->starts_with("spotify:episode:")) {
            // The collection starts at its first song: skip it once shuffling has taken.
            if (const Outcome set = players_.setShuffle(app, true); set != Outcome::done) return answer(set);
            if (const Outcome opened = players_.openURI(app, *uri); opened != Outcome::done) return answer(opened);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return answer(players_.send(app, Verb::next));
        }
        return answer(players_.openURI(app, *uri));
    }
    // No playlist and one of white space alone both come out empty and mean a plain play.
    const std::string_view name = trimmedWhiteSpace(playlist ? std::string_view(*playlist) : std::string_view());
    if (name.empty()) return answer(players_.send(app, Verb::play));
    if (const std::optional<Outcome> played = players_.playPlaylist(app, std::string(name))) return answer(*played);
    const Outcome played = players_.send(app, Verb::play);
    // Reached when `playPlaylist` gave no outcome: "noPlaylist" says that music plays, but not the
    // list asked for.
    return played == Outcome::done ? "noPlaylist" : answer(played);
}

morvane::Task<std::string> StudyMusic::run(std::string app, std::string action, std::optional<std::string> uri,
                                           std::optional<std::string> playlist, bool shuffle) {
    // Only these two words get through, so `play` may take whatever is not "pause" as a play.
    if (!isKey(app) || (action != "play" && action != "pause")) co_return "error";
    std::function<std::string()> request = [this, app, action, uri, playlist, shuffle] {
        return play(app, action, uri, playlist, shuffle);
    };
    co_return co_await execute(std::move(request));
}

}  // namespace talvor
