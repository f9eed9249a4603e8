#pragma once

#include <string>

#include "Platform/Notifications.h"
#include "tests/support/CallLog.h"

namespace testsupport {

// A notification centre that answers from `current`; a request for permission turns an
// undetermined status into `afterRequest`. Added requests are logged as
// "notifications.add <id> <title>|<body> category=<c>", failing when `failAdds`.
class FakeNotifications final : public talvor::Notifications {
public:
    explicit FakeNotifications(CallLog& log) : log_(log) {}

    Status current = Status::notDetermined;
    Status afterRequest = Status::authorized;
    bool failAdds = false;

    morvane::Task<Status> status() override {
        log_.add("notifications.status");
        co_return current;
    }
    morvane::Task<bool> requestAuthorization() override {
        log_.add("notifications.request");
        if (current == Status::notDetermined) current = afterRequest;
        co_return true;
    }
    morvane::Task<bool> add(Request request) override {
        std::string line = "notifications.add " + request.identifier + " " + request.title + "|" + request.body;
        if (request.category) line += " category=" + *request.category;
        log_.add(line);
        co_return !failAdds;
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
