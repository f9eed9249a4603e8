#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The host half of the http(s) address parser: domains, IPv4 and IPv6 addresses.
// Every text in and out is UTF-8; failure is an absent result.
namespace morvane::WebURL {

using IPv6Address = std::array<std::uint16_t, 8>;

// The host text between "//" (or the user information) and the port, to its serialised form:
// "EXAMPLE.com" -> "example.com", "0x7f.1" -> "127.0.0.1", "[0:0::1]" -> "[::1]",
// "bücher.de" -> "xn--bcher-kva.de", "a b" -> "a%20b", "a<b" -> absent.
[[nodiscard]] std::optional<std::string> parseHost(std::string_view host);

// Lower-cases ASCII letters and decodes "%XX"; space and "*" come out as %20 and %2A. Other
// characters that a host may not hold fail in strict mode and are percent-encoded in lenient mode.
[[nodiscard]] std::optional<std::string> simpleHost(std::string_view host, bool lenient);

// "%XX" (either case) to the byte it gives; everything else copied. The result may be ill-formed UTF-8.
[[nodiscard]] std::string unescape(std::string_view text);

// Whether the last label (a trailing empty one aside) is a number, so the host must be IPv4.
[[nodiscard]] bool endsInNumber(std::string_view host);

// One dotted part: decimal, octal with a leading "0", hexadecimal with "0x". Saturates at 2^64 - 1.
[[nodiscard]] std::optional<std::uint64_t> ipv4Number(std::string_view part);

// "1.2.3.4", "0x1.2" (1.0.0.2), "16909060" (1.2.3.4); more than four parts or an oversized part fail.
[[nodiscard]] std::optional<std::uint32_t> parseIPv4(std::string_view host);

// The text inside the brackets: "::1", "1:2:3:4:5:6:7:8", "::ffff:1.2.3.4".
[[nodiscard]] std::optional<IPv6Address> parseIPv6(std::string_view text);

// Lower-case hexadecimal pieces with the first longest run of two or more zero pieces as "::".
[[nodiscard]] std::string serializeIPv6(const IPv6Address& address);

}  // namespace morvane::WebURL
