#include "Morvane/JSON/Text.h"

#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/ASCII.h"

namespace morvane::text {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// One step of UTF-8 decoding after the Unicode standard's table of well-formed
// sequences. Returns the scalar, or -1 for an ill-formed sequence; `length` is the
// bytes consumed: the whole sequence, or its maximal ill-formed subpart (at least 1).
std::int32_t decodeStep(const unsigned char* p, std::size_t available, std::size_t& length) {
    const unsigned char lead = p[0];
    length = 1;
    if (lead < 0x80) return lead;
    int trailing;
    std::int32_t scalar;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        scalar = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        scalar = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i <= trailing; ++i) {
        if (std::size_t(i) >= available) return -1;
        const unsigned char byte = p[i];
        const bool fits = i == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
        if (!fits) return -1;
        scalar = (scalar << 6) | (byte & 0x3F);
        length = i + 1;
    }
    return scalar;
}

const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2* const normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) icusupport::missingData("the NFC normalizer", status);
        return instance;
    }();
    return *normalizer;
}

bool isNFC(std::string_view text) {
    if (isASCII(text)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = nfcNormalizer().isNormalizedUTF8(icusupport::piece(text), status);
    icusupport::check(status, "check a text for NFC");
    return normalized;
}

std::uint16_t firstUTF16Unit(char32_t scalar) {
    return scalar < 0x10000 ? std::uint16_t(scalar) : std::uint16_t(0xD800 + ((scalar - 0x10000) >> 10));
}

}  // namespace

bool isASCII(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits) return false;
    }
    for (; n > 0; ++p, --n) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    return true;
}

bool isWellFormedUTF8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const auto trail = [&](std::size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t high = word & kHighBits;
            if (!high) {
                i += 8;
                continue;
            }
            // Past the ASCII bytes before the first one with its high bit set.
            if constexpr (std::endian::native == std::endian::little) i += std::size_t(std::countr_zero(high) / 8);
        } else if (p[i] < 0x80) {
            ++i;
            continue;
        }
        // A run of sequences up to the next ASCII byte. Three- and two-byte forms whose
        // second byte has no narrower range (most scripts in use) are checked here; the
        // others and every fault by decodeStep.
        do {
            const unsigned char lead = p[i];
            if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && trail(i + 1) && trail(i + 2)) {
                i += 3;
                continue;
            }
            if (lead >= 0xC2 && lead <= 0xDF && trail(i + 1)) {
                i += 2;
                continue;
            }
            std::size_t length;
            if (decodeStep(p + i, n - i, length) < 0) return false;
            i += length;
        } while (i < n && p[i] >= 0x80);
    }
    return true;
}

std::string decodeUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t length;
        if (decodeStep(p + i, n - i, length) < 0) {
            appendUTF8(out, kReplacementCharacter);
        } else {
            out.append(bytes.data() + i, length);
        }
        i += length;
    }
    return out;
}

