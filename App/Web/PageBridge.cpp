/*
 * Sorts the page's messages by type and answers each on the spot or through a coroutine. `reply`
 * tries `answerAtOnce` first, which settles malformed messages, snapshots, chrome and the wake
 * lock; `handleWhole` sends the rest to a feature's row or to a handler here. Snapshot text goes
 * to the pacing, whose callback runs `tell`: the snapshot's readers first, then the consumers,
 * with facts cached by the snapshot's version. Overlapping Google asks share one sign-in.
 */
#include "App/Web/PageBridge.h"

#include <stdexcept>

#include "App/Services/ShellDefaults.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::record::text;

using Result = WebView::Result;

// A missing key or a value that is not a boolean counts as false.
bool flag(const JSONObject& message, std::string_view key) {
    auto value = message[key];
    return value && value->boolValue().value_or(false);
}

// The row is held by reference across the wait, so it must stay in place until the task ends; the
// message is the task's own.
morvane::Task<WebView::Result> runRow(const PageBridge::Row& row, JSONObject message) {
    if (!row) co_return Result::ok(true);
    co_return co_await row(std::move(message));
}

}  // namespace

// The later initialisers read `features_`, since the parameter is moved from by then; it is
// declared before `pacing_` and `facts_`, so it is built first. Moving those members would break
// this.
PageBridge::PageBridge(const Defaults& defaults, Observed<Chrome>& chrome,
                       Observed<std::optional<PlannerSnapshot>>& snapshot, Features features)
    : defaults_(defaults),
      chrome_(chrome),
      snapshot_(snapshot),
      features_(std::move(features)),
      pacing_(
          snapshot, [this](const std::optional<PlannerSnapshot>&) { tell(); }, {}, features_.pacingClock),
      facts_(features_.zone),
      factsVersion_(snapshot.version()) {
    if (!features_.zone) throw std::invalid_argument("the page bridge is made without the program's zone");
}

bool PageBridge::siteOverridden() const {
    return ShellDefaults::siteOverridden(defaults_);
}

WebView::Reply PageBridge::reply(WebView::Message message) {
    if (std::optional<Result> now = answerAtOnce(message)) return *std::move(now);
    // Reached only when `answerAtOnce` gave none, which it does only for an object whose type is a
    // text, so the dereference holds.
    return handleWhole(*std::move(message).whole().objectValue());
}

morvane::Task<WebView::Result> PageBridge::handle(JSONValue message) {
    WebView::Reply replied = reply(WebView::Message(std::move(message)));
    // The reply holds either a finished result or a task, and only the task needs a wait.
    if (Result* now = std::get_if<Result>(&replied)) co_return std::move(*now);
    co_return co_await std::get<morvane::Task<Result>>(std::move(replied));
}

std::optional<WebView::Result> PageBridge::answerAtOnce(WebView::Message& message) {
    // A type as long as a long text crosses apart as one (0 in its place): the message is made
    // whole before its type is read.
    if (message.field == "type") message = WebView::Message(std::move(message).whole());
    const auto object = message.head.objectValue();
    if (!object) return Result::failure("Bad message");
    const auto type = text((*object)["type"]);
    if (!type) return Result::failure("Bad message");
    if (*type == "snapshot") {
        // The page is told true whatever the message holds, even when no text is found in it.
        snapshotMessage(std::move(message));
        // The same text again, while it is still the newest, is skipped: the same reply, no more.
        Result answer = Result::ok(true);
        // Counted after the text was received: if the count is 7 here, the check holds until it
        // moves off 7. It captures `this`, so it must not run once the bridge is gone.
        answer.repeats = [this, newest = pacing_.newestCount()] { return pacing_.newestCount() == newest; };
        return answer;
    }
    // Returning before `whole()` leaves the message intact for `handleWhole`.
    if (*type != "chrome" && *type != "wakeLock") return std::nullopt;
    const JSONValue whole = std::move(message).whole();
    if (*type == "chrome") {
        chromeMessage(*whole.objectValue());
    } else if (features_.setWakeLock) {
        features_.setWakeLock(flag(*whole.objectValue(), "on"));
    }
    return Result::ok(true);
}

morvane::Task<WebView::Result> PageBridge::handleWhole(JSONObject message) {
    // `answerAtOnce` has already turned away messages without a text type, so `type` is
    // dereferenced unchecked below.
    const auto type = text(message["type"]);
    if (*type == "notify") co_return co_await runRow(features_.notify, message);
    if (*type == "examAsk") co_return co_await examAskMessage(message);
    if (*type == "notifyPermission") co_return co_await runRow(features_.notifyPermission, message);
    if (*type == "pushEnable") co_return co_await runRow(features_.pushEnable, message);
    if (*type == "pushState") co_return co_await runRow(features_.pushState, message);
    if (*type == "music") co_return co_await musicMessage(message);
    if (*type == "print") co_return co_await runRow(features_.print, message);
    if (*type == "macSettings") {
        // Without this feature the answer is an empty object, unlike the true that `runRow` gives
        // for an empty row.
        if (!features_.macSettings) co_return Result::ok(JSONObject());
        co_return co_await features_.macSettings(message);
    }
    if (*type == "google") co_return co_await googleMessage();
    co_return Result::failure("Unknown message " + shortQuote(*type));
}

