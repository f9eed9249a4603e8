#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"

namespace testsupport {

// The date service of a zone of the time-zone database ("UTC", "America/New_York").
inline morvane::JSDate datesIn(std::string_view zone) {
    const std::unique_ptr<icu::TimeZone> timeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), zone.size()))));
    return morvane::JSDate(*timeZone);
}

// A planner context that makes a test deterministic: the clock reads the time the test set
// (it moves only when the test moves it), and identifiers count up: "id1", "id2", …
// Copies of the context share the clock and the counter. Pass it wherever a
// `const PlannerContext&` is expected.
class TestContext {
public:
    explicit TestContext(double now, std::string_view zone = "UTC")
        : state_(std::make_shared<State>(State{now, 0})),
          context_{datesIn(zone), [state = state_] { return state->now; },
                   [state = state_] { return "id" + std::to_string(++state->issued); }} {}

    operator const morvane::PlannerContext&() const { return context_; }
    const morvane::PlannerContext& context() const { return context_; }
    const morvane::JSDate& dates() const { return context_.dates; }

    double now() const { return state_->now; }
    void setNow(double now) { state_->now = now; }
    void advance(double ms) { state_->now += ms; }
    // How many identifiers the context has handed out.
    int idsIssued() const { return state_->issued; }

private:
    struct State {
        double now;
        int issued;
    };
    std::shared_ptr<State> state_;
    morvane::PlannerContext context_;
};

}  // namespace testsupport
