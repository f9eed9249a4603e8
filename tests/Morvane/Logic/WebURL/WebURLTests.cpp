/*
 * Checks web addresses from raw text to their normal form, and the helpers around that. hrefOf
 * parses an input and writes it back, so one table covers trimming, schemes, ports, paths, user
 * info and escapes together; a second test looks at the parsed fields themselves. Further tests
 * cover percent-encoding with the different character sets, decoding, and the way from file paths
 * to file URLs and back. The last ones cover clean and normalizePlatform, which take loosely typed
 * addresses, may add a scheme, and refuse more than the parser does.
 */
#include "Morvane/Logic/WebURL/WebURL.h"

#include <gtest/gtest.h>

#include <memory>

using namespace morvane;

namespace {
constexpr std::optional<std::string> kFails = std::nullopt;

// Gives the normal form of an address, or nothing when parsing fails. The href is built while the
// buffer still exists.
std::optional<std::string> hrefOf(std::string_view input) {
    // An exact-size copy lets the sanitizer catch a read one byte past the end.
    const std::unique_ptr<char[]> buffer(new char[input.size()]);
    std::copy(input.begin(), input.end(), buffer.get());
    // The buffer has no closing zero byte, so the length must be passed along. An empty input
    // works too: the array then has no elements and the view has length 0.
    const auto url = WebURL::parse(std::string_view(buffer.get(), input.size()));
    return url ? std::optional(url->href()) : std::nullopt;
}
}  // namespace

