/*
 * Checks that text is split into grapheme clusters, and that the whitespace test judges such a
 * cluster as a whole by JavaScript's set.
 */
#include "Morvane/JSON/Character.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace Character = morvane::Character;

TEST(Character, Characters) {
    using Views = std::vector<std::string_view>;
    EXPECT_EQ(Character::characters(""), Views{});
    // The combining accent stays with its letter, and CR LF forms a single cluster.
    EXPECT_EQ(Character::characters("e\u0301\r\n x"), (Views{"e\u0301", "\r\n", " ", "x"}));
    EXPECT_EQ(Character::characters("\U0001F469\u200D\U0001F4BB!"), (Views{"\U0001F469\u200D\U0001F4BB", "!"}));
    // Regional indicators pair up from the left, so three of them give one flag and one left over.
    EXPECT_EQ(Character::characters("\U0001F1E9\U0001F1EA\U0001F1EB"), (Views{"\U0001F1E9\U0001F1EA", "\U0001F1EB"}));
}

TEST(Character, IsJSWhitespace) {
    // A space carrying a combining accent is refused because the whole cluster counts, not its
    // first code point.
    const std::pair<const char*, bool> cases[] = {
        {" ", true},       {"\t", true},      {"\n", true},       {"\v", true},     {"\f", true},     {"\r", true},
        {"\r\n", true},    {"\u00A0", true},  {"\u1680", true},   {"\u2000", true}, {"\u200A", true}, {"\u2028", true},
        {"\u2029", true},  {"\u202F", true},  {"\u205F", true},   {"\u3000", true}, {"\uFEFF", true}, {"\u0085", false},
        {"\u200B", false}, {"\u180E", false}, {" \u0301", false}, {"a", false},     {"", false},
    };
    for (const auto& [character, expected] : cases)
        EXPECT_EQ(Character::isJSWhitespace(character), expected) << character;
    for (std::string_view c : Character::characters("a \r\n\u00A0b")) {
        EXPECT_EQ(Character::isJSWhitespace(c), c != "a" && c != "b") << c;
    }
}
