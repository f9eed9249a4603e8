/*
 * Checks how the host part of an address is read and written back. One table sends whole hosts
 * through parseHost, which may give a domain, an IPv4 address in dotted form, a bracketed IPv6
 * address or a failure. The other tests call the smaller functions directly: escapes, the check
 * for a numeric last label, single IPv4 numbers, and IPv6 parsing and serialising. A failure is an
 * empty optional, which keeps it apart from an empty string.
 */
#include "Morvane/Logic/WebURL/WebURLHost.h"

#include <gtest/gtest.h>

#include <limits>

using namespace morvane;

namespace {
// Has the full optional type so that it fits both the table rows and a direct EXPECT_EQ.
constexpr std::optional<std::string> kFails = std::nullopt;
}

// The last part of a short IPv4 address fills the bytes that are left: in "1.2.65535" the number
// 65535 is 255 * 256 + 255, which gives 1.2.255.255. A leading 0 means octal, so "010" is 8.
// Escapes are decoded before the number check, so "%31%2e%32" becomes "1.2" and then 1.0.0.2.
TEST(WebURLHost, ParseHost) {
    const struct {
        // A view carries its own length, which the row with a zero byte needs; a plain char
        // pointer would end at "a".
        std::string_view host;
        std::optional<std::string> expected;
    } cases[] = {
        {"EXAMPLE.com", "example.com"},
        {"a_b-c.d", "a_b-c.d"},
        {"a b", "a%20b"},
        {"a*b", "a%2Ab"},
        {"a^b", kFails},
        {"a|b", kFails},
        {"a<b", kFails},
        {std::string_view("a\0b", 3), kFails},
        {"a%41", "aa"},    // decoded, then lower-cased
        {"a%2541", "aa"},  // an encoded percent sign is decoded a second time
        {"a%25", kFails},
        {"a%zz", kFails},
        {"a%ff", kFails},  // not UTF-8 once decoded
        {"%C3%BC.de", "xn--tda.de"},
        {"b\u00FCcher.DE", "xn--bcher-kva.de"},
        {"\uFF21\uFF22\uFF23\uFF0Ecom", "abc.com"},  // fullwidth letters and full stop
        {"a\u00ADb.com", "ab.com"},                  // soft hyphen disappears
        {"a\u200Db.com", kFails},                    // zero-width joiner
        {"xn--a.com", "xn--a.com"},                  // all-ASCII labels are not checked
        {"xn--a.\u00FC", "xn--a.xn--tda"},           // decodes to U+0080
        {"xn--abc-.\u00FC", kFails},                 // decodes to ASCII only
        {"xn--.\u00FC", kFails},
        {"xn--zz-.\u00FC", kFails},  // no such Punycode
        {"\u00FC. b", "xn--tda.%20b"},
        {"\u00FC.a<b", kFails},
        {"\u00FC\u0080", kFails},  // a control character
        {"", kFails},
        {"16909060", "1.2.3.4"},
        {"0x1.2", "1.0.0.2"},
        {"010.0.0.1", "8.0.0.1"},
        {"1.2.3.4.", "1.2.3.4"},
        {"1.256.3.4", kFails},
        {"1.2.3.256", kFails},
        {"1.2.65535", "1.2.255.255"},
        {"1.2.3.4.5", kFails},
        {"4294967295", "255.255.255.255"},
        {"4294967296", kFails},
        {"99999999999999999999999", kFails},
        {"a.0x", kFails},  // the last label counts as a number
        {"0x.0x", "0.0.0.0"},
        {"09", kFails},
        {"1.2.3.a", "1.2.3.a"},  // the last label is not numeric: a domain
        {"1a.com", "1a.com"},
        {"%31%2e%32", "1.0.0.2"},
        {"[::1]", "[::1]"},
        {"[0:0:0:0:0:0:0:1]", "[::1]"},
        {"[::1", kFails},
        {"[", kFails},
        {"[]", kFails},
        {"[::1]x", kFails},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebURL::parseHost(c.host), c.expected) << c.host;
    }
}

