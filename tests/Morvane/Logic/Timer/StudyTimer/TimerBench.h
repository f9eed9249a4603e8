#pragma once

#include <memory>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/services/RecordingTimerHost.h"

namespace timertest {

// A study timer on a recording host and a virtual loop whose clock starts at 1000000 ms in
// America/New_York, signed out. The device identifier comes from the random 0.123456789.
struct TimerBench {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::RecordingTimerHost host;
    std::unique_ptr<morvane::StudyTimer> timer;
    std::vector<std::string> changes;  // observed field names, in order

    explicit TimerBench(double start = 1000000) : host(loop, start) { host.randoms = {0.123456789}; }

    morvane::StudyTimer& make(bool restore = true) {
        timer = std::make_unique<morvane::StudyTimer>(host);
        timer->setObserver([this](std::string_view field) { changes.emplace_back(field); });
        if (restore) timer->restore();
        return *timer;
    }
    void advance(double ms) { loop.advance(morvane::MainLoop::Duration(static_cast<long long>(ms))); }
    void settle() { loop.runUntilIdle(); }
    void setSetting(std::string_view key, morvane::JSONValue value) {
        morvane::JSONObject settings = *host.document.settings().objectValue();
        settings.set(key, std::move(value));
        host.document.set("settings", morvane::JSONValue(std::move(settings)));
    }
    void setDocument(std::string_view key, std::string_view json) {
        host.document.set(key, morvane::JSONParser::parse(json));
    }
    std::string documentText(std::string_view key) const {
        std::string out;
        if (const auto value = host.document[key]) morvane::JSONWriter::write(*value, out);
        return out;
    }
};

// The identifier texts node built for a clock reading and a random number:
// "d" + now in base 36 + digits 2-8 of the random in base 36, and the digits 2-6 alone.
struct NodeIds {
    std::string device;
    std::string runTail;
    std::string shortTail;  // digits 2-7: the shared record's
};
inline NodeIds nodeIds(double now, double random) {
    const morvane::JSONValue oracle =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("timer/js_numbers.json")));
    for (const morvane::JSONValue& row : *oracle["ids"]->arrayValue()) {
        const auto& cells = *row.arrayValue();
        if (*cells[0].numberValue() == now && *cells[1].numberValue() == random) {
            return {*cells[2].stringValue(), *cells[3].stringValue(), *cells[4].stringValue()};
        }
    }
    return {"(missing from the fixture)", "(missing from the fixture)", "(missing from the fixture)"};
}

}  // namespace timertest
