/*
 * Checks the normaliser that turns loosely typed profile JSON into a typed Profile plus a
 * canonical JSON form, and the registry of built-in profiles that feeds it. Fixed cases compare
 * the canonical text, so key order and number format count as much as the values. The rule running
 * through the tests is that the canonical form is a fixed point: normalising it again must give an
 * equal profile. Generated profiles then try that rule on many field combinations.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using GPAEngine::normalize;
using testsupport::json;

namespace {

// Serialises the canonical JSON kept in the profile, not the typed fields, so a comparison also
// covers key order.
std::string canonical(const GPAEngine::Profile& profile) {
    return JSONValue(profile.json).description();
}

// A newline at the end of the text adds no empty last line, so a fixture with one profile per line
// yields exactly as many entries as profiles.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

// The goldens were written from the profile tables by hand, in the canonical key order.
TEST(GradingProfile, BuiltinProfilesNormaliseToTheirGoldenCanonicalText) {
    const std::vector<std::string> golden =
        lines(testsupport::readFile(testsupport::fixture("grades/normalized_builtins.txt")));
    // Must be fatal: together with the check of the eight ids it guarantees that golden[i] exists
    // for each id in the loop.
    ASSERT_EQ(golden.size(), 8u);
    const std::vector<std::string> ids = GPAEngine::profiles().keys();
    ASSERT_EQ(ids, (std::vector<std::string>{"general-4", "legacy-v1", "us-md-talvor", "us-md-mcps", "us-nc",
                                             "us-fl-2026", "us-fl-prior", "uc-admissions"}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const GPAEngine::Profile profile = normalize(GPAEngine::builtinProfile(ids[i]));
        EXPECT_EQ(canonical(profile), golden[i]) << ids[i];
        EXPECT_EQ(profile.id(), ids[i]);
        EXPECT_EQ(profile.version(), "2026-2027");
        // Feeds the canonical JSON back in; a default filled in on the first pass must not be read
        // differently on the second.
        EXPECT_EQ(normalize(JSONValue(profile.json)), profile) << ids[i];
    }
}

// Pins order as well as content, because the lists and keys are compared in the sequence the
// registry gives them.
TEST(GradingProfile, RegistryHoldsTheListsInOrder) {
    const JSONValue& table = GPAEngine::registry();
    EXPECT_EQ(table.objectValue()->keys(),
              (std::vector<std::string>{"profiles", "locationRules", "schools", "countries", "regions",
                                        "defaultProfile", "familyColors"}));
    EXPECT_EQ(GPAEngine::defaultProfileId(), "general-4");
    EXPECT_EQ(
        JSONValue(GPAEngine::schools()).description(),
        R"([{"id":"talvor-school","name":"Talvor School","place":"Brookmere, MD","country":"US","region":"MD"}])");
    EXPECT_EQ(table["countries"]->description(),
              R"([["US","United States"],["CA","Canada"],["OTHER","Other / not listed"]])");
    // The 50 states and the District of Columbia make 51. The entries go by name and not by code:
    // Delaware stands before District of Columbia although DC sorts before DE.
    const JSONValue::Array& us = *(*table["regions"])["US"]->arrayValue();
    ASSERT_EQ(us.size(), 51u);
    EXPECT_EQ(us.front().description(), R"(["AL","Alabama"])");
    EXPECT_EQ(us[7].description(), R"(["DE","Delaware"])");
    EXPECT_EQ(us[8].description(), R"(["DC","District of Columbia"])");
    EXPECT_EQ(us[9].description(), R"(["FL","Florida"])");
    EXPECT_EQ(us.back().description(), R"(["WY","Wyoming"])");
    const JSONValue::Array& ca = *(*table["regions"])["CA"]->arrayValue();
    // Ten provinces and three territories.
    ASSERT_EQ(ca.size(), 13u);
    EXPECT_EQ(ca.front().description(), R"(["AB","Alberta"])");
    EXPECT_EQ(ca[10].description(), R"(["QC","Quebec"])");
    EXPECT_EQ(ca.back().description(), R"(["YT","Yukon"])");
    // A country without regions still has an entry holding an empty list, so looking it up gives a
    // list and not an absent value.
    EXPECT_EQ((*table["regions"])["OTHER"]->description(), "[]");
    EXPECT_EQ(table["familyColors"]->description(),
              R"({"top":"#059669","A":"#16A34A","B":"#2563EB","C":"#D97706","D":"#EA580C","F":"#DC2626"})");
    // Region rules are keyed by country and region together, such as US-NC. The value is either
    // one profile id or a list in which the entry with a cohortFrom year stands before the one
    // without.
    EXPECT_EQ(table["locationRules"]->description(),
              R"({"school":{"talvor-school":"us-md-talvor"},"district":{},"region":{"US-NC":"us-nc",)"
              R"("US-FL":[{"id":"us-fl-2026","cohortFrom":2026},{"id":"us-fl-prior"}]},"country":{}})");
    // Every profile object lists its keys in the table's order.
    EXPECT_EQ(GPAEngine::builtinProfile("us-fl-2026").objectValue()->keys(),
              (std::vector<std::string>{"id", "name", "version", "category", "cohortFrom", "scope", "source", "note",
                                        "rounding", "precision", "letters", "courseTypes", "caps"}));
    // Unlike us-fl-2026 this profile has no cohortFrom but does carry weightingAssumed; optional
    // keys are left out of the raw table, and normalising supplies their defaults.
    EXPECT_EQ(
        GPAEngine::builtinProfile("us-fl-prior").objectValue()->keys(),
        (std::vector<std::string>{"id", "name", "version", "category", "scope", "source", "note", "weightingAssumed",
                                  "rounding", "precision", "letters", "courseTypes", "caps"}));
    EXPECT_EQ(GPAEngine::builtinProfile("legacy-v1")["source"]->description(),
              GPAEngine::builtinProfile("us-md-talvor")["source"]->description());
}

// Input that is no object, and an object without fields, must both end in the same complete
// profile. A bare list of letters is not taken as a letters field either.
TEST(GradingProfile, NonObjectsGiveTheDefaultScaleUnderCustomNames) {
    // Letters and course types are taken from the general-4 table, while rounding, precision and
    // caps are the normaliser's own defaults. The whole text is compared, so a new canonical key
    // has to be added here at its right place.
    const std::string expected =
        R"({"id":"custom","name":"Custom scale","version":"","isDefault":false,"hidden":false,"category":"default",)"
        R"("cohortFrom":null,"weightingAssumed":false,"basedOn":null,"scope":{},"source":"","note":"",)"
        R"("rounding":"nearest","precision":2,"letters":)" +
        GPAEngine::builtinProfile("general-4")["letters"]->description() + R"(,"courseTypes":)" +
        GPAEngine::builtinProfile("general-4")["courseTypes"]->description() +
        R"(,"caps":{"unweighted":null,"weighted":null}})";
    EXPECT_EQ(canonical(normalize(std::nullopt)), expected);
    for (const char* raw : {"null", "5", "[]", "[{\"letter\":\"A\"}]", "\"x\"", "{}"}) {
        const GPAEngine::Profile profile = normalize(json(raw));
        EXPECT_EQ(canonical(profile), expected) << raw;
        EXPECT_EQ(profile.courseTypes.size(), 3u);
        EXPECT_FALSE(profile.capsUnweighted || profile.capsWeighted);
    }
    // The category depends on the id given in the input: an explicit "custom" yields "custom",
    // whereas the id filled in by default leaves "default", as in the expected text above. A
    // category that is given wins over both.
    EXPECT_EQ(normalize(json(R"({"id":"custom"})")).json["category"]->description(), R"("custom")");
    EXPECT_EQ(normalize(json(R"({"id":"mine"})")).json["category"]->description(), R"("default")");
    EXPECT_EQ(normalize(json(R"({"id":"custom","category":"school"})")).json["category"]->description(), R"("school")");
}

// Each row sets one or a few fields and looks at a single canonical key, so a failure points at
// the rule for that field.
TEST(GradingProfile, FieldsAreReadLooselyWithTheirDefaults) {
    struct Case {
        const char* raw;
        const char* key;
        // A null pointer means the default course types are expected.
        const char* expected;
    };
    // Precision must be a number: 2.5 is cut to 2, 7 and -1 are held to the range 0 to 4, and the
    // text "3" falls back to 2. Rounding names are case-sensitive. Course types given as a list
    // take their index as id, and a "standard" type is appended when missing. A falsy label is
    // replaced by the id, and a blank minLetter is left out.
    const Case cases[] = {
        // Lowest first comes out best first; the lowest minimum becomes 0; equal minima keep their order.
        {R"({"letters":[{"letter":"C","min":60,"points":2},{"letter":"A","min":90,"points":4},{"letter":"X","min":90,"points":9}]})",
         "letters",
         R"([{"letter":"A","min":90,"points":4},{"letter":"X","min":90,"points":9},{"letter":"C","min":0,"points":2}])"},
        // Numeric texts count; "", null, NaN and junk give 0; letters are trimmed; blank letters drop.
        {R"({"letters":[{"letter":" B ","min":"80","points":"3"},{"letter":"A","min":"x","points":null},{"letter":"  "},{"letter":"C","min":"","points":[2]},5]})",
         "letters",
         R"([{"letter":"B","min":80,"points":3},{"letter":"A","min":0,"points":0},{"letter":"C","min":0,"points":2}])"},
        {R"({"letters":[{"letter":7,"min":-0,"points":1}]})", "letters", R"([{"letter":"7","min":0,"points":1}])"},
        // A non-empty list without any letter yields no bands at all.
        {R"({"letters":[{"min":90},null]})", "letters", "[]"},
        {R"({"precision":2.5})", "precision", "2"},
        {R"({"precision":7})", "precision", "4"},
        {R"({"precision":-1})", "precision", "0"},
        {R"({"precision":"3"})", "precision", "2"},
        {R"({"precision":3})", "precision", "3"},
        {R"({"rounding":"UP"})", "rounding", R"("nearest")"},
        {R"({"rounding":"down"})", "rounding", R"("down")"},
        {R"({"rounding":"none"})", "rounding", R"("none")"},
        {R"({"courseTypes":{"ap":{"label":"AP","bonus":1,"minLetter":""},"dual":null}})", "courseTypes",
         R"({"ap":{"label":"AP","bonus":1},"dual":{"label":"dual","bonus":0},"standard":{"label":"Standard","bonus":0}})"},
        {R"({"courseTypes":[{"label":"Zero","bonus":"0.5","minLetter":"B"}]})", "courseTypes",
         R"({"0":{"label":"Zero","bonus":0.5,"minLetter":"B"},"standard":{"label":"Standard","bonus":0}})"},
        {R"({"courseTypes":{"standard":{"label":0,"bonus":"x"}}})", "courseTypes",
         R"({"standard":{"label":"standard","bonus":0}})"},
        {R"({"courseTypes":"abc"})", "courseTypes", nullptr},
        {R"({"caps":{"unweighted":null,"weighted":"five"}})", "caps", R"({"unweighted":null,"weighted":null})"},
        {R"({"caps":{"unweighted":"4.5","weighted":5}})", "caps", R"({"unweighted":4.5,"weighted":5})"},
        {R"({"cohortFrom":"2026"})", "cohortFrom", "2026"},
        {R"({"basedOn":7,"scope":0,"source":"S","note":null})", "basedOn", "null"},
        {R"({"basedOn":"general-4"})", "basedOn", R"("general-4")"},
        {R"({"scope":{"country":"US"},"isDefault":1,"hidden":"","version":2})", "scope", R"({"country":"US"})"},
        {R"({"scope":{"country":"US"},"isDefault":1,"hidden":"","version":2})", "isDefault", "true"},
        {R"({"scope":{"country":"US"},"isDefault":1,"hidden":"","version":2})", "hidden", "false"},
        {R"({"scope":{"country":"US"},"isDefault":1,"hidden":"","version":2})", "version", "2"},
    };
    const std::string defaultTypes = GPAEngine::builtinProfile("general-4")["courseTypes"]->description();
    for (const Case& c : cases) {
        const GPAEngine::Profile profile = normalize(json(c.raw));
        EXPECT_EQ(profile.json[c.key]->description(), c.expected ? c.expected : defaultTypes) << c.raw;
    }
    // An unreadable cap is set but holds NaN, which is not the same as having no cap. JSON has no
    // NaN, so the canonical form shows null and normalising that again would lose the difference;
    // this is why the generated profiles below avoid such caps.
    const GPAEngine::Profile nanCap = normalize(json(R"({"caps":{"weighted":"five"}})"));
    ASSERT_TRUE(nanCap.capsWeighted);
    EXPECT_TRUE(std::isnan(*nanCap.capsWeighted));
    EXPECT_FALSE(nanCap.capsUnweighted);
    EXPECT_NE(nanCap, nanCap);  // a NaN cap equals nothing, not even itself

    const GPAEngine::Profile types = normalize(json(R"({"courseTypes":{"ib":{"label":["I","B"],"bonus":1}}})"));
    ASSERT_EQ(types.courseTypes.size(), 2u);
    // A label that is a list is joined with commas, as JavaScript turns an array into text.
    EXPECT_EQ(types.courseTypes[0].labelText(), "I,B");
    EXPECT_EQ(types.courseTypes[1].id, "standard");
    EXPECT_TRUE(types.courseType("ib"));
    // The types given replace the default ones instead of being merged with them; only "standard"
    // is added.
    EXPECT_FALSE(types.courseType("honors"));
}

// Generated profile JSON within the round-trip precondition: minima not negative, no NaN, at
// least one lettered band.
TEST(GradingProfile, NormalisingTheCanonicalFormChangesNothing) {
    // Fixed nonzero seed for a xorshift generator, so the 300 profiles are the same on each run.
    std::uint32_t x = 2463534242u;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // The last two are not valid modes and must settle on the default in the first pass.
    const char* roundings[] = {"up", "nearest", "down", "none", "Up", ""};
    for (int n = 0; n < 300; ++n) {
        JSONValue::Array letters;
        // Zero to five bands; an empty list is allowed, as it leads to the default scale at once
        // and stays there.
        const std::uint32_t count = next() % 6;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Minima run from 0 to 99.9 and points from 0 to 4.9 in steps of a tenth, unsorted and
            // possibly equal, which leaves the sorting to the normaliser.
            JSONObject band{{"min", (next() % 1000) / 10.0}, {"points", (next() % 50) / 10.0}};
            // A list without any lettered band yields no bands, which normalise to the default scale
            // the next time: keep the first band lettered.
            if (i == 0 || next() % 5)
                band.set("letter", std::string(1, static_cast<char>('A' + next() % 6)) + (next() % 2 ? "+" : ""));
            letters.push_back(band);
        }
        JSONObject types;
        // The limit is drawn anew before each pass, so the number of types varies between zero and
        // two; the loop must end at i = 2 because the remainder is never above 2.
        for (std::uint32_t i = 0; i < next() % 3; ++i) {
            JSONObject type{{"bonus", (next() % 20) / 10.0}};
            if (next() % 2) type.set("label", "T" + std::to_string(i));
            if (next() % 2) type.set("minLetter", "B");
            types.set(next() % 4 == 0 ? "standard" : "t" + std::to_string(i), type);
        }
        // Precision runs from -2 to 6 to reach past both ends of the allowed range. The cast comes
        // before the subtraction, since taking 2 from an unsigned 0 would wrap to a huge number.
        JSONObject raw{{"letters", letters},
                       {"courseTypes", types},
                       {"rounding", roundings[next() % 6]},
                       {"precision", static_cast<double>(next() % 9) - 2}};
        // The unweighted cap is either 4 or an explicit null, which means no cap; with the whole
        // caps object sometimes absent, three forms are covered.
        if (next() % 2)
            raw.set("caps", JSONObject{{"unweighted", next() % 2 ? JSONValue(4) : JSONValue()}, {"weighted", 5}});
        // Half the profiles have no id; the others use "custom" or another one, so the
        // id-dependent category is tried in each form.
        if (next() % 2) raw.set("id", next() % 2 ? "custom" : "p");
        if (next() % 3 == 0) raw.set("cohortFrom", 2020 + static_cast<int>(next() % 10));
        const GPAEngine::Profile profile = normalize(JSONValue(raw));
        SCOPED_TRACE(JSONValue(raw).description());
        EXPECT_EQ(normalize(JSONValue(profile.json)), profile);
        // Compares the text as well, since equality of the typed profiles alone need not reveal a
        // change in key order or number format.
        EXPECT_EQ(canonical(normalize(JSONValue(profile.json))), canonical(profile));
        // Bands run from best to worst. Starting at 1 makes the loop skip an empty or single-band
        // list without reading outside it.
        for (std::size_t i = 1; i < profile.letters.size(); ++i)
            EXPECT_GE(profile.letters[i - 1].min, profile.letters[i].min);
        if (!profile.letters.empty()) {
            // The lowest band is pulled down to 0 whatever minimum it was given, so a C from 60 as
            // the last band covers everything below too and no score from 0 up is left without a
            // letter.
            EXPECT_EQ(profile.letters.back().min, 0);
        }
        // Holds even when the generated types are empty or lack it, so code that falls back to
        // "standard" finds an entry.
        EXPECT_TRUE(profile.courseType("standard"));
    }
}
