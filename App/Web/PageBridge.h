#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Services/SnapshotFacts.h"
#include "App/Web/Chrome.h"
#include "App/Web/GoogleSignIn.h"
#include "App/Web/Observed.h"
#include "App/Web/SnapshotPacing.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/WebView.h"

namespace talvor {

// A feature that follows the planner's state: told the facts read once for every consumer from
// each new snapshot, or none, which hold that snapshot (`facts.snapshot()`).
class SnapshotConsumer {
public:
    virtual ~SnapshotConsumer() = default;
    virtual void update(const SnapshotFacts& facts) = 0;
};

// Answers the page's "planner" messages, one reply each: an object whose "type" names it. A
// snapshot is answered at once; its text is read and told at the pace SnapshotPacing keeps.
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
        // The program's zone, which the consumers' facts are read in; a bridge needs one.
        std::shared_ptr<const icu::TimeZone> zone;
        Row notify, notifyPermission, pushEnable, pushState, print, macSettings;
        std::function<morvane::Task<void>(ExamAsk ask, bool notificationsOn)> examAsk;
        std::function<void(bool on)> setWakeLock;
        // Called in the order the page sent its messages, which the players get them in.
        std::function<morvane::Task<std::string>(MusicRequest request)> music;
        std::function<std::shared_ptr<GoogleSignIn>()> makeGoogleSignIn;
        // The page that posted the messages so far is gone: another committed in the main
        // view, or its web process ended.
        std::function<void()> pageGone;
        // The clock the snapshot's pacing measures the consumers' tellings on; empty: the loop's.
        SnapshotPacing::Now pacingClock;
    };

    PageBridge(const Defaults& defaults, Observed<Chrome>& chrome, Observed<std::optional<PlannerSnapshot>>& snapshot,
               Features features);

    // The reply to a message as the view hands it on: given at once where nothing is awaited (a
    // snapshot, changed or not, is answered in the turn that brought it, its text unread), else
    // the task that gives it.
    WebView::Reply reply(WebView::Message message);
    // As `reply`, to a whole message, its answer awaited.
    morvane::Task<Result> handle(morvane::JSONValue message);

    // The facts of the snapshot held now, read once for it: what the consumers are told and what
    // the views draw their due dates from.
    [[nodiscard]] const SnapshotFacts& facts();

    // The sign-in under way, if any.
    [[nodiscard]] const std::shared_ptr<GoogleSignIn>& google() const { return google_; }

private:
    // The answer of a message answered without a wait; none, and the message left as it came,
    // for the others.
    std::optional<Result> answerAtOnce(WebView::Message& message);
    morvane::Task<Result> handleWhole(morvane::JSONObject message);
    void chromeMessage(const morvane::JSONObject& message);
    void snapshotMessage(WebView::Message message);
    // Tells the snapshot's readers, then the consumers.
    void tell();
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
    SnapshotPacing pacing_;
    SnapshotFacts facts_;
    std::uint64_t factsVersion_ = 0;
};

}  // namespace talvor
