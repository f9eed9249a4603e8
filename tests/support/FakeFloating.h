/*
 * Replaces script running, the lookup of player applications and the floating panel with values a
 * test sets and reads. The script runner may be called from several threads: its list of scripts
 * is guarded by a mutex and its counters are atomic. The workspace and the panel have no such
 * guard. Only the panel writes to the CallLog; scripts are fetched with scripts() instead.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/FloatingPanel.h"
#include "Platform/PlayerScripting.h"
#include "tests/support/CallLog.h"

// The floating timer's window and the music players' scripting, recorded.
namespace testsupport {

// Runs no script: keeps each text, in order, and answers with `answer` (by default a script
// that returned nothing) after `delay` of real time. Counts scripts running at once.
class FakePlayerScriptRunner final : public talvor::PlayerScriptRunner {
public:
    std::optional<Result> run(const std::string& source) override {
        // Counted before the delay and given back after the answer, so calls that overlap anywhere
        // in between are seen together.
        const int running = ++running_;
        if (running > mostAtOnce) mostAtOnce = running;
        // Slept without the lock, so that runs can overlap and scripts() need not wait for the
        // delay. The list is therefore in the order in which the delays ended.
        std::this_thread::sleep_for(delay);
        std::optional<Result> result;
        {
            std::lock_guard lock(mutex_);
            scripts_.push_back(source);
            // Called with the mutex held: calls to `answer` never overlap, and it must not call
            // run() or scripts() on this object, which would lock the same mutex again.
            result = answer ? answer(source) : std::optional<Result>(Result{});
        }
        --running_;
        return result;
    }
    std::vector<std::string> scripts() {
        std::lock_guard lock(mutex_);
        // Empties the list, so each call returns only the scripts kept since the one before.
        return std::exchange(scripts_, {});
    }

    std::function<std::optional<Result>(const std::string& source)> answer;
    std::chrono::milliseconds delay{0};
    std::atomic<int> mostAtOnce{0};

private:
    std::mutex mutex_;
    std::vector<std::string> scripts_;
    std::atomic<int> running_{0};
};

// Applications installed and running, by bundle identifier.
class FakePlayerWorkspace final : public talvor::PlayerWorkspace {
public:
    std::optional<std::string> applicationLocation(const std::string& bundleId) const override {
        if (!installed.contains(bundleId)) return std::nullopt;
        return "/Applications/" + bundleId;
    }
    std::vector<RunningApplication> runningApplications(const std::string& bundleId) const override {
        // Independent of `installed`: an identifier in `running` alone is reported as running yet
        // has no location.
        if (!running.contains(bundleId)) return {};
        return {RunningApplication{bundleId, 42}};
    }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }

    std::set<std::string> installed, running;
};

// The panel's state, its moves logged: "panel.make", "panel.front", "panel.out",
// "panel.origin 1060,47".
class FakeFloatingPanel final : public talvor::FloatingPanel {
public:
    explicit FakeFloatingPanel(CallLog& log) : log_(log) {}

    void make() override {
        log_.add("panel.make");
        made = true;
    }
    void setContent(const talvor::FloatingTimerCard& content) override {
        card = content;
        // Drawing is counted rather than logged, so repeated updates leave the log to the panel's
        // moves.
        ++draws;
    }
    bool isVisible() const override { return visible; }
    void orderFront() override {
        log_.add("panel.front");
        visible = true;
    }
    void orderOut() override {
        log_.add("panel.out");
        visible = false;
    }
    Point origin() const override { return origin_; }
    void setOrigin(Point origin) override {
        origin_ = origin;
        log_.add("panel.origin " + number(origin.x) + "," + number(origin.y));
    }
    std::optional<Rect> workArea() const override { return area; }
    Point pointer() const override { return mouse; }
    bool isDark() const override { return dark; }

    bool made = false, visible = false, dark = false;
    std::optional<Rect> area = Rect{0, 27, 1440, 873};
    Point mouse;
    talvor::FloatingTimerCard card;
    int draws = 0;

private:
    static std::string number(double value) {
        // std::to_string writes six decimals: 1060 becomes "1060.000000", is cut to "1060." and
        // then to "1060", while 47.5 ends as "47.5". The point stops the trimming, so the zeros of
        // the whole part stay.
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    }
    CallLog& log_;
    Point origin_;
};

}  // namespace testsupport
