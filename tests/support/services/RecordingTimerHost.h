/*
 * Lets study-timer logic run against a virtual loop while a test steers its inputs and reads back
 * what it asked for. Inputs are plain public members that the host's getters read afresh on each
 * call, so a test can change them midway. Requests with a visible result append a line to `calls`
 * and often also land in a typed list beside it; reads such as `storageGet`, `userId` and `random`
 * leave no line. Timers really run, through `HostTimers` on the given loop, whereas cloud
 * completions and toast actions are only held until the test calls them.
 */
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Logic/Timer/StudyTimer/HostTimers.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimerHost.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TestContext.h"

namespace testsupport {

// A study-timer host for tests, on a virtual main loop: the clock is `start` plus loop time
// (plus `wallAhead`, to stand for a late wake-up), and every call is logged in order as one
// line ("setTimeout 1500020", "clearTimer 3", "toast success Time's up! Great work",
// "effect alarm true", "storageSet pln_timer_state {...}", "cloud timerPushAt=2500000 ..."),
// stale clears included. Cloud writes wait in `cloudWrites` until the test completes them;
// toast actions wait in `toastActions`. `random()` hands out the scripted values first,
// then 0.5.
class RecordingTimerHost : public morvane::StudyTimerHost {
public:
    // Both lambdas given to `context_` capture `this`, so the context's clock and IDs belong to
    // this very object: a copy's context would still call back into the original. IDs run "id1",
    // "id2" and so on per host.
    explicit RecordingTimerHost(morvane::MainLoop& loop, double start = 1000000,
                                std::string_view zone = "America/New_York")
        : loop_(loop),
          timers_(loop),
          start_(start),
          context_{datesIn(zone), [this] { return clock(); }, [this] { return "id" + std::to_string(++ids_); }} {}

    // What tests set.
    morvane::PlannerData document;
    std::optional<std::string> user;
    bool blocked = false;
    bool pushHint = false;
    // The transparent comparator lets `storageGet` look up a string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> storage;
    std::deque<double> randoms;
    // Added to `clock()` only; `timers_` knows just the loop, so raising this moves the time read
    // but brings no timer closer.
    double wallAhead = 0;

    // What tests read.
    std::vector<std::string> calls;
    std::vector<morvane::StudyTimerEffect> effects;
    std::vector<std::pair<std::string, std::string>> toasts;   // (kind, message)
    // The button's label is not kept here, only in the line in `calls`.
    std::vector<std::pair<std::string, Action>> toastActions;  // (message, action)
    struct CloudWrite {
        morvane::FieldWrites fields;
        std::function<void(bool)> completion;
    };
    std::deque<CloudWrite> cloudWrites;
    int dialogOpens = 0;
    int dialogCloses = 0;

