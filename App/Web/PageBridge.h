#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Chrome.h"
#include "App/Web/GoogleSignIn.h"
#include "App/Web/Observed.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/WebView.h"

namespace talvor {

// A feature that follows the planner's state: told each new snapshot, or none.
class SnapshotConsumer {
public:
    virtual ~SnapshotConsumer() = default;
    virtual void update(const std::optional<PlannerSnapshot>& snapshot) = 0;
};

// Answers the page's "planner" messages, one reply each: an object whose "type" names it.
//
// A changed snapshot is answered at once and read on a later turn, a long one on a worker
// thread, one read at a time, while the page goes on: of the texts that came during a read, the
// newest is read next. Its readers and consumers are told on a later turn, once the read under
// way has ended, once for a burst of snapshots, with the newest. Each consumer compares that with
// what it saw last, so a change within the burst still reaches it unless a later snapshot of the
// burst undid it. While the page posts snapshot after snapshot, telling them takes at most a
// twentieth of the loop: after a telling that took T, with the tasks it started, the next waits
// 19 T (a change after a quiet spell is told on the next turn). The page's next message, which
// waits for the loop, is otherwise held by every telling.
class PageBridge {
public:
    using Result = WebView::Result;
    // A message row that another feature answers, given the whole message object.
    using Row = std::function<morvane::Task<Result>(morvane::JSONObject message)>;

    struct ExamAsk {
        std::string examId, topicId, topic, exam;
    };
    struct MusicRequest {
        std::string app, action;
        std::optional<std::string> uri, playlist;
        bool shuffle = false;
    };

    // What the bridge reaches. A row left empty answers true; music left empty answers "error".
    struct Features {
        // In the order they are told; the last is the Focus mode, the only one told while the
        // site is overridden.
        std::vector<SnapshotConsumer*> consumers;
        SnapshotConsumer* studyFocus = nullptr;
        Row notify, notifyPermission, pushEnable, pushState, print, macSettings;
        std::function<morvane::Task<void>(ExamAsk ask, bool notificationsOn)> examAsk;
        std::function<void(bool on)> setWakeLock;
        // Blocking: run off the main loop.
        std::function<std::string(MusicRequest request)> music;
        std::function<std::shared_ptr<GoogleSignIn>()> makeGoogleSignIn;
        // The page that posted the messages so far is gone: another committed in the main
        // view, or its web process ended.
        std::function<void()> pageGone;
    };

    PageBridge(const Defaults& defaults, Observed<Chrome>& chrome, Observed<std::optional<PlannerSnapshot>>& snapshot,
               Features features);

    morvane::Task<Result> handle(morvane::JSONValue message);

    // The sign-in under way, if any.
    [[nodiscard]] const std::shared_ptr<GoogleSignIn>& google() const { return google_; }

private:
    void chromeMessage(const morvane::JSONObject& message);
    void snapshotMessage(const morvane::JSONObject& message);
    // The snapshot with the newest text read, for a message that needs it at once.
    const std::optional<PlannerSnapshot>& current();
    void readNewest();
    static morvane::Task<void> readOffLoop(PageBridge* bridge, std::weak_ptr<bool> alive,
                                           std::shared_ptr<const std::string> text, std::uint64_t generation);
    void hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t generation);
    void scheduleFanOut();
    void fanOut();
    morvane::Task<Result> examAskMessage(morvane::JSONObject message);
    morvane::Task<Result> musicMessage(morvane::JSONObject message);
    morvane::Task<Result> googleMessage();
    [[nodiscard]] bool siteOverridden() const;

    const Defaults& defaults_;
    Observed<Chrome>& chrome_;
    Observed<std::optional<PlannerSnapshot>>& snapshot_;
    Features features_;
    std::shared_ptr<GoogleSignIn> google_;
    // The answer of the sign-in under way, for later asks while it runs.
    morvane::OneShotEvent<Result> googleAnswer_;
    // What readers and consumers were last told, kept from the first change after it until
    // the fan-out that follows, which skips a burst that came back to it.
    std::optional<PlannerSnapshot> told_;
    bool fanOutPending_ = false;
    // The newest snapshot text, counted: the held snapshot was read from the text of `heldText_`
    // (this bridge alone sets the snapshot).
    std::shared_ptr<const std::string> newestText_;
    std::uint64_t newestTextCount_ = 0, heldText_ = 0;
    bool reading_ = false;
    // The telling waits for the read under way.
    bool fanOutAfterRead_ = false;
    // A telling's tasks are running: the next telling is set once they have.
    bool measuring_ = false;
    static constexpr int kRest = 19;
    // A thread of its own costs more than reading a shorter text (about 0.4 ms) on the loop.
    static constexpr std::size_t kReadOnAThread = 64 * 1024;
    morvane::MainLoop::Duration restUntil_{0};                    // on the loop's clock: no telling before it
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the posted fan-out
};

}  // namespace talvor
