#include "App/Services/MacSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeShell.h"

namespace talvor {
namespace {

// Every accessor as one text, in table order.
std::string all(const Defaults& d) {
    using namespace MacSettings;
    return std::to_string(classReminderMinutes(d)) + " " + std::to_string(shieldOn(d)) + std::to_string(dockBadge(d)) +
           std::to_string(spotlight(d)) + std::to_string(dueNotifications(d)) + " " +
           std::to_string(dueLeadMinutes(d)) + " " + std::to_string(untimedMinuteOfDay(d)) + " " +
           std::to_string(idleMinutes(d)) + " " + floatingMusic(d);
}

TEST(MacSettings, DefaultsForAbsentOrIllTypedValuesAndStoredValuesUnchecked) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Defaults::Value>> stored;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", {}, "0 1111 1440 1020 5 header"},
        {"stored values, a negative one unchecked",
         {{"classReminderMinutes", std::int64_t{-10}},
          {"shieldOn", false},
          {"dockBadge", false},
          {"dueLeadMinutes", std::int64_t{0}},
          {"untimedMinuteOfDay", 600.0},
          {"floatingMusic", std::string("row")}},
         "-10 0011 0 600 5 row"},
        {"ill-typed",
         {{"idleMinutes", std::string("30")},
          {"spotlight", std::int64_t{0}},
          {"dueLeadMinutes", true},
          {"classReminderMinutes", 2.5},
          {"floatingMusic", std::string("Row")}},
         "0 1111 1440 1020 5 header"},
        {"off", {{"floatingMusic", std::string("off")}}, "0 1111 1440 1020 5 off"},
        {"empty text", {{"floatingMusic", std::string()}}, "0 1111 1440 1020 5 header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
        testsupport::CallLog log{loop};
        testsupport::FakeDefaults defaults{log};
        for (const auto& [key, value] : c.stored) defaults.values[key] = value;
        EXPECT_EQ(all(defaults), c.expected);
        defaults.values.clear();  // a removed key reads its default again
        EXPECT_EQ(all(defaults), "0 1111 1440 1020 5 header");
    }
    EXPECT_EQ(macSettingsPane("shield"), MacSettingsPane::shield);
    EXPECT_EQ(macSettingsPane("calendar"), MacSettingsPane::calendar);
    EXPECT_EQ(macSettingsPane("Shield"), std::nullopt);
    EXPECT_EQ(macSettingsPane(""), std::nullopt);
}

}  // namespace
}  // namespace talvor