// User info ends at the last "@" and the name at the first ":", so "a:b@c:d@e" has the name a, the
// password "b%40c%3Ad" and the host e. Dot segments count in escaped form as well: in
// "/%2E%2E/x/%2e./y/.%2E/z" the first has nothing to remove, the next two remove x and y, and "/z"
// is left. A port is dropped only when it is the default of its own scheme, so 80 stays on https.
TEST(WebURL, ParseHref) {
    const struct {
        std::string_view input;
        std::optional<std::string> href;
    } cases[] = {
        {"  \x01http://example.com/\n", "http://example.com/"},
        {"ht\ttp://exa\nmple.com/a\rb", "http://example.com/ab"},
        {"HTTPS://Example.COM", "https://example.com/"},
        {"mailto:a@b.c", kFails},
        {"file:///etc/passwd", kFails},
        {"ftp://example.com/", kFails},
        {"//example.com/", kFails},
        {"example.com", kFails},
        {"1http://a/", kFails},
        {"ht~tp://a/", kFails},
        {"http", kFails},
        {"http:example.com/a", "http://example.com/a"},
        {"http:/example.com/a", "http://example.com/a"},
        {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
        {"http:///\\/example.com", "http://example.com/"},
        {"http://example.com:80/", "http://example.com/"},
        {"http://example.com:0080/", "http://example.com/"},
        {"https://example.com:80/", "https://example.com:80/"},
        {"https://example.com:443/", "https://example.com/"},
        {"http://example.com:65535/", "http://example.com:65535/"},
        {"http://example.com:65536/", kFails},
        {"http://example.com:000000000000000000000000001/", "http://example.com:1/"},
        {"http://example.com:/", "http://example.com/"},
        {"http://example.com:8a/", kFails},
        {"http://example.com:1:2/", kFails},
        {"http://:80/", kFails},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://a/b/./c/../d", "http://a/b/d"},
        {"http://a/a/./b/../c", "http://a/a/c"},
        {"http://a/a/..", "http://a/"},
        {"http://a/a/b/..", "http://a/a/"},
        {"http://a/%2E%2E/x/%2e./y/.%2E/z", "http://a/z"},
        {"http://a/a/./", "http://a/a/"},
        {"http://a/a/.?q", "http://a/a/?q"},
        {"http://a/a/..#f", "http://a/#f"},
        {"http://a/../../x", "http://a/x"},
        {"http://a//b", "http://a//b"},
        {"http://a/.../x", "http://a/.../x"},
        {"http://a?", "http://a/?"},
        {"http://a/?", "http://a/?"},
        {"http://a/#", "http://a/#"},
        {"http://a/#b?c", "http://a/#b?c"},
        {"http://a/?b#c#d", "http://a/?b#c#d"},
        {"http://a/p|q", "http://a/p%7Cq"},
        {"http://a/p q\"<>^`{}", "http://a/p%20q%22%3C%3E%5E%60%7B%7D"},
        {"http://a/?q 'x\"<>`|", "http://a/?q%20%27x%22%3C%3E`|"},
        {"http://a/#f 'x\"<>`", "http://a/#f%20'x%22%3C%3E%60"},
        {"http://a/\u00E9?\u00E9#\u00E9", "http://a/%C3%A9?%C3%A9#%C3%A9"},
        {"http://a/%20%zz", "http://a/%20%zz"},
        {"http://a/\x7F", "http://a/%7F"},
        {"http://a/\xFF?\xC3", "http://a/%EF%BF%BD?%EF%BF%BD"},  // ill-formed UTF-8 reads as U+FFFD
        {"http://a\xFF/", kFails},
        {"http://u:p@a/", "http://u:p@a/"},
        {"http://u@a/", "http://u@a/"},
        {"http://:p@a/", "http://:p@a/"},
        {"http://:@a/", "http://a/"},
        {"http://@a/", "http://a/"},
        {"http://a@b@c/", "http://a%40b@c/"},
        {"http://u:p:q@a/", "http://u:p%3Aq@a/"},
        {"http://a:b@c:d@e/", "http://a:b%40c%3Ad@e/"},
        {"http://u'\"x y@a/", "http://u%27%22x%20y@a/"},
        {"http://u@/", kFails},
        {"http://u@", kFails},
        {"http://u@:80/", kFails},
        {"http:///", kFails},
        {"http://", kFails},
        {"http://a b/", "http://a%20b/"},
        {"http://a<b/", kFails},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://1.2.3.4.5/", kFails},
        {"http://B\u00FCcher.de/", "http://xn--bcher-kva.de/"},
        {"http://%E2%98%83.com/", "http://xn--n3h.com/"},
    };
    for (const auto& c : cases) EXPECT_EQ(hrefOf(c.input), c.href) << c.input;
}

// The fields hold the encoded form, not the decoded one: "us%65r" keeps its escape, and the second
// colon of "pa:ss" is stored as "%3A" so that it cannot be read as a separator when the address is
// written out.
TEST(WebURL, ParsedFields) {
    const auto url = WebURL::parse("HTTPS://us%65r:pa:ss@Example.com:8080/a/b?c=d#e");
    // Stops here on a failure, because url is dereferenced below.
    ASSERT_TRUE(url);
    // Designated initialisers must follow the order in which Parsed declares its fields.
    const WebURL::Parsed expected{.scheme = "https",
                                  .username = "us%65r",
                                  .password = "pa%3Ass",
                                  .host = "example.com",
                                  .port = 8080,
                                  .path = {"a", "b"},
                                  .query = "c=d",
                                  .fragment = "e"};
    EXPECT_EQ(*url, expected);
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->portString(), "8080");
    EXPECT_EQ(url->hostname(), "example.com");

    const auto bare = WebURL::parse("http://a");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (WebURL::Parsed{.scheme = "http", .host = "a", .path = {""}}));
    EXPECT_EQ(bare->portString(), "");
    // A stored port 80 is not equal to no port, even for http. Addresses that mean the same
    // compare equal only because parse leaves the default port out.
    EXPECT_NE(*bare, (WebURL::Parsed{.scheme = "http", .host = "a", .port = 80, .path = {""}}));
    // With no segments there is no slash at all, unlike the single empty segment above.
    EXPECT_EQ((WebURL::Parsed{.scheme = "https", .host = "h"}).href(), "https://h");
    // A password without a user name still needs the colon in front, or it would be read back as
    // the name.
    EXPECT_EQ((WebURL::Parsed{.scheme = "https", .password = "p", .host = "h"}).href(), "https://:p@h");
}

TEST(WebURL, PercentEncode) {
    // The percent sign is not in this set, so "%20" stays as it is and an escaped path is not
    // escaped twice.
    EXPECT_EQ(WebURL::percentEncode("a b|\u00E9%20", WebURL::pathSet), "a%20b%7C%C3%A9%20");
    EXPECT_EQ(WebURL::percentEncode("'@:/", WebURL::userinfoSet), "%27%40%3A%2F");
    // The quote and the backtick swap roles between this set and the fragment set, so the wrong
    // set shows up in both lines.
    EXPECT_EQ(WebURL::percentEncode("'`", WebURL::specialQuerySet), "%27`");
    EXPECT_EQ(WebURL::percentEncode("'`", WebURL::fragmentSet), "'%60");
    // The text starts with a zero byte, so the length 4 is given; without it the view would be
    // empty.
    EXPECT_EQ(WebURL::percentEncode(std::string_view("\0\x1F\x7F~", 4), WebURL::fragmentSet), "%00%1F%7F~");
}

