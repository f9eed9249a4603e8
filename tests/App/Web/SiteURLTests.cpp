/*
 * Runs siteURL over a table of stored defaults and application properties, with fresh defaults for
 * each row, and compares the address it picks. A source that holds no usable address is passed
 * over for the next one, so the row with "not a url" as its default yields the property's staging
 * address.
 */
#include "App/Web/SiteURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

TEST(SiteURL, TheUserDefaultThenThePropertyThenTheProductionSite) {
    struct Case {
        std::optional<std::string> userDefault;
        std::optional<std::string> property;
        std::string expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/planner.html", "https://elsewhere.example/", "http://127.0.0.1:8080/planner.html"},
        {"", "https://staging.example/app", "https://staging.example/app"},
        {"not a url", "https://staging.example/app", "https://staging.example/app"},
        {std::nullopt, "$(TALVOR_PLANNER_URL)", kProductionSiteURL},
        {std::nullopt, "https://example.com/$(X)", kProductionSiteURL},
        {std::nullopt, "", kProductionSiteURL},
        {std::nullopt, std::nullopt, kProductionSiteURL},
    };
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog calls(loop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        testsupport::FakeDefaults defaults(calls);
        // An absent value is left unset instead of being stored as empty text, so the rows with
        // std::nullopt and those with "" test two different inputs.
        if (c.userDefault) defaults.values["plannerURL"] = *c.userDefault;
        morvane::JSONObject properties;
        if (c.property) properties.set("PlannerURL", *c.property);
        EXPECT_EQ(siteURL(defaults, AppProperties(properties)), c.expected);
    }
}

}  // namespace
}  // namespace talvor
