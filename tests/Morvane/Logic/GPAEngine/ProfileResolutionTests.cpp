/*
 * Checks how grade settings lead to a GPA profile and how archived records get theirs. Settings go
 * through resolve, which prefers the more specific source and ends at the general profile when
 * nothing fits. ruleProfileId, which picks a profile by cohort range, is tested on its own. Many
 * cases rest on loosely typed JSON, where numbers held as text, null, zero and empty strings have
 * fixed outcomes that callers can rely on.
 */
#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/GPAEngine/ProfileResolution.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"

using namespace morvane;
using GPAEngine::Level;
using testsupport::json;

TEST(ProfileResolution, GradeSettingsPickAProfileLevelAndCohortDependence) {
    struct Case {
        const char* settings;  // nullptr: no settings at all
        const char* profile;
        Level level;
        bool cohortDependent;
    };
    // For Florida, cohort 2026 begins the us-fl-2026 range, which still holds at 2031. Cohort
    // 2025, a missing cohort, 0 and the unreadable "soon" give us-fl-prior, while the text "2027"
    // counts as a number.
    const Case cases[] = {
        {R"({"mode":"custom","custom":{"id":"mine","name":"Mine"}})", "mine", Level::custom, false},
        {R"({"school":"talvor-school","country":"US","region":"FL"})", "us-md-talvor", Level::school, false},
        {R"({"country":"US","region":"NC"})", "us-nc", Level::region, false},
        {R"({"country":"US","region":"FL","cohort":2026})", "us-fl-2026", Level::region, true},
        {R"({"country":"US","region":"FL","cohort":2031})", "us-fl-2026", Level::region, true},
        {R"({"country":"US","region":"FL","cohort":"2027"})", "us-fl-2026", Level::region, true},
        {R"({"country":"US","region":"FL","cohort":2025})", "us-fl-prior", Level::region, true},
        {R"({"country":"US","region":"FL"})", "us-fl-prior", Level::region, true},
        {R"({"country":"US","region":"FL","cohort":0})", "us-fl-prior", Level::region, true},
        {R"({"country":"US","region":"FL","cohort":"soon"})", "us-fl-prior", Level::region, true},
        {nullptr, "general-4", Level::defaultLevel, false},
        {"null", "general-4", Level::defaultLevel, false},
        {"false", "general-4", Level::defaultLevel, false},
        {"0", "general-4", Level::defaultLevel, false},
        {R"("")", "general-4", Level::defaultLevel, false},
        {"{}", "general-4", Level::defaultLevel, false},
        // "custom" needs both the mode and a truthy profile.
        {R"({"mode":"custom","custom":{}})", "custom", Level::custom, false},
        {R"({"mode":"custom","custom":""})", "general-4", Level::defaultLevel, false},
        {R"({"custom":{"id":"mine"}})", "general-4", Level::defaultLevel, false},
        // Unknown keys fall through level by level.
        {R"({"school":"elsewhere","country":"US","region":"NC"})", "us-nc", Level::region, false},
        {R"({"region":"NC"})", "general-4", Level::defaultLevel, false},
        {R"({"country":"US"})", "general-4", Level::defaultLevel, false},
        {R"({"country":"US","region":"MD","district":"montgomery-county"})", "general-4", Level::defaultLevel, false},
    };
    for (const Case& c : cases) {
        // A null pointer becomes an absent optional, whereas the text "null" becomes a JSON null
        // that is present; both must resolve to the default.
        const auto settings = c.settings ? std::optional(json(c.settings)) : std::nullopt;
        const GPAEngine::Resolution result = GPAEngine::resolve(settings);
        EXPECT_EQ(result.profile.id(), c.profile) << (c.settings ? c.settings : "absent");
        EXPECT_EQ(result.level, c.level) << (c.settings ? c.settings : "absent");
        EXPECT_EQ(result.cohortDependent, c.cohortDependent) << (c.settings ? c.settings : "absent");
    }
    // The resolved profile is the built-in one after normalize, so it has to be compared with a
    // normalized copy and not with the raw built-in.
    EXPECT_EQ(GPAEngine::resolve(json(R"({"country":"US","region":"NC"})")).profile,
              GPAEngine::normalize(GPAEngine::builtinProfile("us-nc")));
}

