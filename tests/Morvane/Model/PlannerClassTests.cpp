#include <string>

#include <gtest/gtest.h>

#include "Morvane/Model/PlannerClass.h"

namespace morvane {
namespace {

TEST(ClassView, GettersAndDefaults) {
    const struct {
        JSONObject raw;
        std::string id, name, color, icon;
    } cases[] = {
        {{}, "undefined", "", "#94A3B8", "book"},
        {{{"id", "c1"}, {"name", "Biology"}, {"color", "#22C55E"}, {"icon", "flask"}},
         "c1",
         "Biology",
         "#22C55E",
         "flask"},
        {{{"id", 3}, {"name", nullptr}, {"color", ""}, {"icon", 7}}, "3", "null", "#94A3B8", "book"},
        {{{"id", nullptr}, {"name", 12}, {"color", 0xFF}, {"icon", ""}}, "null", "12", "#94A3B8", "book"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(JSONValue(c.raw).description());
        const PlannerClass planClass(c.raw);
        EXPECT_EQ(planClass.id(), c.id);
        EXPECT_EQ(planClass.name(), c.name);
        EXPECT_EQ(planClass.color(), c.color);
        EXPECT_EQ(planClass.icon(), c.icon);
    }
}

}  // namespace
}  // namespace morvane
