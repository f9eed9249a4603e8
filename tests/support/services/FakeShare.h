#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/ShareHost.h"
#include "tests/support/services/CallLog.h"

// Recording fakes of the share host: providers that answer what the test scripted, after a
// delay, and a request that logs its completion.
namespace testsupport {

class FakeProvider final : public talvor::ItemProvider {
public:
    FakeProvider(CallLog& log, int& inFlight, std::vector<std::string> types)
        : log_(log), inFlight_(inFlight), types_(std::move(types)) {}

    std::optional<talvor::SharedItem> item;  // what every loadItem gives; none: the load fails
    std::optional<std::string> data;         // what loadData gives
    morvane::MainLoop::Duration delay{10};
    bool overlapped = false;  // a load started while another was in flight

    std::vector<std::string> registeredTypeIdentifiers() const override { return types_; }
    morvane::Task<std::optional<talvor::SharedItem>> loadItem(std::string type) override {
        begin("loadItem " + type);
        co_await morvane::sleep(delay);
        --inFlight_;
        co_return item;
    }
    morvane::Task<std::optional<std::string>> loadData(std::string type) override {
        begin("loadData " + type);
        co_await morvane::sleep(delay);
        --inFlight_;
        co_return data;
    }

private:
    void begin(const std::string& call) {
        log_.add(call);
        if (inFlight_++ > 0) overlapped = true;
    }

    CallLog& log_;
    int& inFlight_;
    std::vector<std::string> types_;
};

class FakeShareRequest final : public talvor::ExtensionContext {
public:
    explicit FakeShareRequest(CallLog& log) : log_(log) {}
    std::vector<talvor::ExtensionItem> items;
    const std::vector<talvor::ExtensionItem>& inputItems() const override { return items; }
    void completeRequest() override { log_.add("share.complete"); }

private:
    CallLog& log_;
};

}  // namespace testsupport
