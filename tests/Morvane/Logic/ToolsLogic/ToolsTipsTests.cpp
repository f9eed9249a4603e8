/*
 * Checks which page tips are still due, how seeing, dismissing, switching off and resetting them
 * changes the settings, and which news entries count as unseen. The number of assignments decides
 * the starting state only while no tipsSeen value is stored; after that the stored value rules.
 * The tests therefore follow one document through several calls and compare the settings text
 * after the steps, including the order of its keys.
 */
#include "Morvane/Logic/ToolsLogic/ToolsTips.h"

#include <gtest/gtest.h>

#include "Morvane/Logic/ToolsLogic/ToolsWhatsNew.h"
#include "tests/support/fixtures/DocumentText.h"

namespace morvane::ToolsTips {
namespace {

using testsupport::json;
using testsupport::keyText;

constexpr double kNow = 1778076000000;

PlannerData withAssignments(int count) {
    PlannerData data;
    // Only the length of the list matters here, so the same record is repeated.
    JSONValue::Array assignments(static_cast<std::size_t>(count), JSONObject{{"id", "a"}});
    data.set("assignments", JSONValue(assignments));
    data.set("settings", json(R"({"theme":"dark"})"));
    return data;
}

std::string duePages(const PlannerData& data) {
    std::string pages;
    // The settings page is asked as well although no expected list contains it, which shows that a
    // page without a tip is never reported as due.
    for (const char* page : {"dashboard", "classes", "class-view", "assignments", "calendar", "grades", "plan",
                             "cal-week", "cal-plan", "cal-schedule", "timer", "settings"}) {
        if (due(page, data, kNow)) pages += std::string(page) + " ";
    }
    return pages;
}

constexpr const char* kAllTips =
    "dashboard classes class-view assignments calendar grades plan cal-week cal-plan cal-schedule timer ";
constexpr const char* kLaterTips = "plan cal-week cal-plan cal-schedule timer ";
constexpr const char* kSixPages = R"("dashboard":1778076000000,"classes":1778076000000,"class-view":1778076000000,)"
                                  R"("assignments":1778076000000,"calendar":1778076000000,"grades":1778076000000)";

TEST(ToolsTips, NewcomersSeeEveryTipAndOthersOnlyTheLaterOnes) {
    // Four assignments still count as a newcomer; from five on, the six basic pages are taken as
    // seen.
    EXPECT_EQ(duePages(withAssignments(4)), kAllTips);
    EXPECT_EQ(duePages(withAssignments(5)), kLaterTips);
    // Only a real false switches the tips off; 0, null and the string "false" leave them on.
    for (const char* show : {R"(0)", R"(null)", R"("false")"}) {
        PlannerData data = withAssignments(4);
        data.set("settings", json(std::string(R"({"showTips":)") + show + "}"));
        EXPECT_TRUE(on(data)) << show;
        EXPECT_EQ(duePages(data), kAllTips);
    }
    PlannerData odd = withAssignments(5);
    odd.set("settings", json(R"({"tipsSeen":"yes"})"));
    EXPECT_EQ(duePages(odd), kAllTips);  // a seen value that is no object holds no pages
}

TEST(ToolsTips, SettingsAfterEachStepMatchTheReviewedTexts) {
    PlannerData few = withAssignments(4);
    // The result tells whether something was written: the first call stores an empty object, and
    // the second finds it and leaves the settings alone.
    EXPECT_TRUE(ensureSeen(few, kNow));
    EXPECT_EQ(keyText(few, "settings"), R"({"theme":"dark","tipsSeen":{}})");
    EXPECT_FALSE(ensureSeen(few, kNow + 1));
    few.set("assignments", JSONValue(JSONValue::Array(9, JSONObject())));
    EXPECT_EQ(duePages(few), kAllTips);  // the stored {} wins over the grown list
    dismiss("timer", few, kNow);
    // Dismissing a page again overwrites its time, hence the ending 005 in the text below.
    dismiss("timer", few, kNow + 5);
    EXPECT_EQ(keyText(few, "settings"), R"({"theme":"dark","tipsSeen":{"timer":1778076000005}})");

    PlannerData many = withAssignments(5);
    // No ensureSeen call comes first, so dismiss has to store the six basic pages itself before it
    // adds the timer. Otherwise their tips would come back for this user.
    dismiss("timer", many, kNow);
    EXPECT_EQ(keyText(many, "settings"),
              std::string(R"({"theme":"dark","tipsSeen":{)") + kSixPages + R"(,"timer":1778076000000}})");
    turnOff(many);
    EXPECT_FALSE(on(many));
    EXPECT_EQ(duePages(many), "");
    // The reset stores an empty object instead of removing the key. With five assignments a
    // missing key would mark the six pages as seen again, while the empty object makes every tip
    // due.
    reset(many);
    EXPECT_EQ(keyText(many, "settings"), R"({"theme":"dark","tipsSeen":{},"showTips":true})");
    EXPECT_EQ(duePages(many), kAllTips);

    PlannerData fresh = withAssignments(5);
    EXPECT_TRUE(ensureSeen(fresh, kNow));
    EXPECT_EQ(keyText(fresh, "settings"), std::string(R"({"theme":"dark","tipsSeen":{)") + kSixPages + "}}");
    PlannerData broken = withAssignments(1);
    broken.set("settings", "text");
    // Settings that are no object are replaced by a new one. Here showTips comes first, whereas
    // above it follows the tipsSeen that was already there.
    reset(broken);
    EXPECT_EQ(keyText(broken, "settings"), R"({"showTips":true,"tipsSeen":{}})");
    turnOff(broken);
    EXPECT_EQ(keyText(broken, "settings"), R"({"showTips":false,"tipsSeen":{}})");
}

TEST(ToolsWhatsNew, TheNewestEntryShowsWhenNothingIsNewer) {
    // With no usable value, or with the newest id already seen, the list falls back to the newest
    // entry alone and is never empty. A seen value of 2026-09-27 still leaves four entries, among
    // them 2026-09-27e of the same day.
    const struct {
        const char* settings;
        const char* first;
        std::size_t count;
    } cases[] = {{R"({})", "2026-09-27e", 1},
                 {R"({"whatsNewSeen":"2026-09-25c"})", "2026-09-27e", 5},
                 {R"({"whatsNewSeen":"2026-09-27"})", "2026-09-27e", 4},
                 {R"({"whatsNewSeen":"2026-09-27e"})", "2026-09-27e", 1},
                 {R"({"whatsNewSeen":5})", "2026-09-27e", 1},
                 {R"({"whatsNewSeen":"2026-09-21"})", "2026-09-27e", 14}};
    for (const auto& c : cases) {
        PlannerData data;
        data.set("settings", json(c.settings));
        const auto list = ToolsWhatsNew::unseen(data);
        // This has to stop the test on a wrong count, because front() on an empty list is
        // undefined.
        ASSERT_EQ(list.size(), c.count) << c.settings;
        EXPECT_EQ(list.front().id, c.first);
    }
}

}  // namespace
}  // namespace morvane::ToolsTips
