#include "App/Web/PageBridge.h"

#include "Morvane/Model/RecordReading.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::record::text;

using Result = WebView::Result;

bool flag(const JSONObject& message, std::string_view key) {
    auto value = message[key];
    return value && value->boolValue().value_or(false);
}

morvane::Task<WebView::Result> runRow(const PageBridge::Row& row, JSONObject message) {
    if (!row) co_return Result::ok(true);
    co_return co_await row(std::move(message));
}

}  // namespace

PageBridge::PageBridge(const Defaults& defaults, Observed<Chrome>& chrome,
                       Observed<std::optional<PlannerSnapshot>>& snapshot, Features features)
    : defaults_(defaults), chrome_(chrome), snapshot_(snapshot), features_(std::move(features)) {}

bool PageBridge::siteOverridden() const {
    return defaults_.text("plannerURL").has_value();
}

morvane::Task<WebView::Result> PageBridge::handle(JSONValue body) {
    auto object = body.objectValue();
    if (!object) co_return Result::failure("Bad message");
    const JSONObject message = *object;
    const auto type = text(message["type"]);
    if (!type) co_return Result::failure("Bad message");

    if (*type == "chrome") {
        chromeMessage(message);
        co_return Result::ok(true);
    }
    if (*type == "snapshot") {
        snapshotMessage(message);
        co_return Result::ok(true);
    }
    if (*type == "notify") co_return co_await runRow(features_.notify, message);
    if (*type == "examAsk") co_return co_await examAskMessage(message);
    if (*type == "notifyPermission") co_return co_await runRow(features_.notifyPermission, message);
    if (*type == "pushEnable") co_return co_await runRow(features_.pushEnable, message);
    if (*type == "pushState") co_return co_await runRow(features_.pushState, message);
    if (*type == "wakeLock") {
        if (features_.setWakeLock) features_.setWakeLock(flag(message, "on"));
        co_return Result::ok(true);
    }
    if (*type == "music") co_return co_await musicMessage(message);
    if (*type == "print") co_return co_await runRow(features_.print, message);
    if (*type == "macSettings") {
        if (!features_.macSettings) co_return Result::ok(JSONObject());
        co_return co_await features_.macSettings(message);
    }
    if (*type == "google") co_return co_await googleMessage();
    co_return Result::failure("Unknown message " + shortQuote(*type));
}

void PageBridge::chromeMessage(const JSONObject& message) {
    Chrome chrome = chrome_.get();
    if (auto width = message["sidebarWidth"]) chrome.sidebarWidth = width->numberValue().value_or(chrome.sidebarWidth);
    for (auto [key, colour] : {std::pair{"sidebarBg", &chrome.sidebarBg},
                               {"sidebarBorder", &chrome.sidebarBorder},
                               {"mainBg", &chrome.mainBg}}) {
        if (auto css = text(message[key]))
            if (auto parsed = CSSColor::parse(*css)) *colour = *parsed;
    }
    chrome.dark = flag(message, "dark");
    chrome.theme = text(message["theme"]).value_or("system");
    chrome_.set(std::move(chrome));
}

void PageBridge::snapshotMessage(const JSONObject& message) {
    auto data = text(message["data"]);
    if (!data) return;
    // The page posts its snapshot again and again unchanged: the same text is the same snapshot.
    if (newestText_ && *data == *newestText_) return;
    newestText_ = std::make_shared<const std::string>(std::move(*data));
    ++newestTextCount_;
    readNewest();
}

void PageBridge::readNewest() {
    if (reading_ || heldText_ == newestTextCount_) return;
    reading_ = true;
    morvane::spawn(readOffLoop(this, alive_, newestText_, newestTextCount_));
}

morvane::Task<void> PageBridge::readOffLoop(PageBridge* bridge, std::weak_ptr<bool> alive,
                                            std::shared_ptr<const std::string> text, std::uint64_t generation) {
    std::optional<PlannerSnapshot> snapshot;
    if (text->size() < kReadOnAThread) {
        snapshot = PlannerSnapshot::decode(*text);
    } else {
        auto read = [text] { return PlannerSnapshot::decode(*text); };
        snapshot = co_await morvane::offload(std::move(read));
    }
    if (alive.expired()) co_return;
    bridge->reading_ = false;
    bridge->hold(std::move(snapshot), generation);
    if (bridge->fanOutAfterRead_) {
        bridge->fanOutAfterRead_ = false;
        bridge->fanOut();
    }
    bridge->readNewest();
}

const std::optional<PlannerSnapshot>& PageBridge::current() {
    if (heldText_ != newestTextCount_) hold(PlannerSnapshot::decode(*newestText_), newestTextCount_);
    return snapshot_.get();
}

