#include "Platform/ShortQuote.h"

#include <gtest/gtest.h>

#include <string>

namespace talvor {
namespace {

TEST(ShortQuote, KeepsShortTextAndCutsLongTextBeforeACharacter) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string quoted;
    };
    const Case cases[] = {
        {"", 200, ""},
        {std::string(200, 'x'), 200, std::string(200, 'x')},
        {std::string(201, 'x'), 200, std::string(200, 'x') + "\u2026"},
        {std::string(10 << 20, 'x'), 200, std::string(200, 'x') + "\u2026"},
        // "é" is two bytes, the second at byte 200: it goes whole.
        {std::string(199, 'a') + "\u00E9" + std::string(1 << 20, 'b'), 200, std::string(199, 'a') + "\u2026"},
        // "😀" is four bytes, ending at byte 200: it stays.
        {std::string(196, 'a') + "\U0001F600" + "b", 200, std::string(196, 'a') + "\U0001F600\u2026"},
        {"\U0001F600\U0001F600", 5, "\U0001F600\u2026"},
        {"\U0001F600", 3, "\u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortQuote(c.text, c.limit), c.quoted) << c.text.substr(0, 40) << " within " << c.limit;
}

}  // namespace
}  // namespace talvor
