/*
 * Pins the dashboard's widget catalogue and presets to literal values, so a deliberate change to
 * either must be repeated here. The first test covers the widgets, their order and the lookups by
 * key and size; the second covers the presets and the cards they switch on. Both name widgets by
 * the same keys, so renaming one affects both tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Morvane/Logic/DashLayout/DashCatalog.h"
#include "tests/support/fixtures/JSONPrinting.h"

using namespace morvane;
using namespace morvane::DashLayout;

TEST(DashCatalog, CatalogAndLookups) {
    ASSERT_EQ(widgets().size(), 11u);
    // Comparing vectors fixes the order of the keys as well as their names.
    EXPECT_EQ(keys(),
              (std::vector<std::string>{"quickAdd", "todayPlan", "weekWorkload", "overdueTriage", "weeklyReview",
                                        "tests", "classes", "streakStats", "reminders", "upNext", "dueTomorrow"}));
    EXPECT_EQ(widget("todayPlan")->label, "Today's Plan");
    // The values are given by position, so they must follow the order of the members in Widget.
    EXPECT_EQ(*widget("quickAdd"), (Widget{"quickAdd",
                                           "Quick Add",
                                           "Planning",
                                           "zap",
                                           {"md", "lg"},
                                           "lg",
                                           "Type an assignment in plain English",
                                           true,
                                           false}));
    EXPECT_EQ(widget("weeklyReview")->sizes, (std::vector<std::string>{"lg"}));
    EXPECT_TRUE(widget("overdueTriage")->gated);
    EXPECT_EQ(widget("dueTomorrow")->blurb, "What's due tomorrow");
    // Lookups are case-sensitive, and an unknown key finds nothing instead of falling back to a
    // default.
    for (const char* missing : {"TodayPlan", "", "calendar"}) EXPECT_FALSE(widget(missing)) << missing;
    // The set drops equal widgets, so a size of 11 shows that no entry is repeated.
    std::unordered_set<Widget> distinct(widgets().begin(), widgets().end());
    EXPECT_EQ(distinct.size(), 11u);

    EXPECT_EQ(span("sm"), 2);
    EXPECT_EQ(span("md"), 3);
    EXPECT_EQ(span("lg"), 6);
    EXPECT_EQ(span("xl"), std::nullopt);
    EXPECT_EQ(sizeLabel("sm"), "Small \u2014 compact");
    EXPECT_EQ(sizeLabel("lg"), "Large \u2014 full detail");
    EXPECT_EQ(sizeLabel("LG"), std::nullopt);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(categories.front(), "Planning");
}

TEST(DashCatalog, Presets) {
    ASSERT_EQ(presets().size(), 3u);
    EXPECT_EQ(defaults().key, "bravel");
    EXPECT_EQ(defaults().label, "Bravel's");
    EXPECT_EQ(preset("minimal")->label, "Minimal");
    EXPECT_FALSE(preset("Minimal"));
    // Being switched on and having a size are separate: this card is on in the default preset, as
    // the printed cards below show, yet the preset gives it no size.
    EXPECT_EQ(defaults().size("overdueTriage"), std::nullopt);
    EXPECT_EQ(defaults().size("weekWorkload"), "lg");
    EXPECT_EQ(preset("everything")->size("reminders"), "md");
    // Comparing the printed text also checks that cards which are off appear as false and are not
    // left out.
    EXPECT_EQ(JSONValue(presetCards(defaults())).description(),
              R"({"quickAdd":true,"todayPlan":true,"weekWorkload":true,"overdueTriage":true,"weeklyReview":true,)"
              R"("tests":true,"classes":true,"streakStats":false,"reminders":false,"upNext":true,"dueTomorrow":true})");
    for (const auto& [key, on] : presetCards(*preset("everything"))) EXPECT_EQ(on, JSONValue(true)) << key;
    // Gathers just the keys that are on, in card order, so the expected list must follow the
    // catalogue's order.
    std::vector<std::string> onInMinimal;
    for (const auto& [key, on] : presetCards(*preset("minimal"))) {
        if (on == JSONValue(true)) onInMinimal.push_back(key);
    }
    EXPECT_EQ(onInMinimal,
              (std::vector<std::string>{"quickAdd", "todayPlan", "overdueTriage", "weeklyReview", "upNext"}));
}