TEST(ProfileResolution, RulesNameProfilesByCohortBounds) {
    // The first entry that fits wins: 2020 fits both a and c and gives a. 2023 lies above the
    // limits of a and b and falls to c, whose null bounds count as no bounds.
    const JSONValue rule = json(R"([{"id":"a","cohortFrom":2020,"cohortTo":2022},{"id":"b","cohortTo":2019},
                                    {"id":"c","cohortFrom":null,"cohortTo":null}])");
    struct Case {
        const char* config;
        std::optional<std::string> id;
    };
    // A missing, zero or unreadable cohort matches no bounded entry: 0 is below b's limit of 2019,
    // yet the answer is c.
    const Case cases[] = {
        {R"({"cohort":2020})", "a"}, {R"({"cohort":2022})", "a"},   {R"({"cohort":2023})", "c"},
        {R"({"cohort":2019})", "b"}, {R"({"cohort":"2021"})", "a"}, {R"({})", "c"},
        {R"({"cohort":0})", "c"},    {R"({"cohort":"x"})", "c"},    {"null", "c"},
    };
    for (const Case& c : cases) EXPECT_EQ(GPAEngine::ruleProfileId(rule, json(c.config)), c.id) << c.config;
    EXPECT_EQ(GPAEngine::ruleProfileId(json(R"([{"id":"a","cohortFrom":2020}])"), json("{}")), std::nullopt);
    // An id given as a number comes back as text.
    EXPECT_EQ(GPAEngine::ruleProfileId(json(R"([{"id":7}])"), json("{}")), "7");
    // A plain string is itself the profile id, so no settings are needed to choose.
    EXPECT_EQ(GPAEngine::ruleProfileId(json(R"("us-nc")"), std::nullopt), "us-nc");
    for (const char* none : {"null", "\"\"", "0", "{}", "5"}) {
        EXPECT_EQ(GPAEngine::ruleProfileId(json(none), json("{}")), std::nullopt) << none;
    }
    EXPECT_EQ(GPAEngine::ruleProfileId(std::nullopt, json("{}")), std::nullopt);
}

TEST(ProfileResolution, LevelsKeepTheirRawTexts) {
    // The texts stand in the enum's numeric order, because the loop casts its index to Level.
    // Inserting or moving a level means changing this list and the count of 6 too.
    const char* names[] = {"custom", "school", "district", "region", "country", "default"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(GPAEngine::rawValue(static_cast<Level>(i)), names[i]);
        EXPECT_EQ(GPAEngine::levelFromRawValue(names[i]), static_cast<Level>(i));
    }
    EXPECT_EQ(GPAEngine::levelFromRawValue("Default"), std::nullopt);
    EXPECT_LT(Level::custom, Level::defaultLevel);
}

TEST(ProfileResolution, ArchivedRecordsUseTheirSnapshotElseTheLegacyScale) {
    const GPAEngine::Profile legacy = GPAEngine::archiveProfile(std::nullopt);
    EXPECT_EQ(legacy.name(), "Talvor School scale");
    EXPECT_EQ(legacy.rounding, "none");
    EXPECT_EQ(legacy.id(), "legacy-v1");
    // A falsy snapshot or a record that is not an object gives the same scale as having no record.
    for (const char* record : {"null", "{}", R"({"gpaProfileSnapshot":0})", "7"}) {
        EXPECT_EQ(GPAEngine::archiveProfile(json(record)), legacy) << record;
    }
    EXPECT_EQ(GPAEngine::archiveProfile(json(R"({"gpaProfileSnapshot":{"id":"us-nc","precision":4}})")).precision, 4);
}