    // With `start` 1000000, the loop at 5000 and `wallAhead` 60000, this gives 1065000.
    double clock() const { return start_ + double(loop_.now().count()) + wallAhead; }
    // Completes the oldest pending cloud write.
    void completeCloudWrite(bool ok) {
        // Needs a pending write. It is taken off the queue before its completion runs, so a
        // completion that writes again simply queues behind the others.
        CloudWrite write = std::move(cloudWrites.front());
        cloudWrites.pop_front();
        write.completion(ok);
    }
    // The calls logged since the last `takeCalls`.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    // The host requirements.
    morvane::PlannerData data() const override { return document; }
    void mutate(const std::function<void(morvane::PlannerData&)>& change) override {
        // Logged before the change runs, so lines the change itself causes come after "mutate".
        calls.push_back("mutate");
        change(document);
    }
    const morvane::PlannerContext& context() const override { return context_; }
    std::optional<std::string> userId() const override { return user; }
    bool sharingBlocked() const override { return blocked; }
    std::optional<std::string> storageGet(std::string_view key) override {
        const auto found = storage.find(key);
        return found == storage.end() ? std::nullopt : std::optional(found->second);
    }
    void storageSet(std::string_view key, std::string_view value) override {
        calls.push_back("storageSet " + std::string(key) + " " + std::string(value));
        storage[std::string(key)] = value;
    }
    morvane::TimerHandle setTimeout(Action action, double delay) override {
        // The timer is made first because its handle's ID ends the line, as in "setTimeout 1500020
        // #3" for ID 3.
        const morvane::TimerHandle handle = timers_.setTimeout(std::move(action), delay);
        calls.push_back("setTimeout " + morvane::jsNumberString(delay) + " #" + std::to_string(handle.id));
        return handle;
    }
    morvane::TimerHandle setInterval(Action action, double period) override {
        const morvane::TimerHandle handle = timers_.setInterval(std::move(action), period);
        calls.push_back("setInterval " + morvane::jsNumberString(period) + " #" + std::to_string(handle.id));
        return handle;
    }
    void clearTimer(std::optional<morvane::TimerHandle> handle) override {
        // Logs whatever handle it is given before passing it on, without asking whether that timer
        // still runs; an empty handle reads "clearTimer none".
        calls.push_back(handle ? "clearTimer #" + std::to_string(handle->id) : "clearTimer none");
        timers_.clearTimer(handle);
    }
    void runLater(Action action) override {
        calls.push_back("runLater");
        timers_.runLater(std::move(action));
    }
    double random() override {
        // With `randoms` holding 0.1 and 0.9, the calls give 0.1, 0.9, then 0.5 from there on.
        if (randoms.empty()) return 0.5;
        const double value = randoms.front();
        randoms.pop_front();
        return value;
    }
    bool showsPushHint() const override { return pushHint; }
    void openTimerDialog() override {
        calls.push_back("openTimerDialog");
        ++dialogOpens;
    }
    void closeTimerDialog() override {
        calls.push_back("closeTimerDialog");
        ++dialogCloses;
    }
    void toast(std::string_view message, std::string_view kind) override {
        calls.push_back("toast " + std::string(kind) + " " + std::string(message));
        // The pair is stored kind first, the reverse of the parameters.
        toasts.emplace_back(kind, message);
    }
    void toastAction(std::string_view message, std::string_view label, Action action) override {
        calls.push_back("toastAction " + std::string(message) + " [" + std::string(label) + "]");
        toastActions.emplace_back(message, std::move(action));
    }
    void writeCloudFields(morvane::FieldWrites fields, std::function<void(bool)> completion) override {
        // A write of 5 to `a` and a delete of `b` add " a=5" and " b=delete", in the iteration
        // order of `fields`; no fields leaves just "cloud".
        std::string line = "cloud";
        for (const auto& [name, write] : fields) {
            line += " " + name + "=";
            if (write.isDelete()) {
                line += "delete";
            } else {
                // `newValue()` is dereferenced only here, where the write is known not to be a
                // delete.
                morvane::JSONWriter::write(*write.newValue(), line);
            }
        }
        calls.push_back(line);
        // Must come after the loop, since it moves `fields` away. The completion is not called
        // here but by `completeCloudWrite`.
        cloudWrites.push_back({std::move(fields), std::move(completion)});
    }
    void perform(const morvane::StudyTimerEffect& effect) override {
        calls.push_back("effect " + describe(effect));
        effects.push_back(effect);
    }

    static std::string describe(const morvane::StudyTimerEffect& effect) {
        namespace E = morvane::StudyTimerEffects;
        using morvane::jsNumberString;
        const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
        // The explicit string return type is needed because `std::visit` wants one type from all
        // alternatives, and some branches return bare literals.
        return std::visit(
            [&](const auto& e) -> std::string {
                using T = std::decay_t<decltype(e)>;
                // `if constexpr` compiles only the matching branch for each effect type, so a
                // branch may use members the other types lack. The last `else` takes any type not
                // named above: an effect added to the variant would compile and be logged as
                // "pipClose" until it gets its own branch.
                if constexpr (std::is_same_v<T, E::KeepAwake>)
                    return "keepAwake " + flag(e.on);
                else if constexpr (std::is_same_v<T, E::Alarm>)
                    return "alarm " + flag(e.on);
                else if constexpr (std::is_same_v<T, E::NotifyEnd>)
                    return "notifyEnd " + e.title + " | " + e.body;
                else if constexpr (std::is_same_v<T, E::FocusStart>)
                    return "focusStart " + e.id;
                else if constexpr (std::is_same_v<T, E::FocusTarget>)
                    return "focusTarget " + jsNumberString(e.gain) + " " + jsNumberString(e.seconds);
                else if constexpr (std::is_same_v<T, E::FocusStop>)
                    return "focusStop " + jsNumberString(e.seconds);
                else if constexpr (std::is_same_v<T, E::SessionDone>)
                    return "sessionDone " + e.id;
                else if constexpr (std::is_same_v<T, E::PipOpen>)
                    return "pipOpen " + flag(e.automatic);
                else if constexpr (std::is_same_v<T, E::RenderPage>)
                    return "renderPage";
                else if constexpr (std::is_same_v<T, E::PipFocus>)
                    return "pipFocus";
                else
                    return "pipClose";
            },
            effect);
    }

private:
    // Held by reference, so the loop must outlive the host.
    morvane::MainLoop& loop_;
    morvane::HostTimers timers_;
    double start_;
    int ids_ = 0;
    morvane::PlannerContext context_;
};

}  // namespace testsupport
