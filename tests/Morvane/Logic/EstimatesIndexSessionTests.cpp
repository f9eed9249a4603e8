#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Morvane/Logic/Estimates.h"
#include "tests/support/fixtures/DocumentText.h"

namespace morvane {
namespace {

using testsupport::json;

// The index answers as the per-assignment scans do, for ids and minutes of every kind.
TEST(EstimatesIndex, StudyPlansAndDoneSessionsAnswerAsTheScansDo) {
    const struct {
        const char* assignments;
        const char* sessions;
    } cases[] = {
        // Numbers, a session not done, another assignment, a missing id on both sides.
        {R"([{"id":"a"},{"id":"b","studyFor":"a"},{"title":"no id"}])",
         R"([{"assignmentId":"a","done":true,"minutes":25},{"assignmentId":"a","done":false,"minutes":40},
             {"assignmentId":"b","done":true,"minutes":30},{"done":true,"minutes":15},
             {"assignmentId":"a","done":true,"minutes":20.5}])"},
        // Text minutes turn the total into text; later sessions of any assignment append.
        {R"([{"id":"a"},{"id":"b"}])",
         R"([{"assignmentId":"a","done":true,"minutes":25},{"assignmentId":"a","done":true,"minutes":"30"},
             {"assignmentId":"b","done":true,"minutes":5},{"assignmentId":"a","done":true,"minutes":true}])"},
        // Ids as numbers, booleans, null, objects; study targets of the same kinds.
        {R"([{"id":1},{"id":true},{"id":null},{"id":{}},{"id":[1]},{"id":"x","studyFor":1},{"studyFor":null},
             {"id":"y","studyFor":{}},"text",7])",
         R"([{"assignmentId":1,"done":1,"minutes":10},{"assignmentId":1.0,"done":"yes","minutes":-5},
             {"assignmentId":true,"done":true,"minutes":0},{"assignmentId":null,"done":true,"minutes":12},
             {"assignmentId":{},"done":true,"minutes":9},{"assignmentId":[1],"done":true,"minutes":9},
             "odd",{"assignmentId":"1","done":true,"minutes":1e308},{"assignmentId":"1","done":true,"minutes":1e308}])"},
        // Canonically equivalent ids are one id.
        {R"([{"id":"caf\u00e9"},{"id":"cafe\u0301","studyFor":"caf\u00e9"}])",
         R"([{"assignmentId":"cafe\u0301","done":true,"minutes":15},{"assignmentId":"caf\u00e9","done":true,"minutes":10}])"},
    };
    for (const auto& c : cases) {
        PlannerData data;
        const JSONValue assignments = json(c.assignments);
        data.set("assignments", assignments);
        data.set("plan", json(std::string(R"({"sessions":)") + c.sessions + "}"));
        const Estimates::Index lookups(data);
        JSONValue::Array asked = *assignments.arrayValue();
        asked.push_back(json(R"({"id":"1"})"));
        asked.push_back(json(R"({"id":"nobody"})"));
        for (const JSONValue& a : asked) {
            SCOPED_TRACE(c.assignments + std::string(" / ") + a.description());
            EXPECT_EQ(lookups.hasStudyPlan(a), Estimates::hasStudyPlan(a, data));
            const double expected = Estimates::sessionDone(a, data);
            const double actual = lookups.sessionDone(a);
            EXPECT_TRUE(actual == expected || (std::isnan(actual) && std::isnan(expected)))
                << actual << " vs " << expected;
        }
    }
    // No plan, or a plan without a list of sessions: nothing done.
    PlannerData bare;
    bare.set("assignments", json(R"([{"id":"a"}])"));
    EXPECT_EQ(Estimates::Index(bare).sessionDone(json(R"({"id":"a"})")), 0);
    bare.set("plan", json(R"({"sessions":{"a":1}})"));
    EXPECT_EQ(Estimates::Index(bare).sessionDone(json(R"({"id":"a"})")), 0);
}

}  // namespace
}  // namespace morvane
