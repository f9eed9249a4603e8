/*
 * Keeps notification requests in memory and writes each as one line of text for the log. `add`
 * files a request by its trigger: without one it counts as shown at once, with one it waits in
 * `requests`, where no clock ever fires it. The user's answers go the other way, from the test
 * through the handler the program has set. The delays let a test have other work happen while
 * `add` or `pending` is under way.
 */
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Notifications.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// One line for a request, as the fakes log it:
// "due-a1 [DUE] Title / Body {assignmentId=a1} @2025-03-11 08:00", "later-a1 … +3600s".
inline std::string describe(const talvor::Notifications::Request& request) {
    const auto& content = request.content;
    std::string line = request.identifier;
    // Category, subtitle and user info are left out when empty, so a plain request reads "id Title
    // / Body".
    if (!content.category.empty()) line += " [" + content.category + "]";
    line += " " + content.title;
    if (!content.subtitle.empty()) line += " (" + content.subtitle + ")";
    line += " / " + content.body;
    if (!content.userInfo.empty()) {
        line += " {";
        bool first = true;
        for (const auto& [key, value] : content.userInfo) {
            line += (first ? "" : ",") + key + "=" + value;
            first = false;
        }
        line += "}";
    }
    if (!content.sound) line += " silent";
    if (const auto* calendar = std::get_if<talvor::Notifications::CalendarTrigger>(&request.trigger)) {
        char when[40];
        // Pads with zeros, so 8:05 on 11 March 2025 becomes " @2025-03-11 08:05". A request with
        // neither kind of trigger gets no suffix.
        std::snprintf(when, sizeof when, " @%04d-%02d-%02d %02d:%02d", calendar->year, calendar->month, calendar->day,
                      calendar->hour, calendar->minute);
        line += when;
    } else if (const auto* interval = std::get_if<talvor::Notifications::IntervalTrigger>(&request.trigger)) {
        line += " +" + std::to_string(static_cast<long long>(interval->seconds)) + "s";
    }
    return line;
}

// The notification centre in memory. `add` and `pending` each take their delay before they
// answer; every call is logged. `respond` plays the user's choice.
class FakeNotifications final : public talvor::Notifications {
public:
    explicit FakeNotifications(CallLog& log) : log_(log) {}

    morvane::MainLoop::Duration addTime{0};
    morvane::MainLoop::Duration pendingTime{0};
    // Requests pending, in the order added; a test may plant some.
    std::vector<Request> requests;
    std::vector<Category> categories;
    std::vector<std::string> shown;

    // The answer to `authorization`; a request turns an undetermined one into `afterRequest`.
    Authorization current = Authorization::authorized;
    Authorization afterRequest = Authorization::authorized;

    morvane::Task<Authorization> authorization() override {
        log_.add("notifications.status");
        co_return current;
    }
    morvane::Task<void> requestAuthorization() override {
        log_.add("notifications.request");
        // Only an undecided state changes; an answer already given stands, however often the
        // program asks.
        if (current == Authorization::notDetermined) current = afterRequest;
        co_return;
    }
    void setCategories(std::vector<Category> categories) override {
        log_.add("notifications.setCategories " + std::to_string(categories.size()));
        // The parameter hides the field, so `this->` is needed to reach the field.
        this->categories = std::move(categories);
    }
    morvane::Task<void> add(Request request) override {
        // Logged before the wait, so the log shows when the request was made, not when it took
        // effect.
        log_.add("notifications.add " + describe(request));
        co_await morvane::sleep(addTime);
        // Runs after the wait, so the old request of the same identifier stays pending until then,
        // and its replacement goes to the end of the order. `shown` is not searched, so an
        // identifier shown twice is there twice.
        std::erase_if(requests, [&](const Request& r) { return r.identifier == request.identifier; });
        if (std::holds_alternative<std::monostate>(request.trigger))
            shown.push_back(request.identifier);
        else
            requests.push_back(std::move(request));
    }
    morvane::Task<std::vector<Request>> pending() override {
        log_.add("notifications.pending");
        co_await morvane::sleep(pendingTime);
        // Copied after the wait, so the answer includes what was added or removed meanwhile.
        co_return requests;
    }
    void removePending(std::vector<std::string> identifiers) override {
        std::string line = "notifications.removePending";
        for (const auto& identifier : identifiers) line += " " + identifier;
        log_.add(line);
        // Unknown identifiers are ignored and `shown` is left alone. A request whose `add` is
        // still waiting is not in the list yet, so removing it here does not stop it from being
        // added.
        std::erase_if(requests, [&](const Request& r) {
            return std::find(identifiers.begin(), identifiers.end(), r.identifier) != identifiers.end();
        });
    }
    std::vector<std::string> delivered() const override { return shown; }
    void setResponseHandler(ResponseHandler handler) override { handler_ = std::move(handler); }

    // The program must have set its handler first. The caller gets the handler's task and can
    // await it to know the response was dealt with.
    morvane::Task<void> respond(Response response) { return handler_(std::move(response)); }

    // The pending identifiers, in order.
    std::vector<std::string> identifiers() const {
        std::vector<std::string> ids;
        for (const auto& r : requests) ids.push_back(r.identifier);
        return ids;
    }

private:
    CallLog& log_;
    ResponseHandler handler_;
};

}  // namespace testsupport
