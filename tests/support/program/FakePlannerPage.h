#pragma once

#include <memory>
#include <string>

#include "App/Web/WebController.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

// A web controller over the recording web view, for features that call the page: the test
// loads it, posts snapshots through the bridge, and reads the scripts from the log.
namespace testsupport {

// A signed-in snapshot with a ready 25-minute focus timer; `timer` and `top` replace members.
inline morvane::JSONObject plannerSnapshot(const morvane::JSONObject& timer = {}, const morvane::JSONObject& top = {}) {
    morvane::JSONObject timerObject{{"state", "ready"}, {"running", false}, {"secs", 1500},       {"total", 1500},
                                    {"endAt", 0},       {"classId", ""},    {"sessionTitle", ""}, {"kind", "focus"}};
    for (const auto& [key, value] : timer) timerObject.set(key, value);
    morvane::JSONObject snapshot{{"signedIn", true},
                                 {"locked", false},
                                 {"classes", morvane::JSONValue::Array{}},
                                 {"dueToday", 0},
                                 {"next", morvane::JSONValue::Array{}},
                                 {"focusMins", 0}};
    snapshot.set("timer", morvane::JSONValue(std::move(timerObject)));
    for (const auto& [key, value] : top) snapshot.set(key, value);
    return snapshot;
}

struct FakePlannerPage {
    static talvor::PageBridge::Features featuresIn(std::shared_ptr<const icu::TimeZone> zone) {
        talvor::PageBridge::Features features;
        features.zone = std::move(zone);
        return features;
    }

    // The snapshot's facts are read in `zone`, the process's where none.
    explicit FakePlannerPage(morvane::MainLoop& loop, CallLog& log, std::shared_ptr<const icu::TimeZone> zone = nullptr)
        : loop(loop), log(log), web(fakeWebHost(defaults, log, view, featuresIn(std::move(zone)))) {}

    morvane::MainLoop& loop;
    CallLog& log;
    FakeDefaults defaults{log};
    FakeWebView* view = nullptr;
    talvor::WebController web;

    // Built and loading; the log left empty.
    void start() {
        morvane::spawn(web.start());
        loop.runUntilIdle();
        log.take();
    }
    void finishLoad() {
        view->loadEvent(talvor::WebView::LoadEvent::finished);
        loop.runUntilIdle();
    }
    void post(const morvane::JSONObject& snapshot) {
        auto message = morvane::JSONValue(
            morvane::JSONObject{{"type", "snapshot"}, {"data", morvane::JSONValue(snapshot).description()}});
        morvane::spawn(web.bridge().handle(std::move(message)));
        loop.runUntilIdle();
    }
    // Started, loaded and showing `snapshot`.
    void ready(const morvane::JSONObject& snapshot = plannerSnapshot()) {
        start();
        finishLoad();
        post(snapshot);
    }
};

}  // namespace testsupport
