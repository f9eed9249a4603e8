#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/RepeatedReply.h"
#include "Platform/WebView.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// The page answers `call` from `answers`, in order, after `callTime`; then undefined. A message's
// reply that repeats answers the same message again, until a load event, as the real view's does.
class FakeWebView final : public talvor::WebView {
public:
    explicit FakeWebView(CallLog& log) : log_(log) {}

    std::deque<Result> answers;
    morvane::MainLoop::Duration callTime{0};
    // The main frame's address: the last one loaded, or where the page went.
    std::optional<std::string> shownURL;

    void load(const std::string& url, CachePolicy policy = CachePolicy::protocolDefault) override {
        log_.add("web.load " + url + (policy == CachePolicy::cacheOnly ? " cacheOnly" : ""));
        shownURL = url;
    }
    std::optional<std::string> currentURL() const override { return shownURL; }
    void reload() override { log_.add("web.reload"); }
    void setLoadObserver(LoadObserver observer) override { observer_ = std::move(observer); }
    void evaluate(const std::string& script) override { log_.add("web.evaluate " + script); }
    morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) override {
        log_.add("web.call " + body + " " + morvane::JSONValue(std::move(arguments)).description());
        co_await morvane::sleep(callTime);
        if (answers.empty()) co_return Result{};
        Result answer = std::move(answers.front());
        answers.pop_front();
        co_return answer;
    }
    void setMessageHandler(const std::string& name, MessageHandler handler) override {
        handlers_[name] = std::move(handler);
        repeated_.forget();
    }
    void setNavigationPolicy(ActionPolicy action, ResponsePolicy response) override {
        actionPolicy = std::move(action);
        responsePolicy = std::move(response);
    }
    // The messages posted that reached their handler.
    int handled = 0;
    // What the web host answers the view's policy questions.
    ActionPolicy actionPolicy;
    ResponsePolicy responsePolicy;

    // What the page would do: a load event, a posted message (its reply is the task's).
    void loadEvent(LoadEvent event, LoadFailure failure = {}) {
        repeated_.forget();
        observer_(event, failure);
    }
    morvane::Task<Result> post(const std::string& name, morvane::JSONValue message) {
        std::string text;
        morvane::JSONWriter::write(message, text);
        return handed(name, text, Message(std::move(message)));
    }
    // A message whose `field` is a long text long enough to cross apart, as the relay posts it:
    // handed on with that text unread, its read logged.
    morvane::Task<Result> postLong(const std::string& name, morvane::JSONValue message, const std::string& field) {
        auto [head, text] = split(std::move(message), field);
        LongText unread([this, field, text = std::move(text)] {
            log_.add("web.read " + field);
            return text;
        });
        return handed(name, std::nullopt, Message(std::move(head), field, std::move(unread)));
    }
    // A message whose `field` is a long text short enough to cross within its message: handed on
    // with that text in hand.
    morvane::Task<Result> postWithin(const std::string& name, morvane::JSONValue message, const std::string& field) {
        auto [head, text] = split(std::move(message), field);
        std::string relayed;
        morvane::JSONWriter::write(morvane::JSONValue(head), relayed);
        relayed += "\n\"" + field + "\"\n" + text;  // as the relay writes it
        return handed(name, relayed, Message(std::move(head), field, LongText(std::move(text))));
    }
    // Whether the handler replies to `message` at once, in the turn that brought it.
    bool repliesAtOnce(const std::string& name, morvane::JSONValue message) {
        repeated_.forget();
        return std::holds_alternative<Result>(handlers_.at(name)(Message(std::move(message))));
    }

private:
    static morvane::Task<Result> given(Result result) { co_return result; }
    // A message handed on, unless the reply kept for its text answers it; `text` none: a long text
    // left unread, never answered that way.
    morvane::Task<Result> handed(const std::string& name, std::optional<std::string> text, Message message) {
        if (const Result* again = text ? repeated_.again(name, *text) : nullptr) return given(*again);
        ++handled;
        Reply reply = handlers_.at(name)(std::move(message));
        repeated_.replied(name, text, reply);
        return replied(std::move(reply));
    }
    static morvane::Task<Result> replied(Reply reply) {
        if (Result* now = std::get_if<Result>(&reply)) return given(std::move(*now));
        return std::get<morvane::Task<Result>>(std::move(reply));
    }
    // The message with 0 in `field`, and the text that was there.
    static std::pair<morvane::JSONObject, std::string> split(morvane::JSONValue message, const std::string& field) {
        morvane::JSONObject head = *std::move(message).objectValue();
        std::string text = head[field] ? head[field]->stringValue().value_or("") : "";
        head.set(field, 0);
        return {std::move(head), std::move(text)};
    }

    CallLog& log_;
    LoadObserver observer_;
    std::map<std::string, MessageHandler> handlers_;
    talvor::RepeatedReply repeated_;
};

}  // namespace testsupport