void appendUTF8(std::string& out, char32_t scalar) {
    if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF) scalar = kReplacementCharacter;
    if (scalar < 0x80) {
        out.push_back(char(scalar));
    } else if (scalar < 0x800) {
        const char bytes[] = {char(0xC0 | (scalar >> 6)), char(0x80 | (scalar & 0x3F))};
        out.append(bytes, 2);
    } else if (scalar < 0x10000) {
        const char bytes[] = {char(0xE0 | (scalar >> 12)), char(0x80 | ((scalar >> 6) & 0x3F)),
                              char(0x80 | (scalar & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {char(0xF0 | (scalar >> 18)), char(0x80 | ((scalar >> 12) & 0x3F)),
                              char(0x80 | ((scalar >> 6) & 0x3F)), char(0x80 | (scalar & 0x3F))};
        out.append(bytes, 4);
    }
}

char32_t nextScalar(std::string_view text, std::size_t& position) {
    std::size_t length;
    const std::int32_t scalar =
        decodeStep(reinterpret_cast<const unsigned char*>(text.data()) + position, text.size() - position, length);
    position += length;
    return scalar < 0 ? kReplacementCharacter : char32_t(scalar);
}

std::size_t utf16Length(std::string_view text) {
    // Every byte that is no continuation byte starts a scalar; four-byte scalars take two units.
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

std::u16string toUTF16(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t scalar = nextScalar(text, i);
        if (scalar < 0x10000) {
            units.push_back(char16_t(scalar));
        } else {
            units.push_back(char16_t(0xD800 + ((scalar - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

void appendUTF16Units(std::string& out, std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            appendUTF8(out, unit);  // a lone surrogate becomes U+FFFD there
        }
    }
}

std::string fromUTF16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    appendUTF16Units(out, units);
    return out;
}

std::string nfc(std::string_view text) {
    if (isNFC(text)) return std::string(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    nfcNormalizer().normalizeUTF8(0, icusupport::piece(text), sink, nullptr, status);
    icusupport::check(status, "normalize a text to NFC");
    return out;
}

namespace {

std::string mappedCase(std::string_view text, bool upper) {
    if (isASCII(text)) return upper ? ascii::uppered(text) : ascii::lowered(text);
    icu::UnicodeString units = icusupport::unicodeString(text);
    std::string out;
    (upper ? units.toUpper(icu::Locale::getRoot()) : units.toLower(icu::Locale::getRoot())).toUTF8String(out);
    return out;
}

}  // namespace

std::string toLower(std::string_view text) {
    return mappedCase(text, false);
}

std::string toUpper(std::string_view text) {
    return mappedCase(text, true);
}

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Texts that are both already in form C are equivalent only when identical.
    if (isNFC(a) && isNFC(b)) return false;
    return nfc(a) == nfc(b);
}

std::size_t hash(std::string_view text) {
    if (isNFC(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(nfc(text));
}

namespace {

// The product of two 64-bit words folded to one: each bit of the result depends on every bit
// of both, so keyed inputs spread over the table.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return std::uint64_t(product) ^ std::uint64_t(product >> 64);
}

std::uint64_t load64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

std::uint64_t load32(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

struct HashKey {
    std::uint64_t k0, k1;
};

const HashKey& processKey() {
    static const HashKey key = [] {
        std::random_device device;
        const auto draw = [&] { return (std::uint64_t(device()) << 32) ^ device(); };
        // Odd multipliers keep fold() from collapsing a word to zero.
        return HashKey{draw() | 1, draw() | 1};
    }();
    return key;
}

std::uint64_t keyedBytes(std::string_view bytes) {
    const HashKey& key = processKey();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t state = key.k0 ^ (n * 0x9E3779B97F4A7C15ull);
    std::uint64_t a, b;
    if (n <= 16) {
        if (n >= 8) {
            a = load64(p), b = load64(p + n - 8);
        } else if (n >= 4) {
            a = load32(p), b = load32(p + n - 4);
        } else if (n > 0) {
            a = (std::uint64_t(static_cast<unsigned char>(p[0])) << 16) |
                (std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
            b = 0;
        } else {
            a = b = 0;
        }
    } else {
        const char* const end = p + n;
        for (; end - p > 16; p += 16) state = fold(load64(p) ^ key.k1, load64(p + 8) ^ state);
        a = load64(end - 16), b = load64(end - 8);
    }
    // A second fold spreads into the low bits (a table's bucket) what the first left in the high ones.
    return fold(fold(a ^ key.k1, b ^ state) ^ key.k0, key.k1 ^ n);
}

}  // namespace

std::size_t keyedHash(std::string_view text) {
    const std::uint64_t h = isNFC(text) ? keyedBytes(text) : keyedBytes(nfc(text));
    return h ? h : 1;
}

int compareUTF16(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common && a[i] == b[i]) ++i;
    if (i == common) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    // Step back to the start of the scalar holding the first difference: both texts
    // share every byte before it, so the scalar starts at the same place in both.
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80) --i;
    std::size_t ia = i, ib = i;
    const char32_t x = nextScalar(a, ia);
    const char32_t y = nextScalar(b, ib);
    const std::uint16_t ux = firstUTF16Unit(x), uy = firstUTF16Unit(y);
    if (ux != uy) return ux < uy ? -1 : 1;
    // Same lead surrogate: the trail units order as the scalars do.
    return x < y ? -1 : 1;
}

std::string escapeHTML(std::string_view text, Quotes quotes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += quotes == Quotes::escaped ? "&quot;" : "\"";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace morvane::text
