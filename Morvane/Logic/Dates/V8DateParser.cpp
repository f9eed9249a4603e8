#include "Morvane/Logic/Dates/V8DateParser.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/JSTime.h"

namespace morvane {
namespace {

// Marks a slot that was never set.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
// Digits of a numeral past the ninth significant one are read and ignored.
constexpr int kMaxSignificantDigits = 9;
constexpr double kMaxTime = 8.64e15;
// A local time may lie ten days beyond the range of time values before its zone brings it back.
constexpr double kMaxTimeBeforeUTC = 8640000864000000.0;

constexpr bool between(std::int64_t x, std::int64_t low, std::int64_t high) {
    return x >= low && x <= high;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Input reader: one UTF-16 unit (or ASCII byte) at a time; the current character is 0 past the
// end, so a 0 unit inside the text ends the input as well.

template <typename Char>
class V8DateParser::Reader {
public:
    explicit Reader(std::basic_string_view<Char> units) : units_(units) { next(); }

    [[nodiscard]] std::int64_t position() const { return position_; }

    void next() {
        ch_ = position_ < units_.size() ? static_cast<std::uint32_t>(units_[position_]) : 0;
        ++position_;
    }

    [[nodiscard]] bool isEnd() const { return ch_ == 0; }
    // Digits of other scripts are not digits here.
    [[nodiscard]] bool isAsciiDigit() const { return ascii::isDigit(ch_); }

    [[nodiscard]] bool isWhiteSpaceChar() const {
        switch (ch_) {
            case 0x09:
            case 0x0B:
            case 0x0C:
            case 0x20:
            case 0xA0:
            case 0x1680:
            case 0x202F:
            case 0x205F:
            case 0x3000:
            case 0xFEFF:
                return true;
            default:
                return ch_ >= 0x2000 && ch_ <= 0x200A;
        }
    }

    // Any unit from "A" up that is not white space: "_", "[", accented letters, U+2028 and
    // surrogates are word characters; digits and ASCII punctuation below "A" are not.
    [[nodiscard]] bool isWordChar() const {
        if constexpr (sizeof(Char) == 1) return ch_ >= 'A';  // byte text is ASCII: no white space up there
        return ch_ >= 'A' && !isWhiteSpaceChar();
    }

    bool skip(std::uint32_t c) {
        if (ch_ != c) return false;
        next();
        return true;
    }

    // "000" is 0; "1234567890" is 123456789.
    std::int64_t readUnsignedNumeral() {
        while (ch_ == '0') next();
        std::int64_t n = 0;
        for (int i = 0; isAsciiDigit(); ++i, next()) {
            if (i < kMaxSignificantDigits) n = n * 10 + (ch_ - '0');
        }
        return n;
    }

    std::int64_t readWord(Prefix& prefix) {
        prefix = {0, 0, 0};
        std::int64_t length = 0;
        for (; isWordChar(); next(), ++length) {
            if (length < std::ssize(prefix)) prefix[length] = ascii::toLower(ch_);
        }
        return length;
    }

    bool skipWhiteSpace() {
        if (!isWhiteSpaceChar() && ch_ != '\n' && ch_ != '\r' && ch_ != 0x2028 && ch_ != 0x2029) return false;
        next();
        return true;
    }

    // Skips to the ")" that closes the current "(", or to the end of the input.
    bool skipParentheses() {
        if (ch_ != '(') return false;
        int balance = 0;
        do {
            if (ch_ == ')')
                --balance;
            else if (ch_ == '(')
                ++balance;
            next();
        } while (balance > 0 && ch_ != 0);
        return true;
    }

private:
    std::basic_string_view<Char> units_;
    std::size_t position_ = 0;  // index of the unit after the current one
    std::uint32_t ch_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Tokens and the keyword table.

struct V8DateParser::Token {
    enum class Kind : std::uint8_t { keyword, invalid, skipped, whiteSpace, number, symbol, endOfInput };

    Kind kind = Kind::invalid;
    KeywordType keywordType = KeywordType::invalid;
    std::int64_t length = 0;  // units covered, leading zeros of a number included
    std::int64_t value = 0;

    static Token keyword(KeywordType type, std::int64_t value, std::int64_t length) {
        return {Kind::keyword, type, length, value};
    }
    static Token number(std::int64_t value, std::int64_t length) {
        return {Kind::number, KeywordType::invalid, length, value};
    }
    static Token symbol(char c) { return {Kind::symbol, KeywordType::invalid, 1, c}; }
    static Token whiteSpace(std::int64_t length) { return {Kind::whiteSpace, KeywordType::invalid, length, 0}; }
    static Token skipped() { return {Kind::skipped, KeywordType::invalid, 1, 0}; }
    static Token invalid() { return {Kind::invalid, KeywordType::invalid, 0, 0}; }
    static Token endOfInput() { return {Kind::endOfInput, KeywordType::invalid, 0, 0}; }

    [[nodiscard]] bool isInvalid() const { return kind == Kind::invalid; }
    [[nodiscard]] bool isNumber() const { return kind == Kind::number; }
    [[nodiscard]] bool isWhiteSpace() const { return kind == Kind::whiteSpace; }
    [[nodiscard]] bool isEndOfInput() const { return kind == Kind::endOfInput; }
    [[nodiscard]] bool isKeyword() const { return kind == Kind::keyword; }
    [[nodiscard]] bool isKeywordType(KeywordType type) const { return isKeyword() && keywordType == type; }
    [[nodiscard]] bool isSymbol(char c) const { return kind == Kind::symbol && value == c; }
    [[nodiscard]] bool isFixedLengthNumber(std::int64_t digits) const { return isNumber() && length == digits; }
    [[nodiscard]] bool isAsciiSign() const { return isSymbol('+') || isSymbol('-'); }
    [[nodiscard]] int asciiSign() const { return value == '+' ? 1 : -1; }
    // "z" alone, not "zulu".
    [[nodiscard]] bool isKeywordZ() const {
        return isKeywordType(KeywordType::timeZoneName) && length == 1 && value == 0;
    }
};

namespace {

struct Keyword {
    std::array<char, 3> prefix;
    V8DateParser::KeywordType type;
    std::int64_t value;
};

using KT = V8DateParser::KeywordType;
// Searched in order; zone values are hours east of UTC.
constexpr std::array kKeywords = {
    Keyword{{'j', 'a', 'n'}, KT::monthName, 1},
    Keyword{{'f', 'e', 'b'}, KT::monthName, 2},
    Keyword{{'m', 'a', 'r'}, KT::monthName, 3},
    Keyword{{'a', 'p', 'r'}, KT::monthName, 4},
    Keyword{{'m', 'a', 'y'}, KT::monthName, 5},
    Keyword{{'j', 'u', 'n'}, KT::monthName, 6},
    Keyword{{'j', 'u', 'l'}, KT::monthName, 7},
    Keyword{{'a', 'u', 'g'}, KT::monthName, 8},
    Keyword{{'s', 'e', 'p'}, KT::monthName, 9},
    Keyword{{'o', 'c', 't'}, KT::monthName, 10},
    Keyword{{'n', 'o', 'v'}, KT::monthName, 11},
    Keyword{{'d', 'e', 'c'}, KT::monthName, 12},
    Keyword{{'a', 'm', 0}, KT::amPm, 0},
    Keyword{{'p', 'm', 0}, KT::amPm, 12},
    Keyword{{'u', 't', 0}, KT::timeZoneName, 0},
    Keyword{{'u', 't', 'c'}, KT::timeZoneName, 0},
    Keyword{{'z', 0, 0}, KT::timeZoneName, 0},
    Keyword{{'g', 'm', 't'}, KT::timeZoneName, 0},
    Keyword{{'c', 'd', 't'}, KT::timeZoneName, -5},
    Keyword{{'c', 's', 't'}, KT::timeZoneName, -6},
    Keyword{{'e', 'd', 't'}, KT::timeZoneName, -4},
    Keyword{{'e', 's', 't'}, KT::timeZoneName, -5},
    Keyword{{'m', 'd', 't'}, KT::timeZoneName, -6},
    Keyword{{'m', 's', 't'}, KT::timeZoneName, -7},
    Keyword{{'p', 'd', 't'}, KT::timeZoneName, -7},
    Keyword{{'p', 's', 't'}, KT::timeZoneName, -8},
    Keyword{{'t', 0, 0}, KT::timeSeparator, 0},
};

// A prefix as one number, so that a row is matched by one comparison; units are 16 bits.
constexpr std::uint64_t packed(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return a | b << 16 | c << 32;
}

constexpr auto kPackedPrefixes = [] {
    std::array<std::uint64_t, kKeywords.size()> keys{};
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        const auto& p = kKeywords[i].prefix;
        keys[i] = packed(std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2]));
    }
    return keys;
}();

}  // namespace

// A word longer than three units matches only a month name: "march" and "marzipan" are March,
// "utcx" is nothing.
std::pair<V8DateParser::KeywordType, std::int64_t> V8DateParser::lookup(const Prefix& prefix, std::int64_t length) {
    const std::uint64_t key = packed(prefix[0], prefix[1], prefix[2]);
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        if (key == kPackedPrefixes[i] && (length <= 3 || kKeywords[i].type == KeywordType::monthName)) {
            return {kKeywords[i].type, kKeywords[i].value};
        }
    }
    return {KeywordType::invalid, 0};
}

