/*
 * Registers one action per parameter kind through the adapter, activates each by name through
 * GLib's own action group calls, and compares the values the shared recorder collected, in
 * activation order, with the expected list.
 */
#include "Platform/Linux/GioAppActions.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvor {
namespace {

// Each kind of parameter arrives as its own kind of value.
TEST(GioAppActions, ParametersArriveAsTheirKindOfValue) {
    GSimpleActionGroup* group = g_simple_action_group_new();
    std::vector<AppActions::Value> values;
    {
        // The inner scope ends the adapter while the group is still referenced, so the group can
        // be asked afterwards whether its actions went.
        GioAppActions actions(G_ACTION_MAP(group));
        const auto record = [&](AppActions::Value value) { values.push_back(std::move(value)); };
        actions.add("none", AppActions::Parameter::none, record);
        actions.add("integer", AppActions::Parameter::integer, record);
        actions.add("text", AppActions::Parameter::text, record);
        actions.add("boolean", AppActions::Parameter::boolean, record);
        actions.add("pair", AppActions::Parameter::integerAndText, record);
        EXPECT_TRUE(g_variant_type_equal(g_action_group_get_action_parameter_type(G_ACTION_GROUP(group), "boolean"),
                                         G_VARIANT_TYPE_BOOLEAN));
        g_action_group_activate_action(G_ACTION_GROUP(group), "none", nullptr);
        // GLib carries a 32-bit integer here, and the handler receives it widened: int32 15
        // arrives as std::int64_t 15.
        g_action_group_activate_action(G_ACTION_GROUP(group), "integer", g_variant_new_int32(15));
        g_action_group_activate_action(G_ACTION_GROUP(group), "text", g_variant_new_string("Essay"));
        g_action_group_activate_action(G_ACTION_GROUP(group), "boolean", g_variant_new_boolean(TRUE));
        g_action_group_activate_action(G_ACTION_GROUP(group), "boolean", g_variant_new_boolean(FALSE));
        // The tuple's type "(is)" is an int32 then a string, so this arrives as the pair {45,
        // "c1"}.
        g_action_group_activate_action(G_ACTION_GROUP(group), "pair", g_variant_new("(is)", 45, "c1"));
    }
    EXPECT_EQ(values, (std::vector<AppActions::Value>{std::monostate{}, std::int64_t{15}, std::string("Essay"), true,
                                                      false, std::pair<std::int64_t, std::string>{45, "c1"}}));
    // Gone with the adapter.
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(group), "boolean"));
    g_object_unref(group);
}

}  // namespace
}  // namespace talvor
