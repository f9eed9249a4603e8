#include "Morvane/JSON/JSONPullReader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"

namespace morvane {

bool JSONPullReader::boolean() {
    skipSpace();
    if (word("true")) return true;
    if (word("false")) return false;
    throw Declined{};
}

std::string_view JSONPullReader::key(std::string& escaped) {
    bool ascii = true;
    const char* const stop = plainRun(ascii);
    if (stop != end_ && *stop == '"' && ascii) {
        const std::string_view key(at_ + 1, std::size_t(stop - at_ - 1));
        at_ = stop + 1;
        return key;
    }
    escaped = textOf(extent());
    if (!text::isASCII(escaped)) throw Declined{};
    return escaped;
}

void JSONPullReader::text(std::string& out) {
    skipSpace();
    bool ascii = true;
    const char* const stop = plainRun(ascii);
    // Plain well-formed bytes stand for themselves, as the parser keeps them.
    if (stop != end_ && *stop == '"' && (ascii || text::isWellFormedUTF8({at_ + 1, stop}))) {
        out.assign(at_ + 1, stop);
        at_ = stop + 1;
        return;
    }
    out = textOf(extent());
}

JSONValue JSONPullReader::value() {
    return JSONParser::parse(extent());
}

void JSONPullReader::skipValue() {
    const std::string_view value = extent();
    // Plain texts are valid as they stand; anything else must parse.
    if (value.front() != '"' || value.find('\\') != std::string_view::npos) {
        (void)JSONParser::parse(value);
    } else {
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 0x20) throw Declined{};
    }
}

std::string JSONPullReader::textOf(std::string_view literal) {
    std::optional<std::string> text = JSONParser::parse(literal).stringValue();
    if (!text) throw Declined{};
    return std::move(*text);
}

// From an opening quote at `at_`, the first byte that a string cannot hold as it stands (a
// quote, a backslash or a control), or the end; `ascii` says whether the bytes before it are.
const char* JSONPullReader::plainRun(bool& ascii) const {
    if (at_ == end_ || *at_ != '"') throw Declined{};
    const char* p = at_ + 1;
    std::uint64_t high = 0;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    while (end_ - p >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        const std::uint64_t control = (bytes - kOnes * 0x20) & ~bytes & kHigh;
        const std::uint64_t stops = control | zeroIn(bytes ^ (kOnes * '"')) | zeroIn(bytes ^ (kOnes * '\\'));
        if (stops && std::endian::native == std::endian::little) {
            // The lowest flag is the first stop (a borrow marks only bytes after it).
            const int before = std::countr_zero(stops) / 8;
            if (before) high |= bytes << (64 - 8 * before);
            ascii = (high & kHigh) == 0;
            return p + before;
        }
        if (stops) break;
        high |= bytes;
        p += 8;
    }
    for (; p != end_; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) break;
        high |= c;
    }
    ascii = (high & kHigh) == 0;
    return p;
}

// The next value's bytes, as far as they go, and past them; none empty.
std::string_view JSONPullReader::extent() {
    skipSpace();
    const char* const start = at_;
    if (at_ == end_) throw Declined{};
    switch (*at_) {
        case '"':
            skipString();
            break;
        case '[':
        case '{': {
            // Deep nesting is the parser's to judge: it limits it from the text's top.
            int depth = 0;
            do {
                if (at_ == end_) throw Declined{};
                const char c = *at_;
                if (c == '"') {
                    skipString();
                    continue;
                }
                if (c == '[' || c == '{') {
                    if (++depth > 64) throw Declined{};
                } else if (c == ']' || c == '}') {
                    --depth;
                }
                ++at_;
            } while (depth > 0);
            break;
        }
        case 't':
        case 'f':
        case 'n':
            while (at_ != end_ && ascii::isLower(*at_)) ++at_;
            break;
        default:
            while (at_ != end_ &&
                   (ascii::isDigit(*at_) || *at_ == '-' || *at_ == '+' || *at_ == '.' || *at_ == 'e' || *at_ == 'E'))
                ++at_;
    }
    if (at_ == start) throw Declined{};
    return {start, std::size_t(at_ - start)};
}

// Past a string's closing quote, escapes stepped over.
void JSONPullReader::skipString() {
    for (++at_; at_ != end_; ++at_) {
        if (*at_ == '\\') {
            if (++at_ == end_) break;
        } else if (*at_ == '"') {
            ++at_;
            return;
        }
    }
    throw Declined{};
}

}  // namespace morvane
