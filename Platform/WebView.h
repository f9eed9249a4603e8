#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// The one web view that shows the planner's site. Values cross into and out of the page as
// JSON values; the page's undefined is an absent value.
class WebView {
public:
    // What a script gives back, and what a message handler answers: a value, or an error text.
    struct Result {
        std::optional<morvane::JSONValue> value;
        std::optional<std::string> error;
    };
    enum class LoadEvent { started, committed, finished, failed };
    // A failed load comes with the error's description; the other events with "".
    using LoadObserver = std::function<void(LoadEvent event, const std::string& error)>;
    // Called on the main loop with the posted object; its task's result is the reply, given once.
    using MessageHandler = std::function<morvane::Task<Result>(morvane::JSONValue message)>;

    virtual ~WebView() = default;

    virtual void load(const std::string& url) = 0;
    virtual void setLoadObserver(LoadObserver observer) = 0;
    // Runs script text in the page; its result and any error are dropped.
    virtual void evaluate(const std::string& script) = 0;
    // Runs `body` as the body of an asynchronous function whose parameters are the members of
    // `arguments` (names that are script identifiers), and awaits what it returns, a promise
    // included; what it throws is the error.
    virtual morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) = 0;
    // The page posts with window.webkit.messageHandlers.<name>.postMessage(object), which
    // resolves to the reply's value or rejects with its error.
    virtual void setMessageHandler(const std::string& name, MessageHandler handler) = 0;
};

}  // namespace talvor
