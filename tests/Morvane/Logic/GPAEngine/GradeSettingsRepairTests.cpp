/*
 * Checks the repair that brings stored grade settings and archived entries up to the current
 * shape, by comparing whole documents as text. The helpers assemble the expected texts from the
 * built-in legacy profile, so the expectations follow that table when it changes. Each case goes
 * through one runner that applies the repair in place, keeps the result and then applies it again
 * to prove that nothing is left to change. Hand-written cases pin exact outputs, and generated
 * ones rely on that second pass alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/GPAEngine/GradeSettingsRepair.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"

using namespace morvane;
using testsupport::json;

namespace {

// Replaces the first occurrence only. A pattern that is not found fails the test and leaves the
// text unchanged, so an expectation cannot quietly go stale when the profile text changes.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::string& legacyText() {
    static const std::string text = GPAEngine::builtinProfile("legacy-v1").description();
    return text;
}

std::string legacyLetters() {
    return GPAEngine::builtinProfile("legacy-v1")["letters"]->description();
}

// The gpa object expected for a student who had data but no grade settings: a copy of the legacy
// profile under the id "custom" and no longer hidden, with blank location fields and a carriedOver
// mark. The comparison is textual, so key order matters here.
std::string carriedOver() {
    const std::string custom = replaced(replaced(legacyText(), R"("id":"legacy-v1")", R"("id":"custom")"),
                                        R"("hidden":true)", R"("hidden":false)");
    return R"({"mode":"custom","country":"","region":"","district":"","school":"","custom":)" + custom +
           R"(,"carriedOver":true})";
}

// What an empty archived entry becomes: the legacy profile's id, version and full snapshot, marked
// as inferred so it can be told apart from a snapshot recorded at the time.
std::string inferred() {
    return R"({"gpaProfileId":"legacy-v1","gpaProfileVersion":"2026-2027","gpaProfileSnapshot":)" + legacyText() +
           R"(,"gpaProfileInferred":true})";
}

// A profile stored by an earlier version: the legacy bonuses with rounding up.
constexpr const char* kOldCustom =
    R"({"id":"custom","name":"Mine","rounding":"up","letters":[{"letter":"A","min":0,"points":4}],"version":"1",)"
    R"("courseTypes":{"honors":{"label":"H","bonus":0.33},"ap":{"bonus":"0.67"}}})";

// The repair replaces rounding, letters and version where they stand and appends repairedRounding
// at the end. Name and course types come through untouched, including the bonus stored as the text
// "0.67".
std::string repairedOldCustom() {
    return R"({"id":"custom","name":"Mine","rounding":"none","letters":)" + legacyLetters() +
           R"(,"version":"2026-2027","courseTypes":{"honors":{"label":"H","bonus":0.33},"ap":{"bonus":"0.67"}},)"
           R"("repairedRounding":true})";
}

// The state after the first pass: the flag it returned and both documents as text, taken before
// the second pass runs.
struct Outcome {
    bool changed;
    std::string settings;
    std::string archived;
};

// Parses the inputs, repairs settings and archive in place and checks the second pass itself, so
// callers need only look at the first result. A null grades pointer means the argument is absent,
// which differs from passing the JSON text null.
Outcome run(const char* settings, const char* grades, const char* archived) {
    JSONValue s = json(settings);
    JSONValue a = json(archived);
    const auto g = grades ? std::optional(json(grades)) : std::nullopt;
    const bool changed = GPAEngine::normalizeData(s, g, a);
    // A second run on its own output changes nothing, byte for byte.
    const std::string settingsText = s.description();
    const std::string archivedText = a.description();
    EXPECT_FALSE(GPAEngine::normalizeData(s, g, a)) << settings << " " << archived;
    EXPECT_EQ(s.description(), settingsText);
    EXPECT_EQ(a.description(), archivedText);
    return {changed, settingsText, archivedText};
}

}  // namespace

// Legacy settings are added only when there is earlier data and no usable gpa value yet. Archived
// entries are filled in one by one, and the old custom rounding is repaired wherever it was not
// deliberately recorded.
TEST(GradeSettingsRepair, CarriesEarlierStudentsOverAndFillsArchivedSnapshots) {
    struct Case {
        std::string settings;
        const char* grades;  // nullptr: absent
        std::string archived;
        bool changed;
        std::string settingsAfter;
        std::string archivedAfter;
    };
    const std::string old = kOldCustom;
    // Empty grades, {} or [], are no data, yet the text "x" is. A gpa that is a plain text is
    // replaced, while any object or list, even {}, counts as present and blocks the carry-over.
    // Null settings become {} and report a change. In the archive the number 3 and an existing
    // snapshot stay as they are, and a blank snapshot is filled in at its old position with the
    // other keys appended after it. Changing one bonus to 0.5 or writing "Up" is enough to stop
    // the rounding repair.
    const Case cases[] = {
        {"null", nullptr, "[]", true, "{}", "[]"},
        {"[1]", nullptr, "[]", false, "[1]", "[]"},
        {"{}", nullptr, "[]", false, "{}", "[]"},
        {"{}", "{}", "[]", false, "{}", "[]"},
        {"{}", "[]", "[]", false, "{}", "[]"},
        {R"({"theme":"dark"})", R"({"math":{"overall":90}})", "[]", true,
         R"({"theme":"dark","gpa":)" + carriedOver() + "}", "[]"},
        {"{}", R"("x")", "[]", true, R"({"gpa":)" + carriedOver() + "}", "[]"},
        {R"({"gpa":"US"})", R"({"math":{}})", "[]", true, R"({"gpa":)" + carriedOver() + "}", "[]"},
        {R"({"gpa":["US"]})", R"({"math":{}})", "[]", false, R"({"gpa":["US"]})", "[]"},
        {R"({"gpa":{"country":"US"}})", R"({"math":{}})", "[]", false, R"({"gpa":{"country":"US"}})", "[]"},
        // An archived list alone counts as data, also one that is a text.
        {"{}", nullptr, "[7]", true, R"({"gpa":)" + carriedOver() + "}", "[7]"},
        {"null", nullptr, R"("ab")", true, R"({"gpa":)" + carriedOver() + "}", R"("ab")"},
        {"{}", nullptr, "{}", false, "{}", "{}"},
        {"{}", nullptr, R"([{},3,{"gpaProfileSnapshot":{"id":"x"}},{"name":"Fall","gpaProfileSnapshot":""}])", true,
         R"({"gpa":)" + carriedOver() + "}",
         "[" + inferred() + R"(,3,{"gpaProfileSnapshot":{"id":"x"}},)" + R"({"name":"Fall","gpaProfileSnapshot":)" +
             legacyText() +
             R"(,"gpaProfileId":"legacy-v1","gpaProfileVersion":"2026-2027","gpaProfileInferred":true}])"},
        // The old rounding of a custom profile is repaired in place; other bonuses are left alone.
        {R"({"gpa":{"mode":"custom","custom":)" + old + "}}", nullptr, "[]", true,
         R"({"gpa":{"mode":"custom","custom":)" + repairedOldCustom() + "}}", "[]"},
        {R"({"gpa":{"custom":)" + replaced(old, "0.33", "0.5") + "}}", nullptr, "[]", false,
         R"({"gpa":{"custom":)" + replaced(old, "0.33", "0.5") + "}}", "[]"},
        {R"({"gpa":{"custom":)" + replaced(old, R"("rounding":"up")", R"("rounding":"Up")") + "}}", nullptr, "[]",
         false, R"({"gpa":{"custom":)" + replaced(old, R"("rounding":"up")", R"("rounding":"Up")") + "}}", "[]"},
        // Inferred snapshots with the old rounding are repaired; recorded ones are not.
        {"{}", "{}", R"([{"gpaProfileInferred":true,"gpaProfileSnapshot":)" + old + "}]", true,
         R"({"gpa":)" + carriedOver() + "}",
         R"([{"gpaProfileInferred":true,"gpaProfileSnapshot":)" + repairedOldCustom() + "}]"},
        {R"({"gpa":{}})", "{}", R"([{"gpaProfileSnapshot":)" + old + "}]", false, R"({"gpa":{}})",
         R"([{"gpaProfileSnapshot":)" + old + "}]"},
    };
    // The trace shows all three inputs, since the outcome depends on their combination.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + " | " + (c.grades ? c.grades : "absent") + " | " + c.archived);
        const Outcome outcome = run(c.settings.c_str(), c.grades, c.archived.c_str());
        EXPECT_EQ(outcome.changed, c.changed);
        EXPECT_EQ(outcome.settings, c.settingsAfter);
        EXPECT_EQ(outcome.archived, c.archivedAfter);
    }
}

// Generated documents: whatever comes in, a second run finds nothing left to do.
TEST(GradeSettingsRepair, IsIdempotentOverGeneratedDocuments) {
    const std::string old = kOldCustom;
    // Mixes scalars, empty and filled containers with the old custom profile in several places:
    // bare, in a snapshot with or without the inferred mark, and inside a gpa object. The mark is
    // the number 1 in one piece, so a value that is not a boolean is tried too.
    const std::string pieces[] = {"null",
                                  "0",
                                  "\"\"",
                                  "\"x\"",
                                  "[]",
                                  "[1]",
                                  "{}",
                                  "true",
                                  R"({"overall":88})",
                                  old,
                                  R"({"gpaProfileInferred":1,"gpaProfileSnapshot":)" + old + "}",
                                  R"({"gpaProfileSnapshot":)" + old + "}",
                                  R"({"mode":"custom","custom":)" + old + "}"};
    // A xorshift generator with a fixed seed, so each run sees the same documents and a failure
    // can be repeated. The seed must not be zero, because the shifts and xors would then yield
    // zero forever.
    std::uint32_t x = 88172645u;
    const auto pick = [&]() -> const std::string& {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return pieces[x % std::size(pieces)];
    };
    for (int n = 0; n < 400; ++n) {
        // Every third round uses a piece as the whole settings document, and the others place it
        // under gpa. Grades and archive alternate in the same way with periods 2 and 4, so the
        // shapes combine differently from round to round.
        const std::string settings = n % 3 == 0 ? pick() : R"({"gpa":)" + pick() + "}";
        const std::string grades = n % 2 ? R"({"a":)" + pick() + "}" : pick();
        const std::string archived = n % 4 == 0 ? pick() : "[" + pick() + "," + pick() + "]";
        SCOPED_TRACE(settings + " | " + grades + " | " + archived);
        // The returned outcome is dropped on purpose, as the second-pass checks inside the call
        // are the test.
        run(settings.c_str(), grades.c_str(), archived.c_str());
    }
}
