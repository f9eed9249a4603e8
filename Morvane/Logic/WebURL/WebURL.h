#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JS.h"

// http and https addresses after the WHATWG URL Standard's basic parser (no base, no state
// override), the two normalisers of typed links and school-site addresses, percent-decoding,
// and the "file:" URL of a path and back: the tree's one home for URL text.
namespace morvane::WebURL {

// The ASCII characters that percent-encoding escapes; the C0 controls and every scalar above "~"
// are always escaped. "%" is escaped only by a set that names it (the component sets do), so
// that the parser's sets leave an escape already written as it stands.
class PercentEncodeSet {
public:
    constexpr explicit PercentEncodeSet(std::string_view members) {
        for (int c = 0; c < 0x20; ++c) ascii_[c] = true;
        ascii_[0x7F] = true;
        for (char c : members) ascii_[static_cast<unsigned char>(c)] = true;
    }
    // Every ASCII character but the letters, the digits and `kept`: keeping("-._~") escapes all
    // but RFC 3986's unreserved characters.
    static constexpr PercentEncodeSet keeping(std::string_view kept) {
        PercentEncodeSet set{""};
        for (int c = 0x20; c < 0x7F; ++c)
            set.ascii_[c] = !ascii::isAlphanumeric(c) && kept.find(static_cast<char>(c)) == std::string_view::npos;
        return set;
    }
    // A byte of a multi-byte UTF-8 sequence is always in the set.
    constexpr bool contains(unsigned char byte) const { return byte >= 0x80 || ascii_[byte]; }

private:
    std::array<bool, 128> ascii_{};
};

// The standard's sets, the parser's with "|" added to the path set and "'" to the user
// information set.
inline constexpr PercentEncodeSet c0ControlSet{""};
inline constexpr PercentEncodeSet fragmentSet{" \"<>`"};
inline constexpr PercentEncodeSet querySet{" \"#<>"};
inline constexpr PercentEncodeSet specialQuerySet{" \"#<>'"};
inline constexpr PercentEncodeSet pathSet{" \"#<>?^`{|}"};
inline constexpr PercentEncodeSet userinfoSet{" \"#<>?^`{|}'/:;=@[\\]"};
// What encodeURIComponent escapes: all but the letters, the digits and "-_.!~*'()".
inline constexpr PercentEncodeSet componentSet{" \"#<>?^`{|}/:;=@[\\]$%&+,"};
// What a form's application/x-www-form-urlencoded text escapes (its " " written "+" apart):
// all but the letters, the digits and "*-._".
inline constexpr PercentEncodeSet formURLEncodedSet{" \"#<>?^`{|}/:;=@[\\]$%&+,!'()~"};

// Each scalar in the set as "%" and two upper-case hexadecimal digits per UTF-8 byte:
// "a b|é" with the path set -> "a%20b%7C%C3%A9"; "%20" stays "%20" there, and is "%2520" with
// the component set.
[[nodiscard]] std::string percentEncode(std::string_view text, const PercentEncodeSet& set);

// How percentDecode reads a "%" that two hexadecimal digits do not follow. `fail` reads as
// decodeURIComponent does: none for such a "%" or for decoded bytes that are not UTF-8. `keep`
// reads as the URL Standard's percent-decode: such a "%" stays as written, the bytes as they are.
enum class BrokenEscape { fail, keep };

// "a%20b%C3%A9" -> "a b\u00E9"; "+" stays "+". With `keep` the result is never none.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text, BrokenEscape broken = BrokenEscape::fail);

// The "file:" URL of an absolute path, each byte but the unreserved ones and "/" escaped:
// "/tmp/a b" -> "file:///tmp/a%20b".
[[nodiscard]] std::string fileURL(std::string_view path);
// The path of a local "file:" URL (the scheme in any case, the host empty or "localhost"),
// decoded with broken escapes kept, the query and fragment left out: "FILE://localhost/a%20b?x"
// -> "/a b". None for another scheme or another host.
[[nodiscard]] std::optional<std::string> filePath(std::string_view url);

// A parsed address. Made directly, scheme and host are given and the rest may be left out:
// Parsed{.scheme = "https", .host = "example.com", .path = {""}}.
struct Parsed {
    std::string scheme{};    // "http" or "https"
    std::string username{};  // percent-encoded; empty when absent
    std::string password{};
    std::string host{};                     // serialised: a domain in ASCII, dotted IPv4, or IPv6 in brackets
    std::optional<int> port{};              // absent when not given or the scheme's default
    std::vector<std::string> path{};        // percent-encoded segments; one empty segment for the root
    std::optional<std::string> query{};     // without "?"; empty text after a lone "?"
    std::optional<std::string> fragment{};  // without "#"

    // "https://user:pw@example.com:8080/a/b?q#f"
    [[nodiscard]] std::string href() const;
    [[nodiscard]] std::string protocol() const { return scheme + ":"; }
    [[nodiscard]] std::string portString() const { return port ? std::to_string(*port) : std::string(); }
    [[nodiscard]] const std::string& hostname() const { return host; }

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// " HTTP:\\Example.COM:80/a/./b/../c?q r#s " -> "http://example.com/a/c?q%20r#s".
// Every other scheme, a relative reference or a bad host, port or user information is absent.
[[nodiscard]] std::optional<Parsed> parse(std::string_view input);

// A typed link to an absolute http(s) address, or the empty text: "example.com/x" ->
// "https://example.com/x", "localhost:3000" -> "https://localhost:3000/", "mailto:a@b.c" -> "",
// "https://a_b.com" -> "" (only letters, digits, "." and "-" or an IPv6 address as the host).
[[nodiscard]] std::string clean(std::string_view text);

// The same for a value read from the document (a JSONValue or no value): a falsy value cleans
// the empty text, any other its JavaScript text. An empty result is absent.
[[nodiscard]] std::optional<std::string> clean(JS::Operand value);

// The origin of a school site: "http://School.Example.com:443/login?x" -> "https://school.example.com";
// "http://localhost:8080/x" -> "http://localhost:8080"; a one-label host other than the loopback -> "".
[[nodiscard]] std::string normalizePlatform(std::string_view text);

}  // namespace morvane::WebURL
