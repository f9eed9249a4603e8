#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Model/Assignment.h"
#include "Morvane/Model/PlannerClass.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
using Ints = std::vector<std::int64_t>;

// A record holding `value` under every property the text getters read; no value leaves
// them missing.
Assignment recordWithEvery(const std::optional<JSONValue>& value) {
    JSONObject raw;
    for (const char* key : {"id", "title", "type", "priority", "classId", "studyFor", "parentId", "recurrence",
                            "completed", "inClass", "pinned"}) {
        raw.set(key, value);
    }
    return Assignment(raw);
}

TEST(AssignmentView, TextGettersConvertEveryKindOfValue) {
    const std::optional<std::string> none;
    const struct Case {
        std::optional<JSONValue> value;
        std::string id;  // String(value); title, type, priority and recurrence follow from it
        std::string title;
        std::string type;
        std::optional<std::string> classId;
        std::optional<std::string> parentId;  // also studyFor
        std::string recurrence;
        bool truthy;  // completed, inClass, pinned
        bool seriesRoot;
    } cases[] = {
        {std::nullopt, "undefined", "", "assignment", none, none, "none", false, false},
        {nullptr, "null", "null", "assignment", none, none, "none", false, false},
        {false, "false", "false", "assignment", "false", none, "none", false, false},
        {true, "true", "true", "true", "true", "true", "true", true, true},
        {0, "0", "0", "assignment", "0", none, "none", false, false},
        {-0.0, "0", "0", "assignment", "0", none, "none", false, false},
        {kNaN, "NaN", "NaN", "assignment", "NaN", none, "none", false, false},
        {5, "5", "5", "5", "5", "5", "5", true, true},
        {12.5, "12.5", "12.5", "12.5", "12.5", "12.5", "12.5", true, true},
        {1e21, "1e+21", "1e+21", "1e+21", "1e+21", "1e+21", "1e+21", true, true},
        {-kInfinity, "-Infinity", "-Infinity", "-Infinity", "-Infinity", "-Infinity", "-Infinity", true, true},
        {"", "", "", "assignment", "", none, "none", false, false},
        {"weekly", "weekly", "weekly", "weekly", "weekly", "weekly", "weekly", true, true},
        {"none", "none", "none", "none", "none", "none", "none", true, false},
        // Arrays and objects are truthy and convert to their JavaScript text.
        {JSONValue::Array(), "", "", "", "", "", "", true, true},
        {JSONValue::Array{"none"}, "none", "none", "none", "none", "none", "none", true, true},
        {JSONValue::Array{1, JSONValue::Array{2, nullptr}}, "1,2,", "1,2,", "1,2,", "1,2,", "1,2,", "1,2,", true, true},
        {JSONObject(), "[object Object]", "[object Object]", "[object Object]", "[object Object]", "[object Object]",
         "[object Object]", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value->description() + " (" + c.id + ")" : "missing");
        const Assignment a = recordWithEvery(c.value);
        EXPECT_EQ(a.id(), c.id);
        EXPECT_EQ(a.title(), c.title);
        EXPECT_EQ(a.type(), c.type);
        EXPECT_EQ(a.priority(), c.type == "assignment" ? "none" : c.type);
        EXPECT_EQ(a.classId(), c.classId);
        EXPECT_EQ(a.parentId(), c.parentId);
        EXPECT_EQ(a.studyFor(), c.parentId);
        EXPECT_EQ(a.recurrence(), c.recurrence);
        EXPECT_EQ(a.completed(), c.truthy);
        EXPECT_EQ(a.inClass(), c.truthy);
        EXPECT_EQ(a.pinned(), c.truthy);
        EXPECT_EQ(a.isSeriesRoot(), c.seriesRoot);
    }
}