void PageBridge::chromeMessage(const JSONObject& message) {
    // Works on a copy, so the readers are told at most once, by `set` at the end, and not at all
    // when nothing changed.
    Chrome chrome = chrome_.get();
    if (auto width = message["sidebarWidth"]) chrome.sidebarWidth = width->numberValue().value_or(chrome.sidebarWidth);
    for (auto [key, colour] : {std::pair{"sidebarBg", &chrome.sidebarBg},
                               {"sidebarBorder", &chrome.sidebarBorder},
                               {"mainBg", &chrome.mainBg}}) {
        // A colour that is missing or cannot be parsed keeps its present value, as does the width
        // above.
        if (auto css = text(message[key]))
            if (auto parsed = readCSSColor(*css)) *colour = *parsed;
    }
    // These two do not keep their old values: a message without them sets light and "system".
    chrome.dark = flag(message, "dark");
    chrome.theme = text(message["theme"]).value_or("system");
    chrome_.set(std::move(chrome));
}

void PageBridge::snapshotMessage(WebView::Message message) {
    // A planner's state is megabytes: the text moves on, compared but never copied.
    if (message.field == "data") return pacing_.receive(*std::move(message.longText));
    JSONValue* data = message.head.mutableMember("data");
    // Without a text in "data" nothing reaches the pacing, and the snapshot held stays.
    if (!data || !data->stringValue()) return;
    pacing_.receive(WebView::LongText(*std::move(*data).stringValue()));
}

const SnapshotFacts& PageBridge::facts() {
    // The first call after the version moves reads the facts anew, given the old ones too; later
    // calls at that version return the same object. The reference shows new contents after a later
    // rebuild.
    if (factsVersion_ != snapshot_.version()) {
        facts_ = SnapshotFacts(snapshot_.get(), facts_);
        factsVersion_ = snapshot_.version();
    }
    return facts_;
}

void PageBridge::tell() {
    snapshot_.tell();
    // A copy: a consumer's update may read what the bridge holds anew.
    const SnapshotFacts facts = this->facts();
    if (!siteOverridden())
        for (SnapshotConsumer* consumer : features_.consumers) consumer->update(facts);
    if (features_.studyFocus) features_.studyFocus->update(facts);
}

morvane::Task<WebView::Result> PageBridge::examAskMessage(JSONObject message) {
    // With the site overridden the ask is dropped, yet answered true.
    if (siteOverridden()) co_return Result::ok(true);
    ExamAsk ask{text(message["examId"]).value_or(""), text(message["topicId"]).value_or(""),
                text(message["topic"]).value_or(""), text(message["exam"]).value_or("")};
    // Both ids are required; the topic and exam texts may be empty.
    if (ask.examId.empty() || ask.topicId.empty()) co_return Result::ok(false);
    const std::optional<PlannerSnapshot>& snapshot = pacing_.current();
    // Until there is a snapshot, notifications count as on.
    const bool notificationsOn = snapshot ? snapshot->notificationsOn : true;
    if (features_.examAsk) co_await features_.examAsk(std::move(ask), notificationsOn);
    co_return Result::ok(true);
}

morvane::Task<WebView::Result> PageBridge::musicMessage(JSONObject message) {
    // `uri` and `playlist` stay optional, so a missing one differs from an empty one; a missing
    // app or action becomes "".
    MusicRequest request{text(message["app"]).value_or(""), text(message["action"]).value_or(""), text(message["uri"]),
                         text(message["playlist"]), flag(message, "shuffle")};
    // Given as a successful reply with the text "error", not as a failure.
    if (!features_.music) co_return Result::ok("error");
    co_return Result::ok(co_await features_.music(std::move(request)));
}

morvane::Task<WebView::Result> PageBridge::googleMessage() {
    // One sign-in at a time: a second ask shows the first again and gets its answer too (the
    // page that asked first may have gone since).
    if (google_) {
        google_->bringForward();
        // A local copy ties this ask to the sign-in it joined, since the member is replaced when
        // the next one starts.
        const morvane::OneShotEvent<Result> answer = googleAnswer_;
        co_return co_await answer;
    }
    std::shared_ptr<GoogleSignIn> signIn = features_.makeGoogleSignIn ? features_.makeGoogleSignIn() : nullptr;
    if (!signIn) co_return Result::failure("Google sign-in is not available");
    // Set before the wait, so that an ask arriving meanwhile joins this sign-in. The local
    // `signIn` keeps the object alive until this coroutine ends.
    google_ = signIn;
    googleAnswer_ = morvane::OneShotEvent<Result>();
    GoogleSignIn::Result result = co_await signIn->signIn();
    // Cleared before the waiting asks are answered, so an ask made from then on starts a new
    // sign-in.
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
