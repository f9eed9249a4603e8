/*
 * Answers player commands that may come from several threads. Each command goes through `record`,
 * which counts it as running, waits out the delay, then notes it and works out its answer under
 * one lock. `running` takes the same lock but is neither recorded nor delayed. The answers come
 * from fields that the test fills without locking, which is why they must be set before the calls
 * start.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/MusicPlayers.h"

namespace testsupport {

// Players that answer from fields: each command is kept, in order ("launch spotify", "play
// music", "openURI spotify spotify:album:x", "shuffle spotify on", "playlist music Focus",
// "status spotify"), after `delay` of real time. Counts calls running at once.
class FakeMusicPlayers final : public talvor::MusicPlayers {
public:
    bool running(const std::string& app) override {
        std::lock_guard lock(mutex_);
        return runningApps.contains(app);
    }
    Outcome launch(const std::string& app) override {
        return record("launch " + app, [&] {
            // A launch that finds nothing installed is still recorded, but the app does not count
            // as running.
            if (!installed.contains(app)) return Outcome::missing;
            runningApps.insert(app);
            return Outcome::done;
        });
    }
    Outcome send(const std::string& app, Verb verb) override {
        // Indexed by the verb's value, so the names must stand in the order of the enumerators.
        constexpr const char* names[] = {"play", "pause", "playPause", "next", "previous"};
        return record(std::string(names[static_cast<int>(verb)]) + " " + app, [&] { return outcome; });
    }
    Outcome openURI(const std::string& app, const std::string& uri) override {
        return record("openURI " + app + " " + uri, [&] { return outcome; });
    }
    Outcome setShuffle(const std::string& app, bool on) override {
        return record("shuffle " + app + (on ? " on" : " off"), [&] { return outcome; });
    }
    std::optional<Outcome> playPlaylist(const std::string& app, const std::string& name) override {
        std::optional<Outcome> played;
        record("playlist " + app + " " + name, [&] {
            // An unknown playlist leaves the result empty, whereas a known one carries `outcome`,
            // even when that is a failure.
            if (playlists.contains(name)) played = outcome;
            return outcome;
        });
        return played;
    }
    std::optional<Status> status(const std::string& app) override {
        std::optional<Status> found;
        record("status " + app, [&] {
            // Any other outcome returns before `report` or `statuses` is asked, so the caller gets
            // no status.
            if (outcome != Outcome::done) return outcome;
            if (report)
                found = report(app);
            else if (auto it = statuses.find(app); it != statuses.end())
                found = it->second;
            return outcome;
        });
        return found;
    }

    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        // Empties the list as it hands it over, so the next call returns only what came since.
        return std::exchange(calls_, {});
    }

    // Set before the calls start.
    std::set<std::string> installed, runningApps, playlists;
    std::map<std::string, Status> statuses;
    // Runs while the lock is held, so it must not call back into this object's locking methods.
    std::function<std::optional<Status>(const std::string& app)> report;  // in place of `statuses`
    Outcome outcome = Outcome::done;                                      // what every call answers
    std::chrono::milliseconds delay{0};
    std::atomic<int> mostAtOnce{0};

private:
    template <typename F>
    Outcome record(std::string call, F answer) {
        // The count includes this call, so one running alone counts as 1.
        const int at = ++atOnce_;
        if (at > mostAtOnce) mostAtOnce = at;
        // Sleeps before taking the lock; under it the calls would wait in line and their delays
        // could not overlap.
        std::this_thread::sleep_for(delay);
        Outcome result;
        {
            std::lock_guard lock(mutex_);
            // Calls are listed in the order they get here after the delay, which may differ from
            // the order they began.
            calls_.push_back(std::move(call));
            result = answer();
        }
        --atOnce_;
        return result;
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::atomic<int> atOnce_{0};
};

}  // namespace testsupport
