/*
 * Turns the host text of an http(s) address into its serialised form, or into no value. A host
 * that opens with a bracket is parsed into eight 16-bit pieces and written back in compressed
 * form. Any other host is decoded, lower-cased and checked against one character table, with a
 * detour through the IDNA mapping when it holds non-ASCII text. Only that finished text is tested
 * for a numeric last label, which sends it on to the IPv4 parser. The functions share no state
 * beyond the constant table, and failure travels up as an empty optional.
 */
#include "Morvane/Logic/WebURL/WebURLHost.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURLIDNA.h"

namespace morvane::WebURL {
namespace {

// What the simple host does with each ASCII character.
enum class HostCharacter : unsigned char { keep, lower, encode, forbidden };

constexpr auto kHostCharacters = [] {
    std::array<HostCharacter, 128> table{};
    // The fill is needed because `keep` is the zero enumerator: without it, each character not
    // named below would be accepted. "%" stays forbidden, so that simpleHost stops at it and tries
    // to read an escape.
    table.fill(HostCharacter::forbidden);
    for (int c = '0'; c <= '9'; ++c) table[c] = HostCharacter::keep;
    for (int c = 'a'; c <= 'z'; ++c) table[c] = HostCharacter::keep;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] = HostCharacter::lower;
    for (char c : std::string_view("!\"$&'()+,-.;=_`{}~")) table[static_cast<unsigned char>(c)] = HostCharacter::keep;
    table[' '] = HostCharacter::encode;
    table['*'] = HostCharacter::encode;
    return table;
}();

std::string serializeIPv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift) out += '.';
    }
    return out;
}

}  // namespace

std::optional<std::string> parseHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 2 || host.back() != ']') return std::nullopt;
        const auto address = parseIPv6(host.substr(1, host.size() - 2));
        if (!address) return std::nullopt;
        std::string out(1, '[');
        out += serializeIPv6(*address);
        out += ']';
        return out;
    }
    std::optional<std::string> simple;
    if (host.find('%') == std::string_view::npos && text::isASCII(host)) {
        simple = simpleHost(host, false);
    } else {
        // Escapes are undone before the ASCII test, so "b%C3%BCcher.de" takes the same path as
        // "bücher.de".
        const std::string decoded = unescape(host);
        if (!text::isWellFormedUTF8(decoded)) return std::nullopt;
        if (text::isASCII(decoded)) {
            simple = simpleHost(decoded, false);
        } else {
            // Lenient mode never returns an empty optional, which is why the result is
            // dereferenced unchecked. A forbidden ASCII character survives the mapping as an
            // escape, and the strict pass after it decodes and refuses it: "<" becomes "%3C" here
            // and fails there.
            const auto lenient = simpleHost(decoded, true);
            const auto ascii = domainToASCII(*lenient);
            if (!ascii) return std::nullopt;
            simple = simpleHost(*ascii, false);
        }
    }
    if (!simple || simple->empty()) return std::nullopt;
    if (!endsInNumber(*simple)) return simple;
    const auto address = parseIPv4(*simple);
    if (!address) return std::nullopt;
    return serializeIPv4(*address);
}

std::optional<std::string> simpleHost(std::string_view host, bool lenient) {
    std::string out;
    out.reserve(host.size());
    std::size_t run = 0;  // start of the bytes not yet written that are kept as they are
    for (std::size_t i = 0; i < host.size(); ++i) {
        auto c = static_cast<unsigned char>(host[i]);
        if (c >= 0x80 || kHostCharacters[c] == HostCharacter::keep) continue;  // non-ASCII is kept too
        // Writes out the kept run before the character that needs work, then starts the next run
        // after it. An escape moves the start again, past its two digits.
        out.append(host, run, i - run);
        run = i + 1;
        if (c == '%') {
            if (i + 2 < host.size() && ascii::isHexDigit(host[i + 1]) && ascii::isHexDigit(host[i + 2])) {
                c = static_cast<unsigned char>(ascii::hexValue(host[i + 1]) * 16 + ascii::hexValue(host[i + 2]));
                i += 2;
                run = i + 1;
                // Must leave before the switch, since the table has entries for ASCII only.
                if (c >= 0x80) {  // the scalar U+0080 to U+00FF
                    text::appendUTF8(out, c);
                    continue;
                }
                // A decoded ASCII character, "%" included, meets the rules below.
            } else {
                if (!lenient) return std::nullopt;
                // Written as an escaped "%", which a later strict pass decodes to "%" and refuses.
                out += "%25";
                continue;
            }
        }
        switch (kHostCharacters[c]) {
            case HostCharacter::keep:
                out += static_cast<char>(c);
                break;
            case HostCharacter::lower:
                out += ascii::toLower(static_cast<char>(c));
                break;
            case HostCharacter::encode:
                ascii::appendPercentEscape(out, c);
                break;
            case HostCharacter::forbidden:
                if (!lenient) return std::nullopt;
                ascii::appendPercentEscape(out, c);
                break;
        }
    }
    out.append(host, run);
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && ascii::isHexDigit(text[i + 1]) && ascii::isHexDigit(text[i + 2])) {
            out += static_cast<char>(ascii::hexValue(text[i + 1]) * 16 + ascii::hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool endsInNumber(std::string_view host) {
    // Guards the call to back(), which needs at least one character.
    if (host.empty()) return false;
    if (host.back() == '.') host.remove_suffix(1);  // an empty last label after others is dropped
    const std::size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    // All-digit labels count even when they are no valid number: "09" is bad octal, yet
    // "example.09" must go to parseIPv4 and fail there instead of passing as a domain.
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return ascii::isDigit(c); })) return true;
    // Adds the hexadecimal forms, such as "0x1f".
    return ipv4Number(last).has_value();
}

