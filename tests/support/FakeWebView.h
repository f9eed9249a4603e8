#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/UnreadMessages.h"
#include "Platform/WebView.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// The page answers `call` from `answers`, in order, after `callTime`; then undefined.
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
        answered_.erase(name);
    }
    void setEarlyHandler(const std::string& name, EarlyHandler early) override {
        earlyHandlers_[name] = std::move(early);
    }
    void setAgainHandler(const std::string& name, AgainHandler again) override {
        againHandlers_[name] = std::move(again);
        answered_.erase(name);
    }
    void setNavigationPolicy(ActionPolicy action, ResponsePolicy response) override {
        actionPolicy = std::move(action);
        responsePolicy = std::move(response);
    }
    // What the web host answers the view's policy questions.
    ActionPolicy actionPolicy;
    ResponsePolicy responsePolicy;

    // What the page would do: a load event, a posted message (its reply is the task's).
    void loadEvent(LoadEvent event, LoadFailure failure = {}) { observer_(event, failure); }
    morvane::Task<Result> post(const std::string& name, morvane::JSONValue message) {
        unread_.readAll();
        Reply reply = handlers_.at(name)(std::move(message));
        if (Result* now = std::get_if<Result>(&reply)) return given(std::move(*now));
        return std::get<morvane::Task<Result>>(std::move(reply));
    }
    // A message whose `field` is a long text, as the relay posts it: answered before that text is
    // read where the early handler does so, the whole message handed on later.
    morvane::Task<Result> postLong(const std::string& name, morvane::JSONValue message, const std::string& field) {
        const auto early = earlyHandlers_.find(name);
        if (early != earlyHandlers_.end() && message.objectValue()) {
            morvane::JSONObject head = *message.objectValue();
            head.set(field, 0);
            if (std::optional<EarlyAnswer> answer = early->second(head)) {
                log_.add("web.answered before reading " + field);
                unread_.add([message = std::move(message)] { return message; }, std::move(answer->whole),
                            answer->newestOnly);
                return given(std::move(answer->reply));
            }
        }
        return post(name, std::move(message));
    }
    // A message whose `field` is a long text short enough to cross within its message: answered
    // again where the again handler does so when it is the message answered last, at once and
    // without an error, and then remembered as that message.
    morvane::Task<Result> postWithin(const std::string& name, morvane::JSONValue message, const std::string& field) {
        const auto last = answered_.find(name);
        if (last != answered_.end() && last->second.first == message && unread_.empty()) {
            if (std::optional<Result> again = againHandlers_.at(name)(last->second.second)) {
                log_.add("web.answered again");
                return given(*std::move(again));
            }
        }
        answered_.erase(name);
        unread_.readAll();
        Reply reply = handlers_.at(name)(message);
        Result* now = std::get_if<Result>(&reply);
        if (!now) return std::get<morvane::Task<Result>>(std::move(reply));
        const auto again = againHandlers_.find(name);
        if (again != againHandlers_.end() && again->second && !now->error && message.objectValue()) {
            morvane::JSONObject head = *message.objectValue();
            head.set(field, 0);
            answered_.emplace(name, std::pair{std::move(message), std::move(head)});
        }
        return given(std::move(*now));
    }
    // Whether the handler replies to `message` at once, in the turn that brought it.
    bool repliesAtOnce(const std::string& name, morvane::JSONValue message) {
        return std::holds_alternative<Result>(handlers_.at(name)(std::move(message)));
    }

private:
    static morvane::Task<Result> given(Result result) { co_return result; }

    CallLog& log_;
    LoadObserver observer_;
    std::map<std::string, MessageHandler> handlers_;
    std::map<std::string, EarlyHandler> earlyHandlers_;
    std::map<std::string, AgainHandler> againHandlers_;
    std::map<std::string, std::pair<morvane::JSONValue, morvane::JSONObject>> answered_;
    talvor::UnreadMessages unread_;
};

}  // namespace testsupport
