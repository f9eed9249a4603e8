#include "Morvane/JSON/JSONParser.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/internal/JSONShapeCache.h"
#include "Morvane/JSON/internal/JSONStringScan.h"

namespace morvane {

namespace JSONParser {
namespace {

// The top-level value sits at depth 0, so at most 10,000 levels nest.
constexpr std::size_t kMaxDepth = 9999;

}  // namespace

// One pass over the bytes, by the JSON grammar. Containers open and close on an explicit
// stack instead of recursing, so 10,000 levels need no more call stack than one. Objects take
// their shapes and keys from the shape cache (internal/JSONShapeCache.h).
class Parser {
    struct Open;

public:
    // What a parse needs beside its result: the stacks of open containers and the shape cache.
    // Each thread keeps one between parses, so that a parse allocates only what it returns:
    // growing fresh stacks makes large requests, at each of which glibc first gathers up
    // every small block freed since (a whole document's, when the last one was dropped).
    struct Scratch {
        std::vector<Open> open;
        std::vector<JSONValue> elements;         // elements of the open arrays
        std::vector<PendingKey> keys;            // keys of the open objects
        std::vector<JSONValue> values;           // values of the open objects, one behind the keys while one is read
        std::vector<std::uint32_t> valueShapes;  // beside `values`: the shape of each object value
        ShapeCache shapes;
        bool busy = false;
    };