// The standard's component sets against node's own encoders (tools: encodeURIComponent,
// URLSearchParams, and the URL setters of a hash, a query and an opaque path): every printable
// ASCII character, a character of two bytes and one of four, a C0 control and DEL.
TEST(WebURL, PercentEncodeSetsAnswerAsNodeDoes) {
    // Escaping works on UTF-8 bytes, so the two-byte character becomes two escapes and the
    // four-byte one four.
    constexpr std::string_view kEvery = "a !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~Zz09\u00E9\U0001F600\x01\x7F.";
    // Leaves out "?" and "#", which would end an opaque path and start a query or a fragment.
    constexpr std::string_view kNoQueryOrHash = "a !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~Zz09\u00E9\U0001F600\x01\x7F.";
    struct Case {
        const char* name;
        // A reference, so the set must live at least as long as the table.
        const WebURL::PercentEncodeSet& set;
        std::string_view text;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"c0Control", WebURL::c0ControlSet, kNoQueryOrHash,
         "a !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~Zz09%C3%A9%F0%9F%98%80%01%7F."},
        {"fragment", WebURL::fragmentSet, kEvery,
         "a%20!%22#$%&'()*+,-./:;%3C=%3E?@[\\]^_%60{|}~Zz09%C3%A9%F0%9F%98%80%01%7F."},
        {"query", WebURL::querySet, kEvery,
         "a%20!%22%23$%&'()*+,-./:;%3C=%3E?@[\\]^_`{|}~Zz09%C3%A9%F0%9F%98%80%01%7F."},
        {"special query", WebURL::specialQuerySet, kEvery,
         "a%20!%22%23$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~Zz09%C3%A9%F0%9F%98%80%01%7F."},
        {"component", WebURL::componentSet, kEvery,
         "a%20!%22%23%24%25%26'()*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~Zz09%C3%A9%F0%9F%98%80%01%"
         "7F."},
        // URLSearchParams writes " " as "+"; the set itself escapes it.
        {"form", WebURL::formURLEncodedSet, kEvery,
         "a%20%21%22%23%24%25%26%27%28%29*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D%7EZz09%C3%A9%F0%9F%"
         "98%80%01%7F."},
    };
    for (const Case& c : cases) EXPECT_EQ(WebURL::percentEncode(c.text, c.set), c.encoded) << c.name;

    // A set made by what it keeps: the letters and digits always, "%" only when named.
    EXPECT_EQ(WebURL::percentEncode("a-b._~!%/\u00E9", WebURL::PercentEncodeSet::keeping("-._~")),
              "a-b._~%21%25%2F%C3%A9");
    // Naming "%" keeps escapes that are already there. Without it, as in the call above, the sign
    // itself becomes "%25".
    EXPECT_EQ(WebURL::percentEncode("a%20/", WebURL::PercentEncodeSet::keeping("%")), "a%20%2F");
}

// By default a broken escape, or bytes that are not UTF-8 once decoded, fail the whole text. With
// keep, a broken escape stays as written and "%FF" becomes the raw byte, so a caller of that mode
// may get text that is not UTF-8. Both modes decode once and leave "+" alone.
TEST(WebURL, PercentDecode) {
    using WebURL::BrokenEscape;
    struct Case {
        std::string_view text;
        std::optional<std::string> failing, keeping;
    };
    const Case cases[] = {
        {"a%20b%C3%a9+c", "a b\u00E9+c", "a b\u00E9+c"},
        {"", "", ""},
        {"100%", std::nullopt, "100%"},
        {"%4", std::nullopt, "%4"},
        {"%zz1", std::nullopt, "%zz1"},
        {"%FF", std::nullopt, "\xFF"},  // a byte that is not UTF-8
        {"%2525", "%25", "%25"},        // decoded once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebURL::percentDecode(c.text), c.failing) << c.text;
        EXPECT_EQ(WebURL::percentDecode(c.text, BrokenEscape::keep), c.keeping) << c.text;
    }
}

TEST(WebURL, FileURLAndBack) {
    // The percent sign in the name has to become "%25", or reading the URL back would take it for
    // the start of an escape.
    EXPECT_EQ(WebURL::fileURL("/home/s/Notes on week 3 \u00E9%.pdf"),
              "file:///home/s/Notes%20on%20week%203%20%C3%A9%25.pdf");
    EXPECT_EQ(WebURL::fileURL("/a-b._~/c"), "file:///a-b._~/c");
    // The first name contains the characters "%20" itself and must not come back with a space
    // there. The byte \xFF is not UTF-8 but must survive, so it may not turn into U+FFFD as it
    // does in parse.
    for (const std::string path : {"/a b/%20#?.pdf", "/\xFF\x01", "/"})
        EXPECT_EQ(WebURL::filePath(WebURL::fileURL(path)), path) << path;
    // The scheme is matched without regard to case, localhost counts as this machine, and the
    // query and fragment are not part of the path.
    EXPECT_EQ(WebURL::filePath("FILE://localhost/a%20b?x#y"), "/a b");
    EXPECT_EQ(WebURL::filePath("file:///100%"), "/100%");
    // Refused are another host, a missing "//", another scheme, and texts shorter than the prefix.
    for (const char* other : {"file://host/a", "file:/a", "https://x/a", "file:", "fil"})
        EXPECT_EQ(WebURL::filePath(other), std::nullopt) << other;
}