TEST(AssignmentView, SeriesMembershipFromRecurrenceAndParent) {
    const struct {
        JSONObject raw;
        bool root;
        bool recurring;
        std::optional<std::string> seriesId;
    } cases[] = {
        {{{"id", "a"}, {"recurrence", "none"}}, false, false, std::nullopt},
        {{{"id", "a"}, {"recurrence", "weekly"}}, true, true, "a"},
        {{{"id", "a"}, {"recurrence", 1}}, true, true, "a"},
        {{{"recurrence", "daily"}}, true, true, "undefined"},
        {{{"id", "c"}, {"parentId", "r1"}}, false, true, "r1"},
        {{{"id", "c"}, {"parentId", "r1"}, {"recurrence", "weekly"}}, true, true, "r1"},
        {{{"id", "c"}, {"parentId", 0}}, false, false, std::nullopt},
        {{{"id", 9}, {"parentId", 7}}, false, true, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JSONValue(c.raw).description());
        const Assignment a(c.raw);
        EXPECT_EQ(a.isSeriesRoot(), c.root);
        EXPECT_EQ(a.isRecurring(), c.recurring);
        EXPECT_EQ(a.seriesId(), c.seriesId);
        // The same rules read straight from the stored record.
        const JSONValue stored(c.raw);
        EXPECT_EQ(Assignment::isSeriesRoot(stored), c.root);
        EXPECT_EQ(Assignment::isRecurring(stored), c.recurring);
        EXPECT_EQ(Assignment::seriesId(stored), c.seriesId);
    }
    for (const JSONValue& notARecord : {JSONValue("weekly"), JSONValue(JSONValue::Array{"r1"}), JSONValue(nullptr)}) {
        SCOPED_TRACE(notARecord.description());
        EXPECT_FALSE(Assignment::isSeriesRoot(notARecord));
        EXPECT_FALSE(Assignment::isRecurring(notARecord));
        EXPECT_EQ(Assignment::seriesId(notARecord), std::nullopt);
    }
}

TEST(AssignmentView, NumberGettersTakeFiniteNumbersOnly) {
    const struct {
        JSONValue value;
        std::optional<std::int64_t> minutes;  // estMinutes, doneMinutes, actualMinutes
        std::optional<double> points;
    } cases[] = {
        {45.9, 45, 45.9},
        {0.5, 0, 0.5},
        {9e18, 9'000'000'000'000'000'000, 9e18},
        {0, std::nullopt, 0},
        {-5, std::nullopt, -5},
        {"30", std::nullopt, std::nullopt},
        {kNaN, std::nullopt, std::nullopt},
        {kInfinity, std::nullopt, std::nullopt},
        {1e300, std::nullopt, 1e300},  // beyond the 64-bit range: no whole number
        {true, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
        {JSONValue::Array{30}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.description());
        const Assignment a(JSONObject{
            {"estMinutes", c.value}, {"doneMinutes", c.value}, {"actualMinutes", c.value}, {"points", c.value}});
        EXPECT_EQ(a.estMinutes(), c.minutes);
        EXPECT_EQ(a.doneMinutes(), c.minutes);
        EXPECT_EQ(a.actualMinutes(), c.minutes);
        EXPECT_EQ(a.points(), c.points);
    }
    const Assignment empty{JSONObject()};
    EXPECT_EQ(empty.estMinutes(), std::nullopt);
    EXPECT_EQ(empty.points(), std::nullopt);
}

TEST(AssignmentView, ListGettersKeepTheElementsTheyCanRead) {
    const JSONValue days = JSONValue::Array{1, "2", 3.7, nullptr, -2.5, kNaN, 1e300, true, JSONValue::Array{4}, 6};
    const JSONValue files = JSONValue::Array{JSONObject{{"name", "a.pdf"}}, "link", nullptr};
    const Assignment a(JSONObject{{"customDOW", days}, {"reminderDays", days}, {"attachments", files}});
    EXPECT_EQ(a.customDOW(), (Ints{1, 3, -2, 6}));
    EXPECT_EQ(a.reminderDays(), (Ints{1, 3, -2, 6}));
    EXPECT_EQ(JSONValue(a.attachments()), files);

    const Assignment notLists(
        JSONObject{{"customDOW", "1,2"}, {"reminderDays", JSONObject{{"0", 1}}}, {"attachments", "file.pdf"}});
    EXPECT_TRUE(notLists.customDOW().empty());
    EXPECT_TRUE(notLists.reminderDays().empty());
    EXPECT_TRUE(notLists.attachments().empty());
}

TEST(AssignmentView, OptionalTextGettersTakeTextsOnly) {
    const struct {
        std::optional<JSONValue> value;
        std::string description;
        std::optional<std::string> asText;  // completedAt, recurrenceEndDate, sourcePlatform
        std::optional<std::string> sourceUrl;
    } cases[] = {
        {std::nullopt, "", std::nullopt, std::nullopt}, {"", "", "", std::nullopt},
        {"notes", "notes", "notes", "notes"},           {5, "", std::nullopt, std::nullopt},
        {nullptr, "", std::nullopt, std::nullopt},      {JSONValue::Array{"x"}, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->description() : "missing");
        JSONObject raw;
        for (const char* key : {"description", "completedAt", "recurrenceEndDate", "sourcePlatform", "sourceUrl"}) {
            raw.set(key, c.value);
        }
        const Assignment a(raw);
        EXPECT_EQ(a.description(), c.description);
        EXPECT_EQ(a.completedAt(), c.asText);
        EXPECT_EQ(a.recurrenceEndDate(), c.asText);
        EXPECT_EQ(a.sourcePlatform(), c.asText);
        EXPECT_EQ(a.sourceUrl(), c.sourceUrl);
        EXPECT_EQ(a.dueDate(), std::nullopt);
    }
}

TEST(AssignmentView, ViewsExistForObjectsOnly) {
    for (const JSONValue& value : {JSONValue(JSONValue::Array()), JSONValue("x"), JSONValue(nullptr), JSONValue(3)}) {
        EXPECT_FALSE(Assignment::from(value)) << value.description();
        EXPECT_FALSE(PlannerClass::from(value)) << value.description();
    }
    const auto a = Assignment::from(JSONObject());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id(), "undefined");
    EXPECT_EQ(a->title(), "");
    EXPECT_EQ(a->type(), "assignment");
    EXPECT_EQ(a->priority(), "none");
    EXPECT_EQ(a->recurrence(), "none");
    EXPECT_FALSE(a->completed());
}

