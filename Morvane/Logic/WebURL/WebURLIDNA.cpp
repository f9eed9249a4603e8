#include "Morvane/Logic/WebURL/WebURLIDNA.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"

namespace morvane::WebURL {
namespace {

// RFC 3492's parameters for IDNA.
constexpr std::int64_t kBase = 36;
constexpr std::int64_t kTMin = 1;
constexpr std::int64_t kTMax = 26;
constexpr std::int64_t kSkew = 38;
constexpr std::int64_t kDamp = 700;
constexpr std::int64_t kInitialBias = 72;
constexpr std::int64_t kInitialN = 128;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The threshold of digit position k under the current bias.
constexpr std::int64_t threshold(std::int64_t k, std::int64_t bias) {
    return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

// "a" to "z" are 0 to 25, "0" to "9" 26 to 35; upper case decodes too. -1 for no digit.
constexpr std::int64_t digitValue(char c) {
    if (ascii::isAlpha(c)) return ascii::toLower(c) - 'a';
    if (ascii::isDigit(c)) return c - '0' + 26;
    return -1;
}

constexpr char digitCharacter(std::int64_t digit) {
    return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

bool addOverflows(std::int64_t& value, std::int64_t increment) {
    return __builtin_add_overflow(value, increment, &value);
}

bool multiplyOverflows(std::int64_t& value, std::int64_t factor) {
    return __builtin_mul_overflow(value, factor, &value);
}

// Code points that the mapping removes before anything else: soft hyphen, combining grapheme
// joiner, Mongolian free variation selectors, zero-width space, word joiner, variation selectors,
// byte order mark and the shorthand format controls.
bool isIgnored(UChar32 c) {
    return c == 0xAD || c == 0x34F || (c >= 0x180B && c <= 0x180D) || c == 0x200B || c == 0x2060 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool isFullStopVariant(UChar32 c) {
    return c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

// Stands in for the mapping table's disallowed code points.
bool isDisallowed(UChar32 c) {
    constexpr std::uint32_t kDisallowedCategories = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK | U_GC_CO_MASK |
                                                    U_GC_CN_MASK | U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK;
    return c == 0xFFFD || (U_GET_GC_MASK(c) & kDisallowedCategories) != 0;
}

// A Fenwick tree over the positions of a label: which positions hold a code point that the
// encoder has already written.
class PositionCounter {
public:
    explicit PositionCounter(std::size_t size) : tree_(size + 1) {}

    void mark(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
    }

    // The marked positions below `end`.
    [[nodiscard]] std::int64_t before(std::size_t end) const {
        std::int64_t count = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1)) count += tree_[i];
        return count;
    }

private:
    std::vector<std::int64_t> tree_;
};

std::u32string codePointsOf(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out += text::nextScalar(utf8, i);
    return out;
}

// RFC 3492's decoder. The code points go into `output` when one is given; without one only
// their count is kept, which spares a long label the quadratic cost of the insertions. Returns
// how many code points the extended part inserted (each above U+007F), or no value on failure.
std::optional<std::size_t> decodePunycode(std::string_view input, std::u32string* output) {
    std::size_t length = 0;
    std::size_t in = 0;
    if (const std::size_t delimiter = input.rfind('-'); delimiter != std::string_view::npos) {
        for (std::size_t j = 0; j < delimiter; ++j) {
            const auto c = static_cast<unsigned char>(input[j]);
            if (c >= 0x80) return std::nullopt;
            if (output) *output += static_cast<char32_t>(c);
        }
        length = delimiter;
        in = delimiter + 1;
    }
    const std::size_t basic = length;
    std::int64_t n = kInitialN;
    std::int64_t i = 0;
    std::int64_t bias = kInitialBias;
    while (in < input.size()) {
        const std::int64_t oldi = i;
        std::int64_t w = 1;
        for (std::int64_t k = kBase;; k += kBase) {
            if (in >= input.size()) return std::nullopt;
            const std::int64_t digit = digitValue(input[in++]);
            if (digit < 0) return std::nullopt;
            std::int64_t weighted = digit;
            if (multiplyOverflows(weighted, w) || addOverflows(i, weighted)) return std::nullopt;
            const std::int64_t t = threshold(k, bias);
            if (digit < t) break;
            if (multiplyOverflows(w, kBase - t)) return std::nullopt;
        }
        const auto outputLength = static_cast<std::int64_t>(length) + 1;
        bias = adapt(i - oldi, outputLength, oldi == 0);
        if (addOverflows(n, i / outputLength)) return std::nullopt;
        i %= outputLength;
        if (n > kMaxCodePoint) return std::nullopt;
        if (output) output->insert(output->begin() + i, static_cast<char32_t>(n));
        ++length;
        ++i;
    }
    return length - basic;
}

}  // namespace

std::optional<std::string> domainToASCII(std::string_view domain) {
    const auto mapped = uts46Map(domain);
    if (!mapped) return std::nullopt;
    std::string out;
    out.reserve(mapped->size());
    const std::string_view labels = *mapped;
    for (std::size_t start = 0;;) {
        const std::size_t dot = labels.find('.', start);
        const std::string_view label =
            labels.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.starts_with("xn--")) {
            // Basic code points are ASCII and every inserted one is above U+007F, so the label
            // decodes to some non-ASCII code point exactly when anything was inserted.
            const auto inserted = decodePunycode(label.substr(4), nullptr);
            if (!inserted || *inserted == 0) return std::nullopt;
            out += label;
        } else if (!text::isASCII(label)) {
            const auto encoded = punycodeEncode(codePointsOf(label));
            if (!encoded) return std::nullopt;
            out += "xn--";
            out += *encoded;
        } else {
            out += label;
        }
        if (dot == std::string_view::npos) break;
        out += '.';
        start = dot + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> uts46Map(std::string_view domain) {
    icu::UnicodeString kept;
    for (std::size_t i = 0; i < domain.size();) {
        const auto c = static_cast<UChar32>(text::nextScalar(domain, i));
        if (isIgnored(c)) continue;
        kept.append(isFullStopVariant(c) ? UChar32{'.'} : c);
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString folded = nfkc->normalize(kept, status);
    folded.toLower(icu::Locale::getRoot());
    const icu::UnicodeString result = nfc->normalize(folded, status);
    if (U_FAILURE(status)) return std::nullopt;

    for (std::int32_t i = 0; i < result.length();) {
        const UChar32 c = result.char32At(i);
        if (c > 0x7F && isDisallowed(c)) return std::nullopt;
        i += U16_LENGTH(c);
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::int64_t adapt(std::int64_t delta, std::int64_t numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    std::int64_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + ((kBase - kTMin + 1) * delta) / (delta + kSkew);
}

std::optional<std::u32string> punycodeDecode(std::string_view input) {
    std::u32string output;
    if (!decodePunycode(input, &output)) return std::nullopt;
    return output;
}

// RFC 3492's encoder walks the whole label once per distinct code point, which is quadratic in a
// long label of many different characters. This one gives the same output in O(n log n): the
// code points below n that the walk would count between two occurrences of n are counted with
// a Fenwick tree over the label's positions.
std::optional<std::string> punycodeEncode(std::u32string_view codePoints) {
    std::string output;
    PositionCounter written(codePoints.size());
    std::vector<std::pair<char32_t, std::size_t>> pending;  // (code point, position) of the non-basic ones
    for (std::size_t j = 0; j < codePoints.size(); ++j) {
        if (codePoints[j] < 0x80) {
            output += static_cast<char>(codePoints[j]);
            written.mark(j);
        } else {
            pending.emplace_back(codePoints[j], j);
        }
    }
    std::sort(pending.begin(), pending.end());
    const auto b = static_cast<std::int64_t>(output.size());
    if (b > 0) output += '-';
    std::int64_t n = kInitialN;
    std::int64_t delta = 0;
    std::int64_t bias = kInitialBias;
    std::int64_t h = b;
    for (std::size_t first = 0; first < pending.size();) {
        const std::int64_t m = pending[first].first;
        std::size_t last = first;
        while (last < pending.size() && pending[last].first == m) ++last;
        std::int64_t step = m - n;
        if (multiplyOverflows(step, h + 1) || addOverflows(delta, step)) return std::nullopt;
        n = m;
        std::size_t counted = 0;  // positions before this one have been counted
        for (std::size_t occurrence = first; occurrence < last; ++occurrence) {
            const std::size_t position = pending[occurrence].second;
            if (addOverflows(delta, written.before(position) - written.before(counted))) return std::nullopt;
            std::int64_t q = delta;
            for (std::int64_t k = kBase;; k += kBase) {
                const std::int64_t t = threshold(k, bias);
                if (q < t) break;
                output += digitCharacter(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            output += digitCharacter(q);
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            ++h;
            counted = position + 1;
        }
        if (addOverflows(delta, written.before(codePoints.size()) - written.before(counted))) return std::nullopt;
        for (std::size_t occurrence = first; occurrence < last; ++occurrence) written.mark(pending[occurrence].second);
        if (addOverflows(delta, 1)) return std::nullopt;
        ++n;
        first = last;
    }
    return output;
}

}  // namespace morvane::WebURL