TEST(WebURL, Clean) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  example.com/a b \n", "https://example.com/a%20b"},
        {"\u00A0\uFEFFExample.com\u3000", "https://example.com/"},
        {"http://example.com", "http://example.com/"},
        {"HTTPS://EXAMPLE.COM/X", "https://example.com/X"},
        {"localhost:3000/x", "https://localhost:3000/x"},  // a colon and a digit: no scheme
        {"example.com:8080", "https://example.com:8080/"},
        {"a:b@example.com", ""},  // "a:" is read as a scheme, then refused
        {"mailto:someone@example.com", ""},
        {"ftp://example.com", ""},
        {"javascript:alert(1)", ""},
        {"https://a_b.example.com/", ""},
        {"https://a b.com/", ""},  // %20 in the host
        {"https://[::1]:8080/", "https://[::1]:8080/"},
        {"https://192.168.0.1/", "https://192.168.0.1/"},
        {"https://b\u00FCcher.de", "https://xn--bcher-kva.de/"},
        {"https://a%25C3%25A9.com/", ""},  // a host decoded twice is not plain
        {"   ", ""},
        {"", ""},
        {"https://", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(WebURL::clean(input), expected) << input;
}

// This form reports a refusal as no value, where the text form gives "". Other JSON values are
// turned into text first, so true becomes the host "true" and a list with one entry reads like
// that entry.
TEST(WebURL, CleanValue) {
    EXPECT_EQ(WebURL::clean(JSONValue("example.com")), "https://example.com/");
    EXPECT_EQ(WebURL::clean(JSONValue("")), std::nullopt);
    EXPECT_EQ(WebURL::clean(std::nullopt), std::nullopt);
    EXPECT_EQ(WebURL::clean(JSONValue(nullptr)), std::nullopt);
    EXPECT_EQ(WebURL::clean(JSONValue(false)), std::nullopt);
    EXPECT_EQ(WebURL::clean(JSONValue(0)), std::nullopt);
    EXPECT_EQ(WebURL::clean(JSONValue(12)), "https://0.0.0.12/");                      // the text "12" is a host
    EXPECT_EQ(WebURL::clean(JSONValue(JSONValue::Array{"a.io", "b"})), std::nullopt);  // "a.io,b": a comma
    EXPECT_EQ(WebURL::clean(JSONValue(JSONValue::Array{"a.io"})), "https://a.io/");
    EXPECT_EQ(WebURL::clean(JSONValue(true)), "https://true/");
    // Passes an optional that already holds a value, and shows that the text is trimmed here too.
    const std::optional<JSONValue> stored = JSONValue("  school.example.org  ");
    EXPECT_EQ(WebURL::clean(stored), "https://school.example.org/");
}

TEST(WebURL, NormalizePlatform) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://user:pw@School.Example.com:8443/login?x=1#top", "https://school.example.com:8443"},
        {"school.instructure.com/courses", "https://school.instructure.com"},
        {"http://school.example.com", "https://school.example.com"},       // upgraded
        {"http://school.example.com:443/", "https://school.example.com"},  // 443 dropped once upgraded
        {"https://school.example.com:443", "https://school.example.com"},
        {"https://school.example.com:80", "https://school.example.com:80"},
        {"http://school.example.com:80", "https://school.example.com"},
        {"http://localhost:3000/x", "http://localhost:3000"},
        {"http://LOCALHOST", "http://localhost"},
        {"https://localhost:3000", "https://localhost:3000"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://0x7f.1:8080", "http://127.0.0.1:8080"},  // parsed first: another spelling of the loopback
        {"localhost:3000", "https://localhost:3000"},     // no "//" after the colon: prefixed
        {"intranet", ""},
        {"https://intranet/", ""},
        {"ftp://school.example.com", ""},
        {"mailto:a@school.example.com", "https://school.example.com"},
        {"https://[::1]:8080", ""},  // no "." and not local
        {"https://a_b.example.com", "https://a_b.example.com"},
        {" \t", ""},
    };
    // An empty string stands for a refused address, so the input is printed to tell such rows
    // apart.
    for (const auto& [input, expected] : cases) EXPECT_EQ(WebURL::normalizePlatform(input), expected) << input;
}
