/*
 * Registers one intent with an optional ranged integer and a required entity, then performs it
 * with good and bad values. The host checks the values first and answers "refused" without running
 * the intent; a run ends as "answered", or as "failed" when it throws. The list of goal ids that
 * perform fills shows which calls got through.
 */
#include "Platform/IntentsHost.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"

namespace talvor {
namespace {

using Kind = IntentOutcome::Kind;

TEST(IntentsHost, ChecksValuesAsTheSystemWouldBeforeRunningTheIntent) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    IntentsHost host;
    std::vector<std::string> ran;
    IntentDefinition intent;
    intent.name = "Pick";
    intent.title = "Pick";
    IntentParameter count;
    count.name = "count";
    count.kind = IntentParameter::Kind::integer;
    count.title = "Count";
    // Both ends belong to the range: 1 and 180 are answered, 0 and 181 refused.
    count.range = {1, 180};
    IntentParameter what;
    what.name = "what";
    what.kind = IntentParameter::Kind::entity;
    what.entityType = "Goal";
    what.title = "Goal";
    // This sentence is the whole refusal when the value is missing; the other refusals begin with
    // the parameter's title.
    what.valueRequest = "Which goal?";
    what.required = true;
    intent.parameters = {count, what};
    intent.perform = [&ran](IntentValues values) -> morvane::Task<IntentAnswer> {
        // Neither at nor get is guarded here, because the host lets a call through only with
        // "what" present and of the entity kind.
        const auto& goal = std::get<IntentEntityValue>(values.at("what"));
        ran.push_back(goal.id);
        // The exception's text becomes the message of the failed outcome, so it must read as a
        // sentence for the user.
        if (goal.id == "boom") throw std::runtime_error("Page said no.");
        co_return IntentAnswer{"Picked " + goal.title + ".", {goal}};
    };
    host.registerIntent(intent);
    const IntentEntityValue read{"Goal", "g1", "Read", std::nullopt};
    struct Case {
        const char* name;
        IntentValues values;
        IntentOutcome outcome;
    };
    const Case cases[] = {
        {"missing: the value request", {{"count", std::int64_t{3}}}, {Kind::refused, "Which goal?", {}}},
        {"below the range",
         {{"count", std::int64_t{0}}, {"what", read}},
         {Kind::refused, "Count: 0 is outside 1-180.", {}}},
        {"lowest", {{"count", std::int64_t{1}}, {"what", read}}, {Kind::answered, "Picked Read.", {read}}},
        {"highest", {{"count", std::int64_t{180}}, {"what", read}}, {Kind::answered, "Picked Read.", {read}}},
        {"above", {{"count", std::int64_t{181}}, {"what", read}}, {Kind::refused, "Count: 181 is outside 1-180.", {}}},
        {"optional left out", {{"what", read}}, {Kind::answered, "Picked Read.", {read}}},
        {"text for a number",
         {{"count", std::string("3")}, {"what", read}},
         {Kind::refused, "Count: not a value of this kind.", {}}},
        {"another entity type",
         {{"what", IntentEntityValue{"Class", "c", "C", {}}}},
         {Kind::refused, "Goal: not a value of this kind.", {}}},
        {"a failure's sentence",
         {{"what", IntentEntityValue{"Goal", "boom", "B", {}}}},
         {Kind::failed, "Page said no.", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testsupport::runTask(loop, host.perform("Pick", c.values)), c.outcome);
    }
    // Of the nine cases five are refused and leave no id; lowest, highest and the one without a
    // count give "g1", and the throwing one still ran.
    EXPECT_EQ(ran, (std::vector<std::string>{"g1", "g1", "g1", "boom"}));
    // An unregistered name is refused like a bad value, not thrown.
    EXPECT_EQ(testsupport::runTask(loop, host.perform("Nope", {})).kind, Kind::refused);
    host.updateAppShortcutParameters();
    EXPECT_EQ(host.parameterUpdates(), 1);
}

}  // namespace
}  // namespace talvor
