#include "Morvane/Model/WebConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace morvane;

TEST(WebConstants, TableSizesAndOrder) {
    EXPECT_EQ(WebConstants::classColors().size(), 68u);
    EXPECT_EQ(WebConstants::classColors().front(), "#DC2626");
    EXPECT_EQ(WebConstants::classColors()[42], "#4F46E5");
    EXPECT_EQ(WebConstants::classColors().back(), "#B45309");
    EXPECT_EQ(WebConstants::accentColors().size(), 12u);
    EXPECT_EQ(WebConstants::accentColors().back(), "#0F766E");
    EXPECT_EQ(WebConstants::assignmentTypes(),
              (std::vector<std::string>{"assignment", "test", "quiz", "homework", "project", "essay", "other"}));
    EXPECT_EQ(WebConstants::recurrenceOptions(),
              (std::vector<std::string>{"none", "daily", "weekly", "biweekly", "monthly"}));
    EXPECT_EQ(WebConstants::reminderDays(), (std::vector<int>{1, 2, 3, 5, 7, 14}));
}

namespace {
bool isColour(const std::string& c) {
    return c.size() == 7 && c[0] == '#' &&
           std::all_of(c.begin() + 1, c.end(), [](char d) { return (d >= '0' && d <= '9') || (d >= 'A' && d <= 'F'); });
}
}  // namespace

TEST(WebConstants, ColoursAreUpperCaseHexAndDistinct) {
    std::set<std::string> seen;
    for (const auto& c : WebConstants::classColors()) {
        EXPECT_TRUE(isColour(c)) << c;
        EXPECT_TRUE(seen.insert(c).second) << c;
    }
    for (const auto& c : WebConstants::accentColors()) EXPECT_TRUE(isColour(c)) << c;
}

TEST(WebConstants, ClassIconGroups) {
    const auto& groups = WebConstants::classIconGroups();
    ASSERT_EQ(groups.size(), 12u);
    const std::pair<const char*, std::size_t> sizes[] = {
        {"Core", 8},
        {"Math", 8},
        {"Science", 16},
        {"Language & Writing", 8},
        {"History & Society", 12},
        {"Arts & Music", 14},
        {"Technology", 13},
        {"Health & Sports", 10},
        {"Business", 9},
        {"Trades & Engineering", 12},
        {"Nature & Places", 15},
        {"Other", 9},
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].label, sizes[i].first);
        EXPECT_EQ(groups[i].icons.size(), sizes[i].second) << groups[i].label;
    }
    EXPECT_EQ(groups[2].icons.back(), "waves");
    EXPECT_EQ(groups[11].icons.back(), "gamepad-2");
}
