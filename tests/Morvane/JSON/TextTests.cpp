#include "Morvane/JSON/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace morvane {
namespace {

TEST(Text, DecodeReplacesMaximalIllFormedSubparts) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"\xE2\x82", "\uFFFD"},  // cut-off sequence: one replacement
        {"\xE2\x82x", "\uFFFDx"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xF0\x9F\x98\x80", "\U0001F600"},
        {"\xC3\xA9\x80", "\u00E9\uFFFD"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(text::decodeUTF8(c.bytes), c.text);
        EXPECT_EQ(text::isWellFormedUTF8(c.bytes), c.bytes == c.text);
    }
}

// The validity check takes fast paths over ASCII runs and common sequences; decoding takes
// none, so text is well formed exactly when decoding leaves it unchanged. Random bytes from
// the edges of every sequence form, at every offset within a word.
TEST(Text, WellFormedCheckAgreesWithDecoding) {
    const unsigned char alphabet[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                      0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(7);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes(random() % 9, 'x');
        for (std::size_t n = random() % 12; n > 0; --n) bytes += char(alphabet[random() % std::size(alphabet)]);
        bytes.append(random() % 9, 'y');
        ASSERT_EQ(text::isWellFormedUTF8(bytes), text::decodeUTF8(bytes) == bytes) << testing::PrintToString(bytes);
    }
}

TEST(Text, CanonicalEquivalenceForEqualityAndHashing) {
    const std::string precomposed = "caf\u00E9";
    const std::string decomposed = "cafe\u0301";
    EXPECT_TRUE(text::equal(precomposed, decomposed));
    EXPECT_EQ(text::hash(precomposed), text::hash(decomposed));
    // A singleton decomposition reaches ASCII: the Kelvin sign is canonically "K".
    EXPECT_TRUE(text::equal("\u212A", "K"));
    EXPECT_EQ(text::hash("\u212A"), text::hash("K"));
    // Compatibility equivalents are not canonical equivalents.
    EXPECT_FALSE(text::equal("\uFB01", "fi"));
    EXPECT_FALSE(text::equal("abc", "abd"));
    EXPECT_FALSE(text::equal("e\u0301", "e"));
    EXPECT_EQ(text::nfc("A\u030A"), "\u00C5");
}

TEST(Text, OrdersByUTF16CodeUnits) {
    std::vector<std::string> keys = {"\uFF01", "\U0001F600", "a", "Z", "", "ab", "\u00E9", "10", "2"};
    std::sort(keys.begin(), keys.end(), text::UTF16Less{});
    const std::vector<std::string> expected = {"", "10", "2", "Z", "a", "ab", "\u00E9", "\U0001F600", "\uFF01"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(text::compareUTF16("x", "x"), 0);
    EXPECT_LT(text::compareUTF16("\U0001F600", "\U0001F601"), 0);
    EXPECT_GT(text::compareUTF16("\uE000", "\U00010000"), 0);
}

TEST(Text, ConvertsBetweenUTF8AndUTF16) {
    const std::string text = "a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(text::utf16Length(text), 5u);
    EXPECT_EQ(text::toUTF16(text), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(text::fromUTF16(text::toUTF16(text)), text);
    // Unpaired surrogates, leading or trailing, become U+FFFD.
    const char16_t lone[] = {0xD83D, u'x', 0xDE00, 0xD83D};
    EXPECT_EQ(text::fromUTF16(std::u16string_view(lone, 4)), "\uFFFDx\uFFFD\uFFFD");
    std::size_t position = 1;
    EXPECT_EQ(text::nextScalar(text, position), U'\u00E9');
    EXPECT_EQ(position, 3u);
}

TEST(Text, LowerCasesWithTheDefaultMapping) {
    EXPECT_EQ(text::toLower("AbC-09"), "abc-09");
    EXPECT_EQ(text::toLower("\u00C0\u00DE\u00D7"), "\u00E0\u00FE\u00D7");  // the multiplication sign has no case
    EXPECT_EQ(text::toLower("I\u0130"), "ii\u0307");                       // not Turkish: dotted I keeps its dot
    EXPECT_EQ(text::toLower("\u03A3A\u03A3"), "\u03C3a\u03C2");            // final sigma
}

TEST(Text, EscapesForHTMLAmpersandFirstAndQuotesWhereAsked) {
    EXPECT_EQ(text::escapeHTML("Tom & Jerry's \"<b>\""), "Tom &amp; Jerry's &quot;&lt;b&gt;&quot;");
    EXPECT_EQ(text::escapeHTML("&lt;"), "&amp;lt;");
    EXPECT_EQ(text::escapeHTML("Say \"<b>Bio</b> & Co\"", text::Quotes::kept),
              "Say \"&lt;b&gt;Bio&lt;/b&gt; &amp; Co\"");
}

}  // namespace
}  // namespace morvane
