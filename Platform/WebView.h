#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// The one web view that shows the planner's site. Values cross into and out of the page as
// JSON values; the page's undefined is an absent value.
class WebView {
public:
    // What a script gives back, and what a message handler answers: a value, or an error text.
    // A script's or a handler's answer: its value (none for undefined), or the message of
    // what it threw.
    struct Result {
        std::optional<morvane::JSONValue> value;
        std::optional<std::string> error;
        // Of a message's reply given at once: the handler would give the same message text the
        // same reply again, and do nothing more, for as long as this says so; the view may then
        // answer a repeat from the same page itself (RepeatedReply.h). Empty: never.
        std::function<bool()> repeats = {};

        [[nodiscard]] static Result ok(std::optional<morvane::JSONValue> value) { return {std::move(value), {}}; }
        [[nodiscard]] static Result failure(std::string error) { return {std::nullopt, std::move(error)}; }
    };
    // `processEnded`: the page's web process ended (crashed or was killed).
    enum class LoadEvent { started, committed, finished, failed, processEnded };
    // What a failed load reports; the other events come with the default.
    struct LoadFailure {
        // `network`: the URL-loading errors (network, resolver, TLS, I/O); `cancelled`: a load
        // cut short by another or by a policy decision.
        enum class Domain { none, network, cancelled, other } domain = Domain::none;
        bool afterCommit = false;
        std::string description;
    };
    using LoadObserver = std::function<void(LoadEvent event, const LoadFailure& failure)>;
    // `cacheOnly`: answered from the web cache only, never from the network.
    enum class CachePolicy { protocolDefault, cacheOnly };
    // A message's long text (the field the page's side of the bridge sends apart,
    // RelayedMessage.h): in hand when it crossed within its message, else unread behind a reader
    // that copies it out of the page's script value on the main loop, milliseconds for megabytes.
    class LongText {
    public:
        using Reader = std::function<std::string()>;
        explicit LongText(std::string text) : text_(std::move(text)) {}
        explicit LongText(Reader reader) : reader_(std::move(reader)) {}
        [[nodiscard]] bool unread() const { return bool(reader_); }
        // The text, read at the first call.
        const std::string& text() {
            if (reader_) text_ = std::exchange(reader_, nullptr)();
            return text_;
        }
        [[nodiscard]] std::string take() {
            text();
            return std::move(text_);
        }

    private:
        Reader reader_;
        std::string text_;
    };
    // A message as the page posted it: `head`, the whole message but for its long text, which has
    // 0 in the long text's field, and that text.
    struct Message {
        morvane::JSONValue head;
        std::string field;
        std::optional<LongText> longText;

        explicit Message(morvane::JSONValue whole) : head(std::move(whole)) {}
        Message(morvane::JSONObject head, std::string field, LongText text)
            : head(std::move(head)), field(std::move(field)), longText(std::move(text)) {}
        // The whole message, its long text read and in place.
        [[nodiscard]] morvane::JSONValue whole() &&;
    };
    // A handler's reply: given at once, or the result of its task once that ends.
    using Reply = std::variant<Result, morvane::Task<Result>>;
    // Called on the main loop with each message as it arrives, in the order the page posted them;
    // the reply is given once, in the turn that brought the message where the handler gives it at
    // once.
    using MessageHandler = std::function<Reply(Message message)>;

    // What the view does with a navigation before it starts, or with a response before it is
    // shown (a response is never cancelled by the policy).
    enum class PolicyDecision { allow, cancel, download };
    // `unknown`: the view does not say which frame a link navigates.
    enum class NavigationTarget { mainFrame, subframe, newWindow, unknown };
    struct NavigationAction {
        std::optional<std::string> url;
        NavigationTarget target = NavigationTarget::mainFrame;
        bool asDownload = false;
    };
    struct NavigationResponse {
        std::optional<std::string> url;
        bool mainFrame = false;  // the main frame's main resource
        bool canShow = true;     // the view can show its MIME type
        // The navigation that asked for it came from the user's click or key press.
        bool userGesture = false;
    };
    using ActionPolicy = std::function<PolicyDecision(const NavigationAction& action)>;
    using ResponsePolicy = std::function<PolicyDecision(const NavigationResponse& response)>;

    virtual ~WebView() = default;

    virtual void load(const std::string& url, CachePolicy policy = CachePolicy::protocolDefault) = 0;
    // Loads the shown page again, as the user's reload does.
    virtual void reload() = 0;
    virtual void setLoadObserver(LoadObserver observer) = 0;
    // The main frame's address now (the one being loaded, once a load has started); none
    // before the first load.
    [[nodiscard]] virtual std::optional<std::string> currentURL() const = 0;
    // Runs script text in the page; its result and any error are dropped.
    virtual void evaluate(const std::string& script) = 0;
    // Runs `body` as the body of an asynchronous function whose parameters are the members of
    // `arguments` (names that are script identifiers), and awaits what it returns, a promise
    // included; what it throws is the error.
    virtual morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) = 0;
    // The page's main frame posts with window.webkit.messageHandlers.<name>.postMessage(object),
    // which resolves to the reply's value or rejects with its error. Embedded frames cannot post.
    virtual void setMessageHandler(const std::string& name, MessageHandler handler) = 0;
    // Asked on the main loop for each navigation and response; answers at once.
    virtual void setNavigationPolicy(ActionPolicy action, ResponsePolicy response) = 0;
};

inline morvane::JSONValue WebView::Message::whole() && {
    if (!longText) return std::move(head);
    std::optional<morvane::JSONObject> object = std::move(head).objectValue();
    if (!object) return morvane::JSONValue();
    // Ill-formed UTF-8 becomes U+FFFD here, as the JSON reader takes it.
    object->set(field, morvane::JSONValue(longText->take()));
    return morvane::JSONValue(*std::move(object));
}

}  // namespace talvor