    Parser(std::string_view text, Scratch& scratch)
        : bytes_(reinterpret_cast<const unsigned char*>(text.data())),
          length_(text.size()),
          open_(scratch.open),
          elements_(scratch.elements),
          keys_(scratch.keys),
          values_(scratch.values),
          valueShapes_(scratch.valueShapes),
          shapes_(scratch.shapes),
          scratch_(scratch) {
        scratch.busy = true;
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    ~Parser() {
        // A failed parse leaves values behind; a huge document, large stacks.
        open_.clear();
        elements_.clear();
        keys_.clear();
        values_.clear();
        valueShapes_.clear();
        // The shapes now belong to the objects that use them.
        shapes_.endParse();
        if (elements_.capacity() > kKeptCapacity) std::vector<JSONValue>().swap(elements_);
        if (keys_.capacity() > kKeptCapacity) std::vector<PendingKey>().swap(keys_);
        if (values_.capacity() > kKeptCapacity) std::vector<JSONValue>().swap(values_);
        if (open_.capacity() > kKeptCapacity) std::vector<Open>().swap(open_);
        if (valueShapes_.capacity() > kKeptCapacity) std::vector<std::uint32_t>().swap(valueShapes_);
        scratch_.busy = false;
    }

    JSONValue parse() {
        skipWhitespace();
        JSONValue value = parseValue();
        skipWhitespace();
        if (position_ != length_) fail("unexpected text after the value");
        return value;
    }

private:
    // An array or object still open; what has been read of it sits on `elements_`, or on
    // `keys_` and `values_`, from the starts on, so each container is built once, at its
    // exact size.
    // An object's keys are matched against the shape expected of it while they agree: that of
    // the array's previous object, or of the last object under the same key of a parent of
    // the same shape.
    struct Open {
        bool isObject;
        std::size_t start;
        std::size_t keyStart = 0;
        std::uint32_t expected = 0;   // an object's expected shape while its keys agree
        std::uint32_t lastShape = 0;  // an array's last object's shape
    };

    [[noreturn]] void fail(const char* message) const { fail(message, position_); }
    [[noreturn]] static void fail(const char* message, std::size_t offset) {
        throw JSONParseError(message, std::int64_t(offset));
    }

    bool atEnd() const { return position_ == length_; }
    unsigned char peek() const { return bytes_[position_]; }

    void skipWhitespace() {
        if (position_ < length_ && bytes_[position_] > ' ') return;  // mostly so, between tokens
        // The one space after a colon in indented text.
        if (length_ - position_ >= 2 && bytes_[position_] == ' ' && bytes_[position_ + 1] > ' ') {
            ++position_;
            return;
        }
        skipWhitespaceRun();
    }

    [[gnu::noinline]] void skipWhitespaceRun() {
#ifdef __SSE2__
        // Indented documents are mostly whitespace (citm_catalog's 71%): a line break and its
        // indentation take one or two 16-byte steps.
        const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
        const __m128i newline = _mm_set1_epi8('\n'), carriageReturn = _mm_set1_epi8('\r');
        while (length_ - position_ >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + position_));
            const __m128i blank =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab)),
                             _mm_or_si128(_mm_cmpeq_epi8(chunk, newline), _mm_cmpeq_epi8(chunk, carriageReturn)));
            const unsigned other = ~unsigned(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (other) {
                position_ += std::size_t(std::countr_zero(other));
                return;
            }
            position_ += 16;
        }
#endif
        while (position_ < length_) {
            const unsigned char c = bytes_[position_];
            if (!ascii::isJSONSpace(c)) return;
            ++position_;
        }
    }

    // Reads one value at the top level, with every container inside it.
    JSONValue parseValue() {
        std::vector<Open>& open = open_;
        for (;;) {
            // A value begins here, at depth open.size().
            JSONValue value;
            closedShape_ = 0;
            if (open.size() > kMaxDepth) fail("nested too deeply");
            if (atEnd()) fail("unexpected end");
            switch (peek()) {
                case '[':
                    ++position_;
                    skipWhitespace();
                    if (!atEnd() && peek() == ']') {
                        ++position_;
                        value.data_.emplace<JSONValue::ArrayPtr>(emptyArray());
                        break;
                    }
                    open.push_back({false, elements_.size()});
                    continue;
                case '{':
                    ++position_;
                    skipWhitespace();
                    if (!atEnd() && peek() == '}') {
                        ++position_;
                        value.data_.emplace<JSONObject>();
                        break;
                    }
                    open.push_back({true, values_.size(), keys_.size(), expectedShape()});
                    parseKey();
                    continue;
                case '"':
                    value.data_.emplace<std::string>(parseString());
                    break;
                case 't':
                    expect("true");
                    value.data_.emplace<bool>(true);
                    break;
                case 'f':
                    expect("false");
                    value.data_.emplace<bool>(false);
                    break;
                case 'n':
                    expect("null");
                    break;
                case '-':
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7':
                case '8':
                case '9':
                    value.data_.emplace<double>(parseNumber());
                    break;
                default:
                    fail("unexpected character");
            }
            // The value is complete: hand it to its container, closing those that end here.
            for (;;) {
                if (open.empty()) return value;
                const Open top = open.back();
                skipWhitespace();
                if (top.isObject) {
                    values_.emplace_back(std::move(value));
                    valueShapes_.push_back(closedShape_);
                    if (atEnd()) fail("unexpected end in object");
                    if (peek() == ',') {
                        ++position_;
                        skipWhitespace();
                        parseKey();
                        break;
                    }
                    if (peek() != '}') fail("expected ',' or '}'");
                    ++position_;
                    // `value` went to its object and is null: built in place.
                    value.data_.emplace<JSONObject>(closeObject(top));
                } else {
                    elements_.emplace_back(std::move(value));
                    if (closedShape_) open.back().lastShape = closedShape_;
                    if (atEnd()) fail("unexpected end in array");
                    if (peek() == ',') {
                        ++position_;
                        skipWhitespace();
                        break;
                    }
                    if (peek() != ']') fail("expected ',' or ']'");
                    ++position_;
                    value.data_.emplace<JSONValue::ArrayPtr>(closeArray(top.start));
                    closedShape_ = 0;
                }
                open.pop_back();
            }
        }
    }

    JSONValue::ArrayPtr closeArray(std::size_t start) {
        auto array =
            std::make_shared<JSONValue::Array>(std::make_move_iterator(elements_.begin() + std::ptrdiff_t(start)),
                                               std::make_move_iterator(elements_.end()));
        elements_.resize(start);
        return array;
    }

    // The shape expected of an object that opens here, before it is opened.
    std::uint32_t expectedShape() const {
        if (open_.empty()) return 0;
        const Open& parent = open_.back();
        std::uint32_t shape = 0;
        if (!parent.isObject) {
            shape = parent.lastShape;
        } else if (parent.expected) {
            shape = shapes_.child(parent.expected, keys_.size() - parent.keyStart - 1);
        }
        return shape && shapes_.plain(shape) ? shape : 0;
    }

    // Members go in in order of appearance: a repeated key keeps its first place and takes
    // the later value; array-index keys take their numeric places. Objects with the keys of
    // one before them share its shape.
    JSONObject closeObject(const Open& open) {
        const std::size_t count = values_.size() - open.start;
        const PendingKey* const keys = keys_.data() + open.keyStart;
        JSONObject object;
        std::shared_ptr<JSONObject::Shape> unordered;
        const std::uint32_t known = open.expected && shapes_.shape(open.expected)->keys.size() == count
                                        ? open.expected
                                        : shapes_.find(keys, count, unordered);
        if (known || unordered) {
            object.payload_ = known ? JSONObject::Payload::make(count, shapes_.shape(known))
                                    : JSONObject::Payload::make(count, std::move(unordered));
            JSONObject::Payload& payload = *object.payload_;
            for (std::size_t i = 0; i < count; ++i) {
                payload.values.emplace_back(std::move(values_[open.start + i]));
                const std::uint32_t child = valueShapes_[open.start + i];
                if (known && child) shapes_.setChild(known, i, child);
            }
            // Keys of its own, put in property order with the values.
            if (!known) payload.compact();
        } else {
            object.payload_ = JSONObject::Payload::make(count);
            JSONObject::Payload& payload = *object.payload_;
            payload.shape->reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                payload.store(std::string(keys[i].text()), std::move(values_[open.start + i]), keys[i].hash);
            }
            payload.compact();
        }
        values_.resize(open.start);
        valueShapes_.resize(open.start);
        keys_.resize(open.keyStart);
        closedShape_ = known;
        return object;
    }

    // Empty arrays are common (whole documents of `"ids": []`) and never change in place, as
    // their first change unshares them: they share one payload instead of allocating each.
    static const JSONValue::ArrayPtr& emptyArray() {
        // Never freed, so that no parsed value outlives it at exit.
        static const JSONValue::ArrayPtr& empty = *new JSONValue::ArrayPtr(std::make_shared<JSONValue::Array>());
        return empty;
    }

    // A member's key and its colon, leaving the position on the member's value.
    void parseKey() {
        if (atEnd() || peek() != '"') fail("expected a key");
        Open& top = open_.back();
        if (top.expected) {
            // The expected shape's keys are plain: the same bytes up to a quote are the same key.
            const JSONObject::Shape& shape = *shapes_.shape(top.expected);
            const std::size_t index = keys_.size() - top.keyStart;
            if (index < shape.keys.size()) {
                const JSONObject::Key& expected = shape.keys[index];
                const std::size_t size = expected.text.size();
                const char* const first = reinterpret_cast<const char*>(bytes_) + position_ + 1;
                if (length_ - position_ > size + 1 && first[size] == '"' &&
                    sameBytes(first, expected.text.data(), size)) {
                    PendingKey& key = keys_.emplace_back();
                    key.hash = expected.hash;
                    key.raw = std::string_view(first, size);
                    position_ += size + 2;
                    skipColon();
                    return;
                }
            }
            top.expected = 0;
        }
        // Objects of one shape repeat their keys: a plain key (no escapes) seen before is
        // taken from the cache with its hash, instead of being checked and hashed again.
        const char* const first = reinterpret_cast<const char*>(bytes_) + position_ + 1;
        const char* const stop = skipJSONStringPlain(first, reinterpret_cast<const char*>(bytes_) + length_);
        const bool plain = stop != reinterpret_cast<const char*>(bytes_) + length_ && *stop == '"';
        const std::string_view raw(first, std::size_t(stop - first));
        const ShapeCache::KeyWords words =
            plain ? ShapeCache::keyWords(raw, reinterpret_cast<const char*>(bytes_) + length_) : ShapeCache::KeyWords{};
        const std::size_t cachedHash = plain ? shapes_.knownKey(raw, words) : 0;
        PendingKey& key = keys_.emplace_back();
        if (cachedHash != 0) {
            position_ = std::size_t(stop - reinterpret_cast<const char*>(bytes_)) + 1;
            key.raw = raw;
            key.hash = cachedHash;
        } else {
            std::string text = parseString();
            key.hash = text::keyedHash(text);
            // Well-formed plain bytes stand for themselves; others were changed in parsing.
            if (text == raw) {
                key.raw = raw;
                if (plain) shapes_.rememberKey(std::move(text), key.hash, words);
            } else {
                key.decoded = std::move(text);
                key.isDecoded = true;
            }
        }
        skipColon();
    }

    void skipColon() {
        skipWhitespace();
        if (atEnd() || peek() != ':') fail("expected ':'");
        ++position_;
        skipWhitespace();
    }

    void expect(std::string_view word) {
        for (const char c : word) {
            if (atEnd() || peek() != static_cast<unsigned char>(c)) {
                fail(word == "true" ? "expected true" : word == "false" ? "expected false" : "expected null");
            }
            ++position_;
        }
    }

    // Raw bytes go in decoded as UTF-8 (ill-formed sequences become U+FFFD); escapes go
    // in as UTF-16 code units, a high surrogate waiting for the low one that may follow.
    std::string parseString() {
        ++position_;  // the opening quote
        {
            // Most strings are plain bytes up to the closing quote, mostly ASCII.
            const char* const first = reinterpret_cast<const char*>(bytes_) + position_;
            const char* const end = reinterpret_cast<const char*>(bytes_) + length_;
            bool ascii = true;
            const char* const stop = skipJSONStringPlain(first, end, ascii);
            if (stop != end && *stop == '"') {
                const std::string_view run(first, std::size_t(stop - first));
                if (ascii || text::isWellFormedUTF8(run)) {
                    position_ += run.size() + 1;
                    return std::string(run);
                }
            }
        }
        std::string result;
        char16_t pendingHigh = 0;
        auto flushSurrogate = [&] {
            if (pendingHigh) text::appendUTF8(result, text::kReplacementCharacter);
            pendingHigh = 0;
        };
        for (;;) {
            const std::size_t runStart = position_;
            const char* const first = reinterpret_cast<const char*>(bytes_);
            bool ascii = true;
            position_ = std::size_t(skipJSONStringPlain(first + runStart, first + length_, ascii) - first);
            if (position_ > runStart) {
                flushSurrogate();
                const std::string_view run(first + runStart, position_ - runStart);
                if (ascii || text::isWellFormedUTF8(run)) {
                    result.append(run);
                } else {
                    result += text::decodeUTF8(run);
                }
            }
            if (atEnd()) fail("unterminated string", length_);
            const unsigned char c = peek();
            if (c == '"') {
                ++position_;
                flushSurrogate();
                return result;
            }
            if (c < 0x20) fail("control character in string");
            ++position_;  // the backslash
            if (atEnd()) fail("unterminated escape", length_);
            const unsigned char escape = bytes_[position_++];
            // Text written by JSON.stringify escapes little but quotes and backslashes.
            if ((escape == '"' || escape == '\\') && !pendingHigh) {
                result += char(escape);
                continue;
            }
            char16_t unit;
            switch (escape) {
                case '"':
                    unit = u'"';
                    break;
                case '/':
                    unit = u'/';
                    break;
                case '\\':
                    unit = u'\\';
                    break;
                case 'b':
                    unit = 0x08;
                    break;
                case 'f':
                    unit = 0x0C;
                    break;
                case 'n':
                    unit = 0x0A;
                    break;
                case 'r':
                    unit = 0x0D;
                    break;
                case 't':
                    unit = 0x09;
                    break;
                case 'u':
                    unit = parseUnicodeEscape();
                    break;
                default:
                    fail("bad escape");
            }
            appendUnit(result, pendingHigh, unit);
        }
    }

    // The four hexadecimal digits after "\u"; the position is just past the "u".
    char16_t parseUnicodeEscape() {
        if (length_ - position_ < 4) fail("short \\u escape");
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = ascii::hexValue(bytes_[position_ + i]);
            if (digit < 0) fail("bad \\u escape");
            unit = unit * 16 + digit;
        }
        position_ += 4;
        return char16_t(unit);
    }

    static void appendUnit(std::string& result, char16_t& pendingHigh, char16_t unit) {
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (pendingHigh) {
            if (low) {
                text::appendUTF8(result, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                return;
            }
            text::appendUTF8(result, text::kReplacementCharacter);
            pendingHigh = 0;
        }
        if (high) {
            pendingHigh = unit;
        } else {
            text::appendUTF8(result, unit);  // a lone low surrogate becomes U+FFFD there
        }
    }

    double parseNumber() {
        const std::size_t start = position_;
        const bool negative = peek() == '-';
        if (negative) ++position_;
        if (atEnd() || !ascii::isDigit(peek())) fail("bad number");
        // A leading zero is the whole integer part: "01" reads 0 and leaves the "1".
        if (peek() == '0') {
            ++position_;
        } else {
            while (!atEnd() && ascii::isDigit(peek())) ++position_;
        }
        const std::size_t integerEnd = position_;
        bool plainInteger = true;
        if (!atEnd() && peek() == '.') {
            plainInteger = false;
            ++position_;
            if (atEnd() || !ascii::isDigit(peek())) fail("bad fraction");
            while (!atEnd() && ascii::isDigit(peek())) ++position_;
        }
        const std::size_t mantissaEnd = position_;
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            plainInteger = false;
            ++position_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++position_;
            if (atEnd() || !ascii::isDigit(peek())) fail("bad exponent");
            while (!atEnd() && ascii::isDigit(peek())) ++position_;
        }
        const std::size_t digitsStart = start + negative;
        // Up to 15 digits an integer is exact in a double: no rounding to do.
        if (plainInteger && integerEnd - digitsStart <= 15) {
            std::int64_t integer = 0;
            for (std::size_t i = digitsStart; i < integerEnd; ++i) integer = integer * 10 + (bytes_[i] - '0');
            return negative ? -double(integer) : double(integer);
        }
        // More than 15 digits from a non-zero first one cannot take the short way: skip the attempt.
        const std::size_t digitCount = mantissaEnd - digitsStart - (mantissaEnd > integerEnd ? 1 : 0);
        const bool tooLong = bytes_[digitsStart] != '0' && digitCount > 15;
        if (const std::optional<double> exact = tooLong ? std::nullopt : exactDecimal(digitsStart)) {
            return negative ? -*exact : *exact;
        }
        const char* first = reinterpret_cast<const char*>(bytes_) + start;
        const char* last = reinterpret_cast<const char*>(bytes_) + position_;
        double value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) return value;
        // Out of range: beyond the largest double or below half the smallest subnormal.
        const double magnitude = exceedsRange(digitsStart, integerEnd) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }

    // The number without its sign when at most 15 significant digits and a power of ten up to
    // 10^22 write it: both are exact doubles, so one multiplication or division rounds it
    // correctly, as a full conversion would. No value otherwise.
    std::optional<double> exactDecimal(std::size_t digitsStart) const {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        std::uint64_t significand = 0;
        int digits = 0;  // from the first non-zero digit on
        std::int64_t power = 0;
        std::size_t i = digitsStart;
        for (; i < position_ && ascii::isDigit(bytes_[i]); ++i) {
            significand = significand * 10 + (bytes_[i] - '0');
            if (significand != 0 && ++digits > 15) return std::nullopt;
        }
        if (i < position_ && bytes_[i] == '.') {
            for (++i; i < position_ && ascii::isDigit(bytes_[i]); ++i) {
                significand = significand * 10 + (bytes_[i] - '0');
                if (significand != 0 && ++digits > 15) return std::nullopt;
                --power;
            }
        }
        if (i < position_) {  // the exponent
            ++i;
            const bool negativeExponent = bytes_[i] == '-';
            if (bytes_[i] == '+' || bytes_[i] == '-') ++i;
            std::int64_t exponent = 0;
            for (; i < position_; ++i) {
                exponent = exponent * 10 + (bytes_[i] - '0');
                if (exponent > 1000) return std::nullopt;
            }
            power += negativeExponent ? -exponent : exponent;
        }
        if (significand == 0) return 0.0;
        if (power < -22 || power > 22) return std::nullopt;
        const double value = double(significand);
        return power < 0 ? value / kPowers[-power] : value * kPowers[power];
    }

    // Whether an out-of-range number is too large (rather than too small): its first
    // significant digit stands at a non-negative power of ten.
    bool exceedsRange(std::size_t digitsStart, std::size_t integerEnd) const {
        std::int64_t exponent = 0;
        std::size_t i = digitsStart;
        bool seenSignificant = false;
        std::int64_t leadingPower = 0;
        for (; i < position_ && bytes_[i] != 'e' && bytes_[i] != 'E'; ++i) {
            if (bytes_[i] == '.' || seenSignificant) continue;
            if (bytes_[i] != '0') {
                seenSignificant = true;
                leadingPower = i < integerEnd ? std::int64_t(integerEnd - i - 1) : -std::int64_t(i - integerEnd);
            }
        }
        if (i < position_) {
            ++i;
            const bool negativeExponent = bytes_[i] == '-';
            if (bytes_[i] == '+' || bytes_[i] == '-') ++i;
            for (; i < position_; ++i)
                exponent = std::min<std::int64_t>(exponent * 10 + (bytes_[i] - '0'), 1'000'000'000);
            if (negativeExponent) exponent = -exponent;
        }
        return leadingPower + exponent >= 0;
    }

    static constexpr std::size_t kKeptCapacity = 1 << 14;

    const unsigned char* bytes_;
    std::size_t length_;
    std::size_t position_ = 0;
    std::vector<Open>& open_;
    std::vector<JSONValue>& elements_;
    std::vector<PendingKey>& keys_;
    std::vector<JSONValue>& values_;
    std::vector<std::uint32_t>& valueShapes_;
    ShapeCache& shapes_;
    std::uint32_t closedShape_ = 0;  // the shape of the object just read, if it was one
    Scratch& scratch_;
};

JSONValue parse(std::string_view text) {
    thread_local Parser::Scratch kept;
    if (kept.busy) {  // not expected: nothing a parse calls parses
        Parser::Scratch own;
        return Parser(text, own).parse();
    }
    return Parser(text, kept).parse();
}

}  // namespace JSONParser
}  // namespace morvane