void PageBridge::hold(std::optional<PlannerSnapshot> snapshot, std::uint64_t generation) {
    // A read that ended after a later text was read at once is older than what is held.
    if (generation <= heldText_) return;
    heldText_ = generation;
    if (snapshot == snapshot_.get()) return;
    std::optional<PlannerSnapshot> replaced = snapshot_.exchange(std::move(snapshot));
    if (fanOutPending_) return;
    told_ = std::move(replaced);
    fanOutPending_ = true;
    if (!measuring_) scheduleFanOut();
}

void PageBridge::scheduleFanOut() {
    morvane::MainLoop& loop = morvane::MainLoop::current();
    auto run = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) fanOut();
    };
    const morvane::MainLoop::Duration now = loop.now();
    if (now >= restUntil_) {
        loop.post(std::move(run));
    } else {
        loop.after(restUntil_ - now, std::move(run));
    }
}

void PageBridge::fanOut() {
    // Once, for the newest text of the burst, whose read is under way.
    if (reading_) {
        fanOutAfterRead_ = true;
        return;
    }
    fanOutPending_ = false;
    const std::optional<PlannerSnapshot>& held = snapshot_.get();
    const bool undone = held == told_;
    told_.reset();
    if (undone) return;
    morvane::MainLoop& loop = morvane::MainLoop::current();
    const morvane::MainLoop::Duration started = loop.now();
    snapshot_.tell();
    if (!siteOverridden())
        for (SnapshotConsumer* consumer : features_.consumers) consumer->update(held);
    if (features_.studyFocus) features_.studyFocus->update(held);
    // What the telling started (a consumer's task starts on a later turn) runs before anything
    // posted after it: the telling's time counts until then.
    measuring_ = true;
    loop.post([this, alive = std::weak_ptr<bool>(alive_), started] {
        if (alive.expired()) return;
        morvane::MainLoop& loop = morvane::MainLoop::current();
        const morvane::MainLoop::Duration ended = loop.now();
        restUntil_ = ended + kRest * (ended - started);
        measuring_ = false;
        if (fanOutPending_) scheduleFanOut();
    });
}

morvane::Task<WebView::Result> PageBridge::examAskMessage(JSONObject message) {
    if (siteOverridden()) co_return Result::ok(true);
    ExamAsk ask{text(message["examId"]).value_or(""), text(message["topicId"]).value_or(""),
                text(message["topic"]).value_or(""), text(message["exam"]).value_or("")};
    if (ask.examId.empty() || ask.topicId.empty()) co_return Result::ok(false);
    const std::optional<PlannerSnapshot>& snapshot = current();
    const bool notificationsOn = snapshot ? snapshot->notificationsOn : true;
    if (features_.examAsk) co_await features_.examAsk(std::move(ask), notificationsOn);
    co_return Result::ok(true);
}

morvane::Task<WebView::Result> PageBridge::musicMessage(JSONObject message) {
    MusicRequest request{text(message["app"]).value_or(""), text(message["action"]).value_or(""), text(message["uri"]),
                         text(message["playlist"]), flag(message, "shuffle")};
    if (!features_.music) co_return Result::ok("error");
    auto run = [music = features_.music, request = std::move(request)] { return music(request); };
    std::string answer = co_await morvane::offload(std::move(run));
    co_return Result::ok(std::move(answer));
}

morvane::Task<WebView::Result> PageBridge::googleMessage() {
    // One sign-in at a time: a second ask shows the first again and gets its answer too (the
    // page that asked first may have gone since).
    if (google_) {
        google_->bringForward();
        const morvane::OneShotEvent<Result> answer = googleAnswer_;
        co_return co_await answer;
    }
    std::shared_ptr<GoogleSignIn> signIn = features_.makeGoogleSignIn ? features_.makeGoogleSignIn() : nullptr;
    if (!signIn) co_return Result::failure("Google sign-in is not available");
    google_ = signIn;
    googleAnswer_ = morvane::OneShotEvent<Result>();
    GoogleSignIn::Result result = co_await signIn->signIn();
    google_ = nullptr;
    Result answer;
    if (auto* tokens = std::get_if<GoogleSignIn::Tokens>(&result)) {
        answer = Result::ok(std::move(tokens->idToken));
    } else {
        const auto& failed = std::get<GoogleSignIn::Failure>(result);
        answer = Result::failure(failed.cancelled ? "cancelled" : failed.description);
    }
    googleAnswer_.complete(answer);
    co_return answer;
}

}  // namespace talvor
