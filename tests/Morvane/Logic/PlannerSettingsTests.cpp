/*
 * Checks how settings stored as loose JSON are turned into usable planning numbers, feature
 * switches and weekly study windows. In each area a missing or unsuitable setting falls back to a
 * built-in value, and the cases mark exactly where that fallback begins. Results are compared as
 * compact JSON text, because property order is part of what must hold.
 */
#include "Morvane/Logic/PlannerSettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using testsupport::textOf;

// The settings come as JSON text and not as an object, so a case can also store a text or an array
// in their place.
PlannerData withSettings(const char* settingsJSON) {
    PlannerData data;
    data.set("settings", JSONParser::parse(settingsJSON));
    return data;
}

// Recorded from node: Object.assign({}, defaults, planning || {}) and Number() of each member.
TEST(PlannerSettings, CfgMatchesObjectAssignOverTheDefaults) {
    const JSONValue cases = JSONParser::parse(testsupport::readFile(testsupport::fixture("model/planning_cfg.json")));
    ASSERT_TRUE(cases.isArray());
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        PlannerData data;
        data.set("settings", c["settings"]);
        const JSONObject cfg = PlannerSettings::cfg(data);
        // Compact text keeps property order, which == on values does not look at.
        EXPECT_EQ(textOf(cfg), textOf(*c["expected"]));
        // Each pair is a key and the text JavaScript prints for its number. Comparing text lets an
        // expected NaN match a computed one, which == on doubles would refuse.
        for (const JSONValue& pair : *c["numbers"]->arrayValue()) {
            const auto& entry = *pair.arrayValue();
            EXPECT_EQ(jsNumberString(PlannerSettings::cfgNumber(data, *entry[0].stringValue())),
                      *entry[1].stringValue())
                << *entry[0].stringValue();
        }
    }
}

TEST(PlannerSettings, DefaultsInOrderAndMissingKeysAreNaN) {
    const PlannerData data;
    EXPECT_EQ(textOf(PlannerSettings::defaults()),
              R"({"sessionMax":50,"sessionMin":20,"breakMins":10,"dailyCapMins":180,"horizonDays":7,)"
              R"("bufferMins":15,"testLeadDays":7})");
    // Without stored settings the result is the defaults alone, in the same order.
    EXPECT_EQ(textOf(PlannerSettings::cfg(data)), textOf(PlannerSettings::defaults()));
    EXPECT_EQ(PlannerSettings::cfgNumber(data, "horizonDays"), 7);
    // The key is dailyCapMins; a name that is not there gives NaN and not zero, so a misspelt key
    // spoils a calculation visibly.
    EXPECT_TRUE(std::isnan(PlannerSettings::cfgNumber(data, "dailyCap")));
}

TEST(PlannerSettings, FeatureIsOffOnlyForTheBooleanFalse) {
    // A switch is off when features is an object whose member of that name is the boolean false.
    // Other falsy values such as 0 and null, and the text "false", leave it on, as does a features
    // value of false itself, so unknown or damaged settings do not turn anything off.
    const struct {
        const char* settings;
        const char* name;
        bool on;
    } cases[] = {
        {"{}", "autoSchedule", true},
        {R"({"features":false})", "autoSchedule", true},
        {R"({"features":{}})", "weeklyReview", true},
        {R"({"features":"x"})", "autoSchedule", true},
        {R"({"features":[false]})", "0", true},  // an array has no members by name
        {R"({"features":{"autoSchedule":false}})", "autoSchedule", false},
        {R"({"features":{"autoSchedule":false}})", "weeklyReview", true},
        {R"({"features":{"autoSchedule":0}})", "autoSchedule", true},
        {R"({"features":{"autoSchedule":null}})", "autoSchedule", true},
        {R"({"features":{"autoSchedule":"false"}})", "autoSchedule", true},
        {R"({"features":{"autoStudyPlan":true}})", "autoStudyPlan", true},
        {R"("features")", "autoSchedule", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.name);
        EXPECT_EQ(PlannerSettings::feat(withSettings(c.settings), c.name), c.on);
    }
}

TEST(PlannerSettings, StudyWindowsOnlyFromAnArrayOfSevenDays) {
    const std::string builtIn = textOf(PlannerSettings::defaultWindows());
    EXPECT_EQ(builtIn, R"([[{"start":"10:00","end":"17:00"}],[{"start":"16:00","end":"21:00"}],)"
                       R"([{"start":"16:00","end":"21:00"}],[{"start":"16:00","end":"21:00"}],)"
                       R"([{"start":"16:00","end":"21:00"}],[{"start":"16:00","end":"20:00"}],)"
                       R"([{"start":"10:00","end":"17:00"}]])");
    // The test for acceptance is an array of length seven, nothing more. Lists of six and eight
    // fall back, and so do an object with the keys 0 to 6 and a text of seven characters. The days
    // themselves pass through unchecked, so code that reads the windows must cope with entries
    // such as 1, "x" or null.
    const struct {
        const char* settings;
        const char* windows;  // nullptr: the built-in ones
    } cases[] = {
        {"{}", nullptr},
        {R"({"studyWindows":[[],[],[],[],[],[],[]]})", "[[],[],[],[],[],[],[]]"},
        {R"({"studyWindows":[1,"x",null,{},[],true,[{"start":"08:00"}]]})",
         R"([1,"x",null,{},[],true,[{"start":"08:00"}]])"},
        {R"({"studyWindows":[[],[],[],[],[],[]]})", nullptr},
        {R"({"studyWindows":[[],[],[],[],[],[],[],[]]})", nullptr},
        {R"({"studyWindows":{"0":[],"1":[],"2":[],"3":[],"4":[],"5":[],"6":[]}})", nullptr},
        {R"({"studyWindows":"1234567"})", nullptr},
        {"[]", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(textOf(PlannerSettings::studyWindows(withSettings(c.settings))), c.windows ? c.windows : builtIn);
    }
    // Index 5 is the single built-in day that ends at 20:00, so a list shifted by one day would
    // fail here.
    const auto fresh = PlannerSettings::studyWindows(PlannerData());
    ASSERT_EQ(fresh.size(), 7u);
    EXPECT_EQ(textOf(fresh[5]), R"([{"start":"16:00","end":"20:00"}])");
}

}  // namespace
}  // namespace morvane