// With true, characters that may not stand in a host are escaped, the percent sign included, so
// "%zz" becomes "%25zz". With false, escapes are decoded first and a forbidden character fails the
// whole host.
TEST(WebURLHost, SimpleHostModes) {
    EXPECT_EQ(WebURL::simpleHost("a/b%zz", true), "a%2Fb%25zz");
    EXPECT_EQ(WebURL::simpleHost("a/b", false), kFails);
    EXPECT_EQ(WebURL::simpleHost("\x7F", true), "%7F");
    EXPECT_EQ(WebURL::simpleHost("%C3", false), "\u00C3");  // a decoded byte above 127 is that scalar
    EXPECT_EQ(WebURL::simpleHost("!\"$&'()+,-.;=_`{}~", false), "!\"$&'()+,-.;=_`{}~");
    // Looping over a view leaves out the literal's closing zero byte. Each character is tried
    // alone, so a refused one cannot hide one that was let through.
    for (char c : std::string_view("#%/:<>?@[\\]^|")) {
        EXPECT_EQ(WebURL::simpleHost(std::string(1, c), false), kFails) << c;
    }
}

// A percent sign counts only with two hex digits after it. In "%2%zz%" none has them, so that tail
// stays as written.
TEST(WebURLHost, Unescape) {
    EXPECT_EQ(WebURL::unescape("%41%4a%4A%2%zz%"), "AJJ%2%zz%");
    EXPECT_EQ(WebURL::unescape("%FF"), "\xFF");
}

// One trailing dot is ignored, so "a.1." still ends in 1, while "a.." leaves an empty label. "09"
// counts as a number although it is not valid octal, which is why parseHost refuses it and does
// not take it for a domain.
TEST(WebURLHost, EndsInNumber) {
    const std::pair<std::string_view, bool> cases[] = {
        {"a.1", true}, {"a.1.", true}, {"1.a", false}, {"a.0x", true}, {"a.0xg", false},
        {"", false},   {".", false},   {"a..", false}, {"09", true},   {"a.0X1F", true},
    };
    for (const auto& [host, expected] : cases) EXPECT_EQ(WebURL::endsInNumber(host), expected) << host;
}

// The prefix picks the base: "0X1f" is 31, "017" is 15, and "08" fails because 8 is no octal
// digit. Too large a value stops at the maximum; wrapping would turn 18446744073709551616 into 0,
// a valid address.
TEST(WebURLHost, IPv4Number) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"0x", 0},
        {"0X1f", 31},
        {"017", 15},
        {"08", std::nullopt},
        {"1a", std::nullopt},
        {"", std::nullopt},
        {"18446744073709551615", kMax},
        {"18446744073709551616", kMax},  // saturates
        {"0xffffffffffffffffffff", kMax},
    };
    for (const auto& [part, expected] : cases) EXPECT_EQ(WebURL::ipv4Number(part), expected) << part;
}

TEST(WebURLHost, IPv6) {
    const struct {
        std::string_view text;
        std::optional<std::string> serialised;
    } cases[] = {
        {"0:0:0:0:0:0:0:1", "::1"},
        {"::", "::"},
        {"1::", "1::"},
        {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},       // the longer run
        {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},     // the first of two equal runs
        {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // a single zero is not compressed
        {"ABCD:EF01:2345:6789:abcd:ef01:2345:6789", "abcd:ef01:2345:6789:abcd:ef01:2345:6789"},
        {"0001:002::", "1:2::"},
        {"::ffff:1.2.3.4", "::ffff:102:304"},
        {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
        {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
        {"::1.2.3", std::nullopt},
        {"::1.2.3.4.5", std::nullopt},
        {"::01.2.3.4", std::nullopt},
        {"::256.2.3.4", std::nullopt},
        {"::.1.2.3", std::nullopt},
        {"1::2::3", std::nullopt},
        {"12345::", std::nullopt},
        {":1::", std::nullopt},
        {"1:2:3:4:5:6:7", std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt},
        {"1:2:3:4:5:6:7:8::", std::nullopt},
        {"1:", std::nullopt},
        {"", std::nullopt},
        {"::g", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto address = WebURL::parseIPv6(c.text);
        // Reports a wrong success or failure by itself, so the text is compared only when both
        // sides have one.
        EXPECT_EQ(address.has_value(), c.serialised.has_value()) << c.text;
        if (address && c.serialised) {
            EXPECT_EQ(WebURL::serializeIPv6(*address), *c.serialised) << c.text;
        }
    }
    // Pieces passed in directly test the serialiser without the parser. The run of five zeros wins
    // over the earlier run of two.
    EXPECT_EQ(WebURL::serializeIPv6({0, 0, 1, 0, 0, 0, 0, 0}), "0:0:1::");
    EXPECT_EQ(WebURL::serializeIPv6({0, 0, 0, 0, 0, 0, 0, 0}), "::");
}