std::optional<std::uint64_t> ipv4Number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    unsigned radix = 10;
    // The prefix alone is a number: "0x" leaves no digits and gives 0. A lone "0" is too short for
    // either prefix and is read as decimal 0.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : part) {
        const bool valid =
            radix == 16 ? ascii::isHexDigit(c) : ascii::isDigit(c) && static_cast<unsigned>(c - '0') < radix;
        if (!valid) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ascii::hexValue(c));
        // Saturating: any value this large fails the address anyway, and nothing may wrap around.
        value = value > (kMax - digit) / radix ? kMax : value * radix + digit;
    }
    return value;
}

std::optional<std::uint32_t> parseIPv4(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // an empty last part after others
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        if (count == numbers.size()) return std::nullopt;  // a fifth part
        const std::size_t dot = host.find('.', start);
        const auto number = ipv4Number(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!number) return std::nullopt;
        numbers[count++] = *number;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Each part but the last fills exactly one byte.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last part fills all the bytes that remain, so its limit is 256 to the power of 5 -
    // count: 2^32 for a single part, 256 for the fourth. "1.256" passes, since 256 is below 2^24,
    // and gives 1.0.1.0. A saturated value is above each of these limits.
    if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
    std::uint64_t address = numbers[count - 1];
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::optional<IPv6Address> parseIPv6(std::string_view text) {
    IPv6Address address{};
    int pieceIndex = 0;
    std::optional<int> compress;
    std::size_t pointer = 0;
    constexpr int kEOF = -1;
    // Looks ahead without moving; past the end it gives -1, which equals no character.
    const auto c = [&](std::size_t at = 0) -> int {
        return pointer + at < text.size() ? static_cast<unsigned char>(text[pointer + at]) : kEOF;
    };

    if (c() == ':') {
        if (c(1) != ':') return std::nullopt;
        pointer += 2;
        // The index also steps over one piece left at zero, so "::" stands for at least one zero
        // piece. `compress` is the index of the first piece after it.
        compress = ++pieceIndex;
    }
    while (c() != kEOF) {
        if (pieceIndex == 8) return std::nullopt;
        // The preceding piece has already consumed its own ":", so a colon here is the second of a
        // "::", which may occur only once.
        if (c() == ':') {
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && ascii::isHexDigit(c())) {
            value = value * 0x10 + ascii::hexValue(c());
            ++pointer;
            ++length;
        }
        if (c() == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hexadecimal belong to a decimal IPv4 part, so step back and
            // read them again.
            pointer -= length;
            // The IPv4 tail takes two pieces, so it can start no later than index 6.
            if (pieceIndex > 6) return std::nullopt;
            int numbersSeen = 0;
            while (c() != kEOF) {
                if (numbersSeen > 0) {
                    if (c() != '.' || numbersSeen >= 4) return std::nullopt;
                    ++pointer;
                }
                if (!ascii::isDigit(c())) return std::nullopt;
                int ipv4Piece = -1;
                while (ascii::isDigit(c())) {
                    const int number = c() - '0';
                    // -1 means no digit yet. A digit after a leading 0 fails, so "01" is refused
                    // here, although ipv4Number would read it as octal.
                    if (ipv4Piece == -1)
                        ipv4Piece = number;
                    else if (ipv4Piece == 0)
                        return std::nullopt;
                    else
                        ipv4Piece = ipv4Piece * 10 + number;
                    if (ipv4Piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Two decimal numbers share a piece: 1 and then 2 give 0x0102. The index therefore
                // moves on after the second and fourth number.
                address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + ipv4Piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
            }
            if (numbersSeen != 4) return std::nullopt;
            break;
        }
        if (c() == ':') {
            ++pointer;
            // A single ":" at the end fails, while a closing "::" is consumed at the top of the
            // loop.
            if (c() == kEOF) return std::nullopt;
        } else if (c() != kEOF) {
            // Also catches a fifth hexadecimal digit, as in "12345".
            return std::nullopt;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(value);
        ++pieceIndex;
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first, and swaps zeros into their
        // place. For "1::2", `compress` is 2 and the index is 3, so one swap takes the 2 from
        // piece 2 to piece 7.
        int swaps = pieceIndex - *compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[*compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        // Without "::" all eight pieces must be written out.
        return std::nullopt;
    }
    return address;
}

std::string serializeIPv6(const IPv6Address& address) {
    // The first longest run of at least two zero pieces is compressed.
    int compress = -1;
    // Starting at 1 keeps a single zero piece from being compressed, and the strict comparison
    // below lets the first of equally long runs win.
    int longest = 1;
    for (int i = 0; i < 8;) {
        int end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > longest) {
            longest = end - i;
            compress = i;
        }
        // A nonzero piece leaves `end` at i, so the step of at least one is what keeps the loop
        // moving.
        i = std::max(end, i + 1);
    }
    std::string out;
    constexpr char kLowerHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // Past the start, the piece before has already written one ":", so one more completes
            // the "::". 1:0:0:2:0:0:0:3 comes out as "1:0:0:2::3".
            out += i == 0 ? "::" : ":";
            i += longest - 1;
            continue;
        }
        const std::uint16_t piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (piece >> shift) & 0xF;
            // Drops leading zeros but writes the last digit regardless, so a zero piece gives "0".
            if (digit || started || shift == 0) {
                out += kLowerHex[digit];
                started = true;
            }
        }
        if (i != 7) out += ':';
    }
    return out;
}

}  // namespace morvane::WebURL
