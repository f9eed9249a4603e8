/*
 * Checks how key bindings are looked up, overridden, matched against key presses, shown as text
 * and recorded. Bindings travel as JSON values, so the tests compare their serialised form, in
 * which the order of members counts, and also pass in malformed ones. A recorded key press has to
 * match the binding made from it, which ties recording and matching together.
 */
#include "Morvane/Logic/ToolsLogic/ToolsShortcuts.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures/DocumentText.h"

namespace morvane::ToolsShortcuts {
namespace {

using testsupport::json;

TEST(ToolsShortcuts, BuiltInBindingsAndOverrides) {
    const auto plain = effective(PlannerData());
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[0].first, "search");
    EXPECT_EQ(plain[0].second.description(),
              R"({"label":"Search","meta":true,"ctrl":false,"alt":false,"shift":false,"code":"KeyK"})");
    EXPECT_EQ(plain[6].second.description(),
              R"({"label":"Go to Grades","meta":true,"ctrl":true,"alt":true,"shift":true,"code":"KeyG"})");
    PlannerData data;
    // An override is merged member by member: code and label change, while the four modifiers keep
    // their built-in values.
    data.set("settings", json(R"({"shortcuts":{"search":{"code":"KeyJ","label":"Find"}}})"));
    EXPECT_EQ(effective(data)[0].second.description(),
              R"({"label":"Find","meta":true,"ctrl":false,"alt":false,"shift":false,"code":"KeyJ"})");
    EXPECT_EQ(label("navGrades"), "Go to Grades");
    EXPECT_EQ(label("nope"), "");
    EXPECT_FALSE(defaultBinding("nope"));
    EXPECT_EQ(ids().front(), "search");
}

TEST(ToolsShortcuts, MatchingFormattingAndRecording) {
    // The table below holds references to these two values, so they have to be named locals that
    // outlive it.
    const JSONValue search = *defaultBinding("search");
    const JSONValue newAssignment = *defaultBinding("newAssignment");
    const struct {
        KeyEvent event;
        const JSONValue& binding;
        bool matches;
    } presses[] = {
        {{true, false, false, false, "KeyK", "k"}, search, true},
        {{true, false, false, false, "KeyK", "x"}, search, true},
        {{true, false, false, true, "KeyK", "K"}, search, false},
        {{true, false, false, false, "keyK", "k"}, search, false},
        {{true, true, true, true, "KeyN", "n"}, newAssignment, true},
        {{true, true, true, false, "KeyN", "n"}, newAssignment, false},
    };
    // All four modifiers must agree exactly, so an extra shift fails as much as a missing one. The
    // code is compared with its case, and the typed character is ignored: KeyK with "x" still
    // matches.
    for (const auto& c : presses) EXPECT_EQ(matches(c.event, c.binding), c.matches) << c.event.code;
    const KeyEvent meta{true, false, false, false, "KeyK", "k"};
    // Without a string as code nothing matches. Modifiers are read by truthiness, so "yes" counts
    // as pressed and 0 as not pressed.
    EXPECT_FALSE(matches(meta, json(R"({"meta":true})")));
    EXPECT_FALSE(matches(meta, json(R"({"meta":true,"code":7})")));
    EXPECT_FALSE(matches(meta, json(R"(["KeyK"])")));
    EXPECT_TRUE(matches(meta, json(R"({"meta":"yes","ctrl":0,"code":"KeyK"})")));

    const struct {
        const char* binding;
        const char* text;
    } shown[] = {{R"({"meta":true,"code":"KeyK"})", "\u2318K"},
                 {R"({"meta":1,"ctrl":1,"alt":1,"shift":1,"code":"KeyN"})", "\u2318\u2325\u2303\u21E7N"},
                 {R"({"shift":true,"code":"Digit1"})", "\u21E71"},
                 {R"({"code":"Slash"})", "Slash"},
                 {R"({"code":"DigitKey1"})", "Key1"},
                 {R"({"code":0,"alt":true})", "\u2325"},
                 {R"({})", ""},
                 {R"("KeyK")", ""}};
    // Symbols come in the order meta, alt, ctrl, shift. One Key or Digit prefix is dropped, so
    // DigitKey1 becomes Key1, and a code that is no string adds nothing.
    for (const auto& c : shown) EXPECT_EQ(format(json(c.binding)), c.text) << c.binding;

    EXPECT_EQ(binding({false, true, true, false, "KeyT", "t"}).description(),
              R"({"meta":false,"ctrl":true,"alt":true,"shift":false,"code":"KeyT"})");
    EXPECT_TRUE(matches(meta, binding(meta)));
}

}  // namespace
}  // namespace morvane::ToolsShortcuts
