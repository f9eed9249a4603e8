#include "Morvane/Logic/WebURL/WebURLIDNA.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;

TEST(WebURLIDNA, Uts46Map) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"\uFF21\uFF22\uFF23", "abc"},
        {"A\u3002B\uFF0EC\uFF61D", "a.b.c.d"},
        {"a\u00AD\u200B\u2060\uFEFF\uFE0F\U000E0100b", "ab"},
        {"Stra\u00DFe", "stra\u00DFe"},  // deviation characters are kept
        {"\u1E9E", "\u00DF"},            // capital sharp s lower-cases to sharp s
        {"a\u0308", "\u00E4"},           // composed again after lower-casing
        {"\u2163", "iv"},                // compatibility mapping
        {"a\u200Cb", std::nullopt},      // joiners are format characters
        {"a\u00A0b", "a b"},             // NFKC makes it ASCII, which is left to the simple host
        {"a\u3000b", "a b"},
        {"a\u2028b", std::nullopt},
        {"a\uE000b", std::nullopt},      // private use
        {"a\U0010FFFFb", std::nullopt},  // unassigned
        {"a\uFFFDb", std::nullopt},
        {"a\xFF"
         "b",
         std::nullopt},  // ill-formed input reads as U+FFFD
    };
    for (const auto& [domain, expected] : cases) EXPECT_EQ(WebURL::uts46Map(domain), expected) << domain;
}

TEST(WebURLIDNA, DomainToASCII) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"B\u00FCcher.de", "xn--bcher-kva.de"},
        {"\u4F8B\u5B50.\u30C6\u30B9\u30C8", "xn--fsqu00a.xn--zckzah"},
        {"xn--bcher-kva.\u00FC", "xn--bcher-kva.xn--tda"},
        {"XN--BCHER-KVA.\u00FC", "xn--bcher-kva.xn--tda"},
        {"xn--bcher-.\u00FC", std::nullopt},  // ASCII only
        {"a..\u00FC.", "a..xn--tda."},
        {"\u00AD", std::nullopt},  // nothing left
    };
    for (const auto& [domain, expected] : cases) EXPECT_EQ(WebURL::domainToASCII(domain), expected) << domain;
}

TEST(WebURLIDNA, PunycodeSamples) {
    // RFC 3492's sample strings (A) and (L).
    const std::u32string arabic =
        U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634"
        U"\u0639\u0631\u0628\u064A\u061F";
    EXPECT_EQ(WebURL::punycodeEncode(arabic), "egbpdaj6bu4bxfgehfvwxn");
    EXPECT_EQ(WebURL::punycodeDecode("egbpdaj6bu4bxfgehfvwxn"), arabic);
    const std::u32string mixed = U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F";
    EXPECT_EQ(WebURL::punycodeEncode(mixed), "3B-ww4c5e180e575a65lsy2b");
    EXPECT_EQ(WebURL::punycodeDecode("3B-ww4c5e180e575a65lsy2b"), mixed);
    EXPECT_EQ(WebURL::punycodeDecode("3B-WW4C5E180E575A65LSY2B"), mixed);  // upper-case digits decode
    EXPECT_EQ(WebURL::punycodeEncode(U"abc"), "abc-");
    EXPECT_EQ(WebURL::punycodeEncode(U""), "");
    EXPECT_EQ(WebURL::punycodeDecode("abc-"), U"abc");
    EXPECT_EQ(WebURL::punycodeDecode("-tda"), U"\u00FC");  // the last "-" alone splits
}

TEST(WebURLIDNA, PunycodeDecodeFailures) {
    const std::string_view cases[] = {
        "a!",                 // no digit
        "\u00FC-tda",         // non-ASCII basic part
        "tda\u00FC",          // non-ASCII digit
        "b",                  // runs out of input: b = 1 needs a further digit at bias 72
        "99999999999999999",  // weight overflow
        "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
        "0000000000a",  // a code point above U+10FFFF
    };
    for (auto text : cases) EXPECT_EQ(WebURL::punycodeDecode(text), std::nullopt) << text;
}

TEST(WebURLIDNA, Adapt) {
    EXPECT_EQ(WebURL::adapt(0, 1, true), 0);
    EXPECT_EQ(WebURL::adapt(700 * 455, 1, true), 50);  // 910 -> 26 after one division: 36 + 936 / 64
    EXPECT_EQ(WebURL::adapt(1000, 2, false), 48);      // 500 + 250 = 750 -> 21: 36 + 756 / 59
}

// Labels and node's punycode.encode of them, written by tools/url-punycode-fixture.js.
TEST(WebURLIDNA, PunycodeRoundTripsAgainstNode) {
    const JSONValue cases = JSONParser::parse(testsupport::readFile(testsupport::fixture("url/punycode.json")));
    ASSERT_GT(cases.arrayValue()->size(), 300u);
    for (const JSONValue& c : *cases.arrayValue()) {
        std::u32string codePoints;
        for (const JSONValue& point : *c["codePoints"]->arrayValue()) {
            codePoints += static_cast<char32_t>(*point.numberValue());
        }
        const std::string& encoded = *c["encoded"]->stringValue();
        EXPECT_EQ(WebURL::punycodeEncode(codePoints), encoded);
        EXPECT_EQ(WebURL::punycodeDecode(encoded), codePoints) << encoded;
    }
}

// Long labels of many different characters take O(n log n), not the walk per code point of a
// plain RFC 3492 encoder or an insertion per code point when only checking an "xn--" label.
TEST(WebURLIDNA, LongLabelsStayFast) {
    std::u32string descending;
    for (char32_t c = 0x2A6DF; c >= 0x20000; --c) descending += c;  // CJK extension B, all assigned
    const auto encoded = WebURL::punycodeEncode(descending);
    ASSERT_TRUE(encoded);
    std::string domain;
    for (char32_t c : descending) text::appendUTF8(domain, c);
    EXPECT_EQ(WebURL::domainToASCII(domain), "xn--" + *encoded);
    EXPECT_EQ(WebURL::domainToASCII("xn--" + *encoded + ".\u00E9"), "xn--" + *encoded + ".xn--9ca");
}
