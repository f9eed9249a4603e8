/*
 * Checks how typed settings keys read a store whose values may be of any type: a fitting value
 * comes back as stored, anything else as the key's default. readings() derives sample values on
 * both sides of that line from a key's own declaration, and the first test walks the whole key
 * table with them, so a key added to the table is covered without a case of its own. The later
 * tests pin what the declarations cannot supply: range limits, fractions and the literal defaults.
 * Each test fills the map of a FakeDefaults directly and reads through it.
 */
#include "App/Services/MacSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

// Every accessor as one text, in table order.
std::string all(const Defaults& d) {
    using namespace MacSettings;
    // The four switches run together as digits, 1 for on, in the order shieldOn, dockBadge,
    // spotlight, dueNotifications. Adding or moving an accessor here changes every expected text
    // in the last test.
    return std::to_string(classReminderMinutes(d)) + " " + std::to_string(shieldOn(d)) + std::to_string(dockBadge(d)) +
           std::to_string(spotlight(d)) + std::to_string(dueNotifications(d)) + " " +
           std::to_string(dueLeadMinutes(d)) + " " + std::to_string(untimedMinuteOfDay(d)) + " " +
           std::to_string(idleMinutes(d)) + " " + floatingMusic(d);
}

// The key's reading as text, whatever its type.
std::string read(const MacSettings::Key& key, const Defaults& d) {
    return std::visit(
        [&](const auto* declared) {
            const auto value = (*declared)(d);
            // value is declared const, so a text key gives const std::string. Comparing with plain
            // std::string would not match, and the text would then go to std::to_string, which
            // takes numbers only.
            if constexpr (std::is_same_v<decltype(value), const std::string>)
                return value;
            else
                return std::to_string(value);
        },
        key);
}

// What a key of each type reads as stored, and what reads as its default.
struct Readings {
    std::string_view name;
    // Spelled as read() spells it, so a Boolean default is "0" or "1".
    std::string fallback;
    std::vector<std::pair<Defaults::Value, std::string>> kept;
    std::vector<Defaults::Value> refused;
};

Readings readings(const MacSettings::Key& key) {
    return std::visit(
        [](const auto* declared) {
            using Declared = std::remove_cvref_t<decltype(*declared)>;
            Readings r{declared->name, {}, {}, {}};
            if constexpr (std::is_same_v<Declared, MacSettings::BoolKey>) {
                r.fallback = std::to_string(declared->fallback);
                // The opposite of the default comes first: reading it back proves that the store
                // is consulted, which the default alone could not show.
                r.kept = {{!declared->fallback, std::to_string(!declared->fallback)}, {declared->fallback, r.fallback}};
                // The integer is the opposite of the default, so taking 0 and 1 as Booleans would
                // show: with a default of true, a stored 0 must still read "1".
                r.refused = {std::int64_t{!declared->fallback}, std::string("true"), 0.0};
            } else if constexpr (std::is_same_v<Declared, MacSettings::IntKey>) {
                r.fallback = std::to_string(declared->fallback);
                // Seven above the default cannot be mistaken for it, -10 shows that a plain
                // reading sets no lower bound, and 600.0 is accepted because it is whole, while
                // 2.5 is refused below.
                r.kept = {{declared->fallback + 7, std::to_string(declared->fallback + 7)},
                          {std::int64_t{-10}, "-10"},
                          {600.0, "600"}};
                r.refused = {std::string("30"), true, 2.5};
            } else {
                r.fallback = std::string(declared->fallback);
                // No declared choices means free text, where even an empty string is a value of
                // its own. Otherwise the text must be one of the choices exactly, so "Row" and the
                // empty string fall back.
                if (declared->choices.empty()) {
                    r.kept = {{std::string("Focus lights"), "Focus lights"}, {std::string(), ""}};
                } else {
                    for (std::string_view choice : declared->choices)
                        r.kept.emplace_back(std::string(choice), std::string(choice));
                    r.refused = {std::string("Row"), std::string()};
                }
                r.refused.insert(r.refused.end(), {true, std::int64_t{3}});
            }
            return r;
        },
        key);
}

TEST(MacSettings, EachKeyReadsAValueOfItsTypeAsStoredAndAnyOtherAsItsDefault) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    for (const MacSettings::Key& key : MacSettings::kKeys) {
        const Readings r = readings(key);
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(MacSettings::key(r.name));
        defaults.values.clear();
        EXPECT_EQ(read(key, defaults), r.fallback);
        for (const auto& [stored, expected] : r.kept) {
            defaults.values.insert_or_assign(std::string(r.name), stored);
            EXPECT_EQ(read(key, defaults), expected);
        }
        for (const Defaults::Value& stored : r.refused) {
            // Replaces the value stored before it, so the default must come from refusing this
            // value and not from an empty store.
            defaults.values.insert_or_assign(std::string(r.name), stored);
            EXPECT_EQ(read(key, defaults), r.fallback);
        }
    }
    // Lookup by name knows just the table's keys, in their exact case.
    EXPECT_FALSE(MacSettings::key("macSettingsPane"));
    EXPECT_FALSE(MacSettings::key("DockBadge"));
}

// Below its least value an integer key acts as its default; a fraction reads as the reader asks.
TEST(MacSettings, AnIntegerKeyInRangeFromItsLeastWithFractionsAsAsked) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::optional<Defaults::Value> stored;
        std::int64_t none, cut;
    };
    // The default is 15 and the least value 1. With none, 7.9 is refused and gives 15; with cut it
    // becomes 7. Cutting comes before the range check, so 0.5 becomes 0 and falls back to 15. A
    // double too large for the integer type is held at its maximum when cut, and NaN gives the
    // default either way.
    const Case cases[] = {{std::nullopt, 15, 15},
                          {std::int64_t{1}, 1, 1},
                          {std::int64_t{0}, 15, 15},
                          {std::int64_t{-3}, 15, 15},
                          {30.0, 30, 30},
                          {7.9, 15, 7},
                          {0.5, 15, 15},
                          {1e300, 15, kMax},
                          {-1e300, 15, 15},
                          {std::numeric_limits<double>::quiet_NaN(), 15, 15},
                          {std::string("20"), 15, 15},
                          {true, 15, 15}};
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::visit([](const auto& v) { return ::testing::PrintToString(v); }, *c.stored)
                              : "absent");
        // The cases share one store, so an absent value needs the previous case's entry gone.
        defaults.values.clear();
        if (c.stored) defaults.values["lateMinutes"] = *c.stored;
        EXPECT_EQ(MacSettings::lateMinutes.inRange(defaults, MacSettings::Fraction::none), c.none);
        EXPECT_EQ(MacSettings::lateMinutes.inRange(defaults, MacSettings::Fraction::cut), c.cut);
    }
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
