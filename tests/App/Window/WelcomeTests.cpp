/*
 * Checks when the welcome page shows and what is stored about it. decide() weighs two stored flags
 * and whether the program was launched before, sets showing, and writes welcomeSeen when only the
 * earlier launch tells that the page is no longer due. dismiss() hides the page and leaves the
 * flag for the next launch to read.
 */
#include "App/Window/Welcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

TEST(Welcome, ShownOnAFirstLaunchOrWhenAskedUntilDismissed) {
    struct Case {
        const char* name;
        std::optional<bool> showWelcome, welcomeSeen;
        bool launchedBefore;
        bool showing;
        std::vector<std::string> writes;
    };
    // showWelcome set to true wins over both other inputs, while false does not hide the page:
    // that row still shows it on a first launch.
    const Case cases[] = {
        {"a first launch", std::nullopt, std::nullopt, false, true, {}},
        {"seen", std::nullopt, true, false, false, {}},
        {"launched before: recorded as seen", std::nullopt, std::nullopt, true, false, {"@0 defaults.set welcomeSeen"}},
        {"asked for, though seen", true, true, true, true, {}},
        {"not asked for", false, std::nullopt, false, true, {}},
        {"seen false", std::nullopt, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        testsupport::CallLog log{loop};
        testsupport::FakeDefaults defaults{log};
        // Put straight into the map, so the log holds only what decide() writes.
        if (c.showWelcome) defaults.values["showWelcome"] = *c.showWelcome;
        if (c.welcomeSeen) defaults.values["welcomeSeen"] = *c.welcomeSeen;
        Welcome welcome(defaults);
        welcome.decide(c.launchedBefore);
        EXPECT_EQ(welcome.showing.get(), c.showing);
        EXPECT_EQ(log.take(), c.writes);
    }
    // "Get started": seen from now on, and the next launch goes straight to the planner.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    Welcome first(defaults);
    first.decide(false);
    first.dismiss();
    EXPECT_FALSE(first.showing.get());
    // A second Welcome on the same defaults plays the next launch; the stored values are all that
    // links the two.
    Welcome next(defaults);
    next.decide(true);
    EXPECT_FALSE(next.showing.get());
    EXPECT_EQ(defaults.boolValue("welcomeSeen"), true);
}

}  // namespace
}  // namespace talvor