// The first three significant digits of a fraction, from its value and its digit count:
// ".5" is 500, ".05" is 50, ".123456" is 123.
std::int64_t V8DateParser::readMilliseconds(const Token& number) {
    std::int64_t n = number.value;
    std::int64_t length = number.length;
    if (length == 1) return n * 100;
    if (length == 2) return n * 10;
    if (length <= 3) return n;
    length = std::min<std::int64_t>(length, kMaxSignificantDigits);
    for (; length > 3; --length) n /= 10;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Tokenizer: a reader plus one look-ahead token, scanned when the tokenizer is made.

template <typename Char>
class V8DateParser::Tokenizer {
public:
    explicit Tokenizer(std::basic_string_view<Char> units) : in_(units), next_(scan()) {}

    // Returns the look-ahead token and scans the next one into its place.
    Token take() {
        const Token result = next_;
        next_ = scan();
        return result;
    }
    [[nodiscard]] const Token& peek() const { return next_; }

    bool skipSymbol(char c) {
        if (!next_.isSymbol(c)) return false;
        next_ = scan();
        return true;
    }

private:
    Reader<Char> in_;
    Token next_;

    Token scan() {
        const std::int64_t start = in_.position();
        if (in_.isEnd()) return Token::endOfInput();
        if (in_.isAsciiDigit()) {
            const std::int64_t n = in_.readUnsignedNumeral();
            return Token::number(n, in_.position() - start);
        }
        for (const char c : {':', '-', '+', '.', ')'}) {
            if (in_.skip(std::uint32_t(c))) return Token::symbol(c);
        }
        if (in_.isWordChar()) {
            Prefix prefix;
            const std::int64_t length = in_.readWord(prefix);
            const auto [type, value] = lookup(prefix, length);
            return Token::keyword(type, value, length);
        }
        if (in_.skipWhiteSpace()) return Token::whiteSpace(in_.position() - start);
        if (in_.skipParentheses()) return Token::skipped();
        in_.next();
        return Token::skipped();
    }
};

// ---------------------------------------------------------------------------------------------
// Composers: what the tokens said about the day, the time and the zone.

class V8DateParser::DayComposer {
public:
    struct YearMonthDay {
        std::int64_t y, m, d;  // month 1-based
    };

    [[nodiscard]] bool isEmpty() const { return index_ == 0; }
    bool add(std::int64_t n) {
        if (index_ == kSize) return false;
        comp_[index_++] = n;
        return true;
    }
    void setNamedMonth(std::int64_t n) { namedMonth_ = n; }
    void setISODate() { isISODate_ = true; }

    static bool isMonth(std::int64_t x) { return between(x, 1, 12); }
    static bool isDay(std::int64_t x) { return between(x, 1, 31); }

    std::optional<YearMonthDay> write() {
        if (index_ < 1) return std::nullopt;
        while (index_ < kSize) comp_[index_++] = 1;  // day and month default to 1
        std::int64_t year = 0, month = 0, day = 0;
        if (namedMonth_ == kNone) {
            if (isISODate_ || !isDay(comp_[0])) {
                year = comp_[0], month = comp_[1], day = comp_[2];
            } else {
                month = comp_[0], day = comp_[1], year = comp_[2];
            }
        } else {
            month = namedMonth_;
            if (!isDay(comp_[0])) {
                year = comp_[0], day = comp_[1];
            } else {
                day = comp_[0], year = comp_[1];  // "Mar 5" holds 5 and 1: 5 March of the year 1
            }
        }
        if (!isISODate_) {
            if (between(year, 0, 49))
                year += 2000;
            else if (between(year, 50, 99))
                year += 1900;
        }
        // The engine keeps the year in a small integer of 31 bits.
        if (!between(year, -(std::int64_t(1) << 30), (std::int64_t(1) << 30) - 1) || !isMonth(month) || !isDay(day)) {
            return std::nullopt;
        }
        return YearMonthDay{year, month, day};
    }

private:
    static constexpr int kSize = 3;
    std::array<std::int64_t, kSize> comp_{};
    int index_ = 0;
    std::int64_t namedMonth_ = kNone;
    bool isISODate_ = false;  // always year, month, day, and no two-digit years
};

class V8DateParser::TimeComposer {
public:
    struct Time {
        std::int64_t hour, minute, second, millisecond;
    };

    [[nodiscard]] bool isEmpty() const { return index_ == 0; }
    [[nodiscard]] bool isExpecting(std::int64_t n) const {
        return (index_ == 1 && isMinute(n)) || (index_ == 2 && isSecond(n)) || (index_ == 3 && isMillisecond(n));
    }
    bool add(std::int64_t n) {
        if (index_ == kSize) return false;
        comp_[index_++] = n;
        return true;
    }
    // Adds n and sets the slots after it to 0; a full composer stays as it is.
    bool addFinal(std::int64_t n) {
        if (!add(n)) return false;
        while (index_ < kSize) comp_[index_++] = 0;
        return true;
    }
    void setHourOffset(std::int64_t n) { hourOffset_ = n; }

    static bool isMinute(std::int64_t x) { return between(x, 0, 59); }
    static bool isHour(std::int64_t x) { return between(x, 0, 23); }
    static bool isSecond(std::int64_t x) { return between(x, 0, 59); }

    std::optional<Time> write() {
        while (index_ < kSize) comp_[index_++] = 0;
        std::int64_t hour = comp_[0];
        const std::int64_t minute = comp_[1], second = comp_[2], millisecond = comp_[3];
        if (hourOffset_ != kNone) {
            if (!between(hour, 0, 12)) return std::nullopt;  // "13 PM"
            hour = hour % 12 + hourOffset_;                  // "12 AM" is 0, "12 PM" is 12
        }
        const bool valid = isHour(hour) && isMinute(minute) && isSecond(second) && isMillisecond(millisecond);
        // 24:00:00.000 is the midnight that ends the day.
        if (!valid && !(hour == 24 && minute == 0 && second == 0 && millisecond == 0)) return std::nullopt;
        return Time{hour, minute, second, millisecond};
    }

private:
    static bool isMillisecond(std::int64_t x) { return between(x, 0, 999); }

    static constexpr int kSize = 4;
    std::array<std::int64_t, kSize> comp_{};
    int index_ = 0;
    std::int64_t hourOffset_ = kNone;  // 0 for AM, 12 for PM
};

class V8DateParser::TimeZoneComposer {
public:
    struct Written {
        bool ok;
        std::optional<std::int64_t> offset;  // seconds east of UTC; none for local time
    };

    void set(std::int64_t offsetInHours) {
        sign_ = offsetInHours < 0 ? -1 : 1;
        hour_ = offsetInHours * sign_;
        minute_ = 0;
    }
    void setSign(int sign) { sign_ = sign < 0 ? -1 : 1; }
    void setAbsoluteHour(std::int64_t hour) { hour_ = hour; }
    void setAbsoluteMinute(std::int64_t minute) { minute_ = minute; }

    [[nodiscard]] bool isExpecting(std::int64_t n) const {
        return hour_ != kNone && minute_ == kNone && TimeComposer::isMinute(n);
    }
    [[nodiscard]] bool isUTC() const { return hour_ == 0 && minute_ == 0; }
    [[nodiscard]] bool isEmpty() const { return hour_ == kNone; }

    [[nodiscard]] Written write() const {
        if (sign_ == kNone) return {true, std::nullopt};
        const std::int64_t hour = hour_ == kNone ? 0 : hour_;
        const std::int64_t minute = minute_ == kNone ? 0 : minute_;
        // Unsigned 32-bit arithmetic, wrapping as the engine's does: "+99999999:" wraps, not fails.
        const std::uint32_t total = std::uint32_t(hour) * 3600U + std::uint32_t(minute) * 60U;
        if (total > 1073741823U) return {false, std::nullopt};
        return {true, sign_ < 0 ? -std::int64_t(total) : std::int64_t(total)};
    }

private:
    std::int64_t sign_ = kNone;
    std::int64_t hour_ = kNone;
    std::int64_t minute_ = kNone;
};

// ---------------------------------------------------------------------------------------------
// The ES5 ISO reader: [("+"|"-")yy]yyyy[-MM[-DD]][THH:mm[:ss[.sss]][Z|(+|-)hh:mm]]. Returns the
// token at which the legacy loop continues, invalid, or end of input after a complete ISO text.

template <typename Char>
V8DateParser::Token V8DateParser::parseES5(Tokenizer<Char>& scanner, DayComposer& day, TimeComposer& time,
                                           TimeZoneComposer& tz) {
    // 1. The date, mandatory. A sign token that turns out not to start a year goes back to the
    // legacy loop.
    if (scanner.peek().isAsciiSign()) {
        const Token signToken = scanner.take();
        if (!scanner.peek().isFixedLengthNumber(6)) return signToken;
        const std::int64_t year = scanner.take().value;
        if (signToken.asciiSign() < 0 && year == 0) return signToken;  // -000000 is not a year
        day.add(signToken.asciiSign() * year);
    } else if (scanner.peek().isFixedLengthNumber(4)) {
        day.add(scanner.take().value);
    } else {
        return scanner.take();
    }
    // 2. Month and day.
    if (scanner.skipSymbol('-')) {
        if (!scanner.peek().isFixedLengthNumber(2) || !DayComposer::isMonth(scanner.peek().value)) {
            return scanner.take();
        }
        day.add(scanner.take().value);
        if (scanner.skipSymbol('-')) {
            if (!scanner.peek().isFixedLengthNumber(2) || !DayComposer::isDay(scanner.peek().value)) {
                return scanner.take();
            }
            day.add(scanner.take().value);
        }
    }
    // 3. Anything but "T" or the end leaves the rest to the legacy loop.
    if (!scanner.peek().isKeywordType(KeywordType::timeSeparator)) {
        if (!scanner.peek().isEndOfInput()) return scanner.take();
    } else {
        // 4. The time: after a "T" the text can only be ISO.
        scanner.take();
        if (!scanner.peek().isFixedLengthNumber(2) || !between(scanner.peek().value, 0, 24)) return Token::invalid();
        const bool hourIs24 = scanner.peek().value == 24;  // only as 24:00[:00[.000]]
        time.add(scanner.take().value);
        if (!scanner.skipSymbol(':')) return Token::invalid();
        if (!scanner.peek().isFixedLengthNumber(2) || !TimeComposer::isMinute(scanner.peek().value) ||
            (hourIs24 && scanner.peek().value > 0)) {
            return Token::invalid();
        }
        time.add(scanner.take().value);
        if (scanner.skipSymbol(':')) {
            if (!scanner.peek().isFixedLengthNumber(2) || !TimeComposer::isSecond(scanner.peek().value) ||
                (hourIs24 && scanner.peek().value > 0)) {
                return Token::invalid();
            }
            time.add(scanner.take().value);
            if (scanner.skipSymbol('.')) {
                if (!scanner.peek().isNumber() || (hourIs24 && scanner.peek().value > 0)) return Token::invalid();
                time.add(readMilliseconds(scanner.take()));  // more or fewer than three digits
            }
        }
        // 5. The zone: "Z", or a sign with hh:mm or hhmm.
        if (scanner.peek().isKeywordZ()) {
            scanner.take();
            tz.set(0);
        } else if (scanner.peek().isAsciiSign()) {
            tz.setSign(scanner.take().asciiSign());
            if (scanner.peek().isFixedLengthNumber(4)) {
                const std::int64_t hourMinute = scanner.take().value;
                const std::int64_t hour = hourMinute / 100, minute = hourMinute % 100;
                if (!TimeComposer::isHour(hour) || !TimeComposer::isMinute(minute)) return Token::invalid();
                tz.setAbsoluteHour(hour);
                tz.setAbsoluteMinute(minute);
            } else {
                if (!scanner.peek().isFixedLengthNumber(2) || !TimeComposer::isHour(scanner.peek().value)) {
                    return Token::invalid();
                }
                tz.setAbsoluteHour(scanner.take().value);
                if (!scanner.skipSymbol(':')) return Token::invalid();
                if (!scanner.peek().isFixedLengthNumber(2) || !TimeComposer::isMinute(scanner.peek().value)) {
                    return Token::invalid();
                }
                tz.setAbsoluteMinute(scanner.take().value);
            }
        }
        // 6. Nothing may follow.
        if (!scanner.peek().isEndOfInput()) return Token::invalid();
    }
    // 7. Date-only forms are UTC; date-times without an offset are local.
    if (tz.isEmpty() && time.isEmpty()) tz.set(0);
    day.setISODate();
    return Token::endOfInput();
}

// ---------------------------------------------------------------------------------------------
// The legacy loop and the final composition.

template <typename Char>
double V8DateParser::parseUnits(std::basic_string_view<Char> units, const JSDate& dates) {
    Tokenizer<Char> scanner(units);
    DayComposer day;
    TimeComposer time;
    TimeZoneComposer tz;

    const Token unhandled = parseES5(scanner, day, time, tz);
    if (unhandled.isInvalid()) return kNaN;
    bool hasReadNumber = !day.isEmpty();
    for (Token token = unhandled; !token.isEndOfInput(); token = scanner.take()) {
        if (token.isNumber()) {
            hasReadNumber = true;
            const std::int64_t n = token.value;
            if (scanner.skipSymbol(':')) {
                if (scanner.skipSymbol(':')) {
                    // n + "::"
                    if (!time.isEmpty()) return kNaN;
                    time.add(n);
                    time.add(0);
                } else {
                    // n + ":"
                    if (!time.add(n)) return kNaN;
                    if (scanner.peek().isSymbol('.')) scanner.take();
                }
            } else if (scanner.skipSymbol('.') && time.isExpecting(n)) {
                // The "." stays skipped when the time does not expect n.
                time.add(n);
                if (!scanner.peek().isNumber()) return kNaN;
                time.addFinal(readMilliseconds(scanner.take()));
            } else if (tz.isExpecting(n)) {
                tz.setAbsoluteMinute(n);
            } else if (time.isExpecting(n)) {
                time.addFinal(n);
                // Only the end, white space, "Z" or a sign may follow a finished time.
                const Token& peek = scanner.peek();
                if (!peek.isEndOfInput() && !peek.isWhiteSpace() && !peek.isKeywordZ() && !peek.isAsciiSign()) {
                    return kNaN;
                }
            } else {
                if (!day.add(n)) return kNaN;
                scanner.skipSymbol('-');
            }
        } else if (token.isKeyword()) {
            if (token.keywordType == KeywordType::amPm && !time.isEmpty()) {
                time.setHourOffset(token.value);
            } else if (token.keywordType == KeywordType::monthName) {
                day.setNamedMonth(token.value);
                scanner.skipSymbol('-');
            } else if (token.keywordType == KeywordType::timeZoneName && hasReadNumber) {
                tz.set(token.value);
            } else {
                // Garbage words are allowed only before the first number, and not touching it.
                if (hasReadNumber) return kNaN;
                if (scanner.peek().isNumber()) return kNaN;
            }
        } else if (token.isAsciiSign() && (tz.isUTC() || !time.isEmpty())) {
            // A UTC offset, after a zone name or a time.
            tz.setSign(token.asciiSign());
            std::int64_t n = 0, length = 0;
            if (scanner.peek().isNumber()) {
                const Token number = scanner.take();
                n = number.value;
                length = number.length;
            }
            hasReadNumber = true;
            if (scanner.peek().isSymbol(':')) {
                tz.setAbsoluteHour(n);  // the minutes follow as a number
                tz.setAbsoluteMinute(kNone);
            } else if (length == 1 || length == 2) {
                tz.setAbsoluteHour(n);  // "GMT-8"
                tz.setAbsoluteMinute(0);
            } else if (length == 3 || length == 4) {
                tz.setAbsoluteHour(n / 100);  // "GMT+0530"
                tz.setAbsoluteMinute(n % 100);
            } else {
                return kNaN;
            }
        } else if ((token.isAsciiSign() || token.isSymbol(')')) && hasReadNumber) {
            return kNaN;  // an extra sign or ")" after a number
        }
        // Anything else (white space, skipped units, ":" and ".", text in parentheses) is ignored.
    }

    const auto ymd = day.write();
    if (!ymd) return kNaN;
    const auto hms = time.write();
    if (!hms) return kNaN;
    const auto zone = tz.write();
    if (!zone.ok) return kNaN;

    const double dayNumber = JSTime::makeDay(double(ymd->y), double(ymd->m - 1), double(ymd->d));
    const double date = dayNumber * 86400000 +
                        double(hms->hour * 3600000 + hms->minute * 60000 + hms->second * 1000 + hms->millisecond);
    if (!std::isfinite(date)) return kNaN;
    double u = 0;
    if (!zone.offset) {
        if (std::fabs(date) > kMaxTimeBeforeUTC) return kNaN;
        u = dates.localToUTC(date);
    } else {
        u = date - double(*zone.offset) * 1000;
        if (std::fabs(u) > kMaxTime) return kNaN;
    }
    if (!std::isfinite(u) || std::fabs(u) > kMaxTime) return kNaN;
    return std::trunc(u);
}

// ASCII text is read byte by byte, as the engine reads its one-byte strings.
double V8DateParser::parse(std::string_view text, const JSDate& dates) {
    if (text::isASCII(text)) return parseUnits(text, dates);
    const std::u16string units = text::toUTF16(text);
    return parseUnits(std::u16string_view(units), dates);
}

}  // namespace morvane