// 23:59 local stands for "due some time that day"; seconds are not looked at.
TEST(AssignmentView, DueTimeAndWhetherItCarriesATimeOfDay) {
    const JSDate dates = testsupport::datesIn("America/New_York");
    const struct {
        std::optional<JSONValue> dueDate;
        double time;
        bool specific;
    } cases[] = {
        {"2026-03-05T23:59", 1772773140000, false},
        {"2026-03-05T23:59:30", 1772773170000, false},
        {"2026-03-05T23:58", 1772773080000, true},
        {"2026-03-05T00:00", 1772686800000, true},
        {"2026-03-05", 1772668800000, true},  // UTC midnight: 19:00 the evening before
        {"2026-03-06T04:59:00Z", 1772773140000, false},
        {1772773140000.7, 1772773140000, false},
        {"next Tuesday", kNaN, false},
        {nullptr, 0, true},
        {std::nullopt, kNaN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dueDate ? c.dueDate->description() : "missing");
        JSONObject raw;
        raw.set("dueDate", c.dueDate);
        const Assignment a(raw);
        if (std::isnan(c.time)) {
            EXPECT_TRUE(std::isnan(a.dueTime(dates)));
        } else {
            EXPECT_EQ(a.dueTime(dates), c.time);
        }
        EXPECT_EQ(a.hasSpecificTime(dates), c.specific);
        EXPECT_EQ(a.dueDate(), c.dueDate);
    }
}

TEST(RecordViews, EqualityComparesRecordsAndHashingTheIdAlone) {
    const Assignment a(JSONObject{{"id", "x"}, {"title", "Essay"}, {"dueDate", "2026-03-05"}});
    const Assignment reordered(JSONObject{{"dueDate", "2026-03-05"}, {"title", "Essay"}, {"id", "x"}});
    const Assignment retitled(JSONObject{{"id", "x"}, {"title", "Lab"}, {"dueDate", "2026-03-05"}});
    EXPECT_EQ(a, reordered);
    EXPECT_EQ(std::hash<Assignment>()(a), std::hash<Assignment>()(reordered));
    EXPECT_NE(a, retitled);
    EXPECT_EQ(std::hash<Assignment>()(a), std::hash<Assignment>()(retitled));

    const PlannerClass c(JSONObject{{"id", "caf\u00e9"}, {"name", "French"}});
    const PlannerClass decomposed(JSONObject{{"name", "French"}, {"id", "cafe\u0301"}});
    EXPECT_EQ(c, decomposed);
    EXPECT_EQ(std::hash<PlannerClass>()(c), std::hash<PlannerClass>()(decomposed));
    EXPECT_NE(c, PlannerClass(JSONObject{{"id", "caf\u00e9"}}));
}

}  // namespace
}  // namespace morvane
