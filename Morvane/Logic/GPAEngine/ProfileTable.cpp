/*
 * Holds the built-in grading data as JSON text and gives the rest of the engine read access to it.
 * The first call to any accessor parses the text and checks the parts that other code dereferences
 * without a test; later calls reuse the same parsed table. registry is the entry to the whole
 * table, and the other accessors look up one part through it. What they return are references into
 * that table, not copies. The entries are raw JSON: resolve and archiveProfile pass them through
 * normalize before use, which also supplies defaults for fields an entry leaves out.
 */
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"

namespace morvane::GPAEngine {
namespace {

// The profiles a student can be graded with, the rules that pick one for a location and
// cohort, and the lists the grade settings offer. Apostrophes in the texts are U+2019.
constexpr std::string_view kTableText = R"table(
{
  "profiles": {
    "general-4": {
      "id": "general-4",
      "name": "General 4.0",
      "version": "2026-2027",
      "isDefault": true,
      "category": "default",
      "scope": {"country": null, "region": null},
      "source": "Common US convention (A = 4.0, plus/minus in thirds, Honors +0.5, AP +1.0).",
      "note": "A starting point, not any particular school’s scale. Customize it to match your school’s grading policy.",
      "rounding": "nearest",
      "precision": 2,
      "letters": [
        {"letter": "A+", "min": 97, "points": 4},
        {"letter": "A", "min": 93, "points": 4},
        {"letter": "A-", "min": 90, "points": 3.7},
        {"letter": "B+", "min": 87, "points": 3.3},
        {"letter": "B", "min": 83, "points": 3},
        {"letter": "B-", "min": 80, "points": 2.7},
        {"letter": "C+", "min": 77, "points": 2.3},
        {"letter": "C", "min": 73, "points": 2},
        {"letter": "C-", "min": 70, "points": 1.7},
        {"letter": "D+", "min": 67, "points": 1.3},
        {"letter": "D", "min": 63, "points": 1},
        {"letter": "D-", "min": 60, "points": 0.7},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.5},
        "ap": {"label": "AP / IB", "bonus": 1}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "legacy-v1": {
      "id": "legacy-v1",
      "name": "Talvor School scale",
      "version": "2026-2027",
      "hidden": true,
      "category": "school",
      "scope": {"country": "US", "region": "MD", "school": "talvor-school"},
      "source": "Talvor School: A+ 4.33 from 96.5, A 4.0 from 92.5, A- 3.67 from 89.5 and so on in half-point steps; Honors +0.33, AP +0.67.",
      "note": "Carried over from the previous version of Planner. Review it, or switch to your location’s default.",
      "rounding": "none",
      "precision": 2,
      "letters": [
        {"letter": "A+", "min": 96.5, "points": 4.33},
        {"letter": "A", "min": 92.5, "points": 4},
        {"letter": "A-", "min": 89.5, "points": 3.67},
        {"letter": "B+", "min": 86.5, "points": 3.33},
        {"letter": "B", "min": 82.5, "points": 3},
        {"letter": "B-", "min": 79.5, "points": 2.67},
        {"letter": "C+", "min": 76.5, "points": 2.33},
        {"letter": "C", "min": 72.5, "points": 2},
        {"letter": "C-", "min": 69.5, "points": 1.67},
        {"letter": "D+", "min": 66.5, "points": 1.33},
        {"letter": "D", "min": 62.5, "points": 1},
        {"letter": "D-", "min": 59.5, "points": 0.67},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.33},
        "ap": {"label": "AP / IB", "bonus": 0.67}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "us-md-talvor": {
      "id": "us-md-talvor",
      "name": "Talvor School",
      "version": "2026-2027",
      "category": "school",
      "scope": {"country": "US", "region": "MD", "school": "talvor-school"},
      "source": "Talvor School: A+ 4.33 from 96.5, A 4.0 from 92.5, A- 3.67 from 89.5 and so on in half-point steps; Honors +0.33, AP +0.67.",
      "note": "A+ counts 4.33, letter grades start at the half point (an A is 92.5 and up), Honors adds 0.33 and AP adds 0.67.",
      "rounding": "none",
      "precision": 2,
      "letters": [
        {"letter": "A+", "min": 96.5, "points": 4.33},
        {"letter": "A", "min": 92.5, "points": 4},
        {"letter": "A-", "min": 89.5, "points": 3.67},
        {"letter": "B+", "min": 86.5, "points": 3.33},
        {"letter": "B", "min": 82.5, "points": 3},
        {"letter": "B-", "min": 79.5, "points": 2.67},
        {"letter": "C+", "min": 76.5, "points": 2.33},
        {"letter": "C", "min": 72.5, "points": 2},
        {"letter": "C-", "min": 69.5, "points": 1.67},
        {"letter": "D+", "min": 66.5, "points": 1.33},
        {"letter": "D", "min": 62.5, "points": 1},
        {"letter": "D-", "min": 59.5, "points": 0.67},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.33},
        "ap": {"label": "AP / IB", "bonus": 0.67}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "us-md-mcps": {
      "id": "us-md-mcps",
      "name": "Montgomery County Public Schools, Maryland",
      "version": "2026-2027",
      "category": "district",
      "scope": {"country": "US", "region": "MD", "district": "montgomery-county"},
      "source": "MCPS grading and reporting: A 4, B 3, C 2, D 1, E 0, no plus/minus; one extra quality point for an A or B in Honors and an A, B or C in AP/IB.",
      "note": "Montgomery County only. Other Maryland districts and independent schools set their own scales.",
      "rounding": "nearest",
      "precision": 2,
      "letters": [
        {"letter": "A", "min": 90, "points": 4},
        {"letter": "B", "min": 80, "points": 3},
        {"letter": "C", "min": 70, "points": 2},
        {"letter": "D", "min": 60, "points": 1},
        {"letter": "E", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 1, "minLetter": "B"},
        "ap": {"label": "AP / IB", "bonus": 1, "minLetter": "C"}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "us-nc": {
      "id": "us-nc",
      "name": "North Carolina public-school default",
      "version": "2026-2027",
      "category": "state",
      "scope": {"country": "US", "region": "NC"},
      "source": "NC State Board of Education policy (all public high schools since 2015-16): 10-point scale A 90-100 = 4, B = 3, C = 2, D = 1, F = 0; Honors +0.5 quality point; AP, IB, CIE and college courses +1.0.",
      "note": "The statewide rule for public schools. Private and independent schools in North Carolina may use a different scale.",
      "rounding": "nearest",
      "precision": 4,
      "letters": [
        {"letter": "A", "min": 90, "points": 4},
        {"letter": "B", "min": 80, "points": 3},
        {"letter": "C", "min": 70, "points": 2},
        {"letter": "D", "min": 60, "points": 1},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.5},
        "ap": {"label": "AP / IB / CIE", "bonus": 1}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "us-fl-2026": {
      "id": "us-fl-2026",
      "name": "Florida statewide weighted GPA (entered grade 9 in 2026-27 or later)",
      "version": "2026-2027",
      "category": "state",
      "cohortFrom": 2026,
      "scope": {"country": "US", "region": "FL"},
      "source": "Fla. Stat. 1003.437 letter scale (A 90-100 = 4, B = 3, C = 2, D = 1, F = 0) plus the statewide uniform weighting required by HB 1279 (2026): Honors +0.5; AP, IB, AICE and qualifying dual enrollment +1.0; weighted maximum 5.0.",
      "note": "Applies to students who started grade 9 in 2026-27 or later. Earlier cohorts stay on their district’s previous policy.",
      "rounding": "nearest",
      "precision": 2,
      "letters": [
        {"letter": "A", "min": 90, "points": 4},
        {"letter": "B", "min": 80, "points": 3},
        {"letter": "C", "min": 70, "points": 2},
        {"letter": "D", "min": 60, "points": 1},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.5},
        "ap": {"label": "AP / IB / AICE / Dual enrollment", "bonus": 1}
      },
      "caps": {"unweighted": null, "weighted": 5}
    },
    "us-fl-prior": {
      "id": "us-fl-prior",
      "name": "Florida statewide letter scale (entered grade 9 before 2026-27)",
      "version": "2026-2027",
      "category": "state",
      "scope": {"country": "US", "region": "FL"},
      "source": "Fla. Stat. 1003.437 fixes the letter scale for every public school: A 90-100 = 4, B = 3, C = 2, D = 1, F = 0. Weighting for these cohorts is set by each district; +0.5 Honors and +1.0 AP/IB/AICE/DE is the common policy.",
      "note": "The letter scale is state law. The weighting shown is the common district policy, not a statewide rule: check your school.",
      "weightingAssumed": true,
      "rounding": "nearest",
      "precision": 2,
      "letters": [
        {"letter": "A", "min": 90, "points": 4},
        {"letter": "B", "min": 80, "points": 3},
        {"letter": "C", "min": 70, "points": 2},
        {"letter": "D", "min": 60, "points": 1},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 0.5},
        "ap": {"label": "AP / IB / AICE / Dual enrollment", "bonus": 1}
      },
      "caps": {"unweighted": null, "weighted": null}
    },
    "uc-admissions": {
      "id": "uc-admissions",
      "name": "UC Admissions GPA (University of California)",
      "version": "2026-2027",
      "category": "admissions",
      "scope": {"country": "US", "region": "CA"},
      "source": "University of California a-g GPA: A 4, B 3, C 2, D 1, F 0, plus/minus ignored; +1.0 for UC-approved Honors/AP/IB courses with a C or better.",
      "note": "A college-admissions recalculation, not your school’s GPA. UC also caps honors points at 8 semesters and treats residents differently; Planner does not model that.",
      "rounding": "nearest",
      "precision": 2,
      "letters": [
        {"letter": "A", "min": 90, "points": 4},
        {"letter": "B", "min": 80, "points": 3},
        {"letter": "C", "min": 70, "points": 2},
        {"letter": "D", "min": 60, "points": 1},
        {"letter": "F", "min": 0, "points": 0}
      ],
      "courseTypes": {
        "standard": {"label": "Standard", "bonus": 0},
        "honors": {"label": "Honors", "bonus": 1, "minLetter": "C"},
        "ap": {"label": "AP / IB", "bonus": 1, "minLetter": "C"}
      },
      "caps": {"unweighted": null, "weighted": null}
    }
  },
  "locationRules": {
    "school": {"talvor-school": "us-md-talvor"},
    "district": {},
    "region": {"US-NC": "us-nc", "US-FL": [{"id": "us-fl-2026", "cohortFrom": 2026}, {"id": "us-fl-prior"}]},
    "country": {}
  },
  "schools": [{"id": "talvor-school", "name": "Talvor School", "place": "Brookmere, MD", "country": "US", "region": "MD"}],
  "countries": [["US", "United States"], ["CA", "Canada"], ["OTHER", "Other / not listed"]],
  "regions": {
    "US": [
      ["AL", "Alabama"],
      ["AK", "Alaska"],
      ["AZ", "Arizona"],
      ["AR", "Arkansas"],
      ["CA", "California"],
      ["CO", "Colorado"],
      ["CT", "Connecticut"],
      ["DE", "Delaware"],
      ["DC", "District of Columbia"],
      ["FL", "Florida"],
      ["GA", "Georgia"],
      ["HI", "Hawaii"],
      ["ID", "Idaho"],
      ["IL", "Illinois"],
      ["IN", "Indiana"],
      ["IA", "Iowa"],
      ["KS", "Kansas"],
      ["KY", "Kentucky"],
      ["LA", "Louisiana"],
      ["ME", "Maine"],
      ["MD", "Maryland"],
      ["MA", "Massachusetts"],
      ["MI", "Michigan"],
      ["MN", "Minnesota"],
      ["MS", "Mississippi"],
      ["MO", "Missouri"],
      ["MT", "Montana"],
      ["NE", "Nebraska"],
      ["NV", "Nevada"],
      ["NH", "New Hampshire"],
      ["NJ", "New Jersey"],
      ["NM", "New Mexico"],
      ["NY", "New York"],
      ["NC", "North Carolina"],
      ["ND", "North Dakota"],
      ["OH", "Ohio"],
      ["OK", "Oklahoma"],
      ["OR", "Oregon"],
      ["PA", "Pennsylvania"],
      ["RI", "Rhode Island"],
      ["SC", "South Carolina"],
      ["SD", "South Dakota"],
      ["TN", "Tennessee"],
      ["TX", "Texas"],
      ["UT", "Utah"],
      ["VT", "Vermont"],
      ["VA", "Virginia"],
      ["WA", "Washington"],
      ["WV", "West Virginia"],
      ["WI", "Wisconsin"],
      ["WY", "Wyoming"]
    ],
    "CA": [
      ["AB", "Alberta"],
      ["BC", "British Columbia"],
      ["MB", "Manitoba"],
      ["NB", "New Brunswick"],
      ["NL", "Newfoundland and Labrador"],
      ["NS", "Nova Scotia"],
      ["NT", "Northwest Territories"],
      ["NU", "Nunavut"],
      ["ON", "Ontario"],
      ["PE", "Prince Edward Island"],
      ["QC", "Quebec"],
      ["SK", "Saskatchewan"],
      ["YT", "Yukon"]
    ],
    "OTHER": []
  },
  "defaultProfile": "general-4",
  "familyColors": {"top": "#059669", "A": "#16A34A", "B": "#2563EB", "C": "#D97706", "D": "#EA580C", "F": "#DC2626"}
})table";

// Reports the failed check on the error stream and ends the process. Being noreturn, it lets the
// checks below be plain if statements: whatever follows one runs only when the condition held, so
// the next step may dereference what was just tested. abort unwinds nothing and runs no exit
// handlers, so no caller can catch this and carry on with a partly usable table.
[[noreturn]] void brokenTable(const char* what) {
    std::fprintf(stderr, "built-in grading-profile table: %s\n", what);
    std::abort();
}

// The one place where the text is parsed and tested. The accessors below reach the table through
// here, and that is what allows them to dereference without tests of their own. An accessor that
// relies on another key needs either a check added here or a fallback, as schools has.
const JSONValue& checkedTable() {
    // A function-local static is initialized once, on the first call, and C++ makes other threads
    // that arrive meanwhile wait for it. It also works when the first call comes from another
    // file's static initializer, because the table text is a compile-time constant and already
    // exists by then. The object is const and lives until the program's static objects are
    // destroyed, so the references handed out stay valid while the program runs normally.
    static const JSONValue table = [] {
        // Declared outside the try block because the checks after it read the value and the lambda
        // returns it.
        JSONValue parsed;
        try {
            // The text begins with a line break before the opening brace, which JSON permits as
            // whitespace. A slip in the table, such as a missing comma between two profiles,
            // surfaces here on first use and not at compile time. Without the handler the
            // exception would leave the initializer, the static would count as uninitialized, and
            // each later call would parse again and fail again.
            parsed = JSONParser::parse(kTableText);
        } catch (const std::exception& error) {
            // The message belongs to the exception, which lives until the handler ends;
            // brokenTable prints it before that and does not return.
            brokenTable(error.what());
        }
        // This check comes first because the loop below looks up ids in the object, and because
        // profiles dereferences the same key without testing it.
        const auto profileTable = parsed["profiles"];
        if (!profileTable || !profileTable->isObject()) brokenTable("no \"profiles\" object");
        // defaultProfileId returns a reference to this text, so the value has to be a string; a
        // number would have none to refer to. The loop below also needs it, to check that the id
        // leads to a profile.
        const auto defaultId = parsed["defaultProfile"];
        if (!defaultId || !defaultId->stringValue()) brokenTable("no \"defaultProfile\" text");
        // These two ids are used without a test elsewhere. The default profile is what normalize
        // takes missing letters and course types from and what resolve ends with; "legacy-v1"
        // serves archived records without a snapshot and the repair of old settings. Other
        // profiles are reached through location rules, where resolve tests the lookup and moves on
        // if it fails. Code that passes another fixed id to builtinProfile should have that id
        // added to this list.
        for (std::string_view id : {std::string_view(*defaultId->stringValue()), std::string_view("legacy-v1")}) {
            const auto profile = (*profileTable)[id];
            // Being an object is all that is tested here. The default profile must also have a
            // "letters" array and course types, since readLetters and readCourseTypes turn to them
            // when a profile brings none. No location rule names "legacy-v1", so without this test
            // its absence would show only once an archived record or old settings needed it.
            if (!profile || !profile->isObject()) brokenTable("a profile the engine relies on is missing");
        }
        // resolve dereferences this key directly, so it has to exist. Below it nothing needs
        // checking: resolve tests whether each level is an object and treats a missing level like
        // one without rules. The empty "district" and "country" objects therefore never match, and
        // a district or country rule can be added as data alone, with the district id or country
        // code as its key.
        if (!parsed["locationRules"]) brokenTable("no \"locationRules\"");
        // The lookups above refer into this local value, so they must not be kept beyond the
        // lambda; the accessors search the finished table again.
        return parsed;
    }();
    return table;
}

}  // namespace

// Gives the table as it was parsed. Apart from the keys checked above, a lookup may come back
// empty, and the caller has to test it before dereferencing, as schools does.
const JSONValue& registry() {
    return checkedTable();
}

// Both dereferences rest on the check that "profiles" is an object. Looking up an id in the result
// is where an unknown id can be detected: it yields an empty reference, which resolve uses to fall
// through to its next level.
const JSONObject& profiles() {
    return *registry()["profiles"]->objectValue();
}

// Refers to the string inside the table, so callers can keep the reference without copying.
// Changing the default means editing "defaultProfile" alone, as long as it names an entry under
// "profiles"; normalize and resolve both ask for the id here.
const std::string& defaultProfileId() {
    return *registry()["defaultProfile"]->stringValue();
}

// The list is optional: a table without "schools", or with something other than an array there,
// gives an empty list and does not stop the process.
const JSONValue::Array& schools() {
    // Static because the function returns a reference; an ordinary local would be gone by the time
    // the caller read it.
    static const JSONValue::Array none;
    const auto list = registry()["schools"];
    if (!list) return none;
    const auto array = list->arrayValue();
    // Both branches are existing const arrays, so the expression refers to one of them and copies
    // nothing.
    return array ? *array : none;
}

// The id must be known to exist, because an unknown one would dereference an empty lookup. Ids
// that come from settings or rules belong in profiles, where the result can be tested first. The
// returned object is the raw entry: "legacy-v1" has no "isDefault" key here, for example, and
// gains it with the value false only in normalize.
const JSONValue& builtinProfile(std::string_view id) {
    return *profiles()[id];
}

}  // namespace morvane::GPAEngine
