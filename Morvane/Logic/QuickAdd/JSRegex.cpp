#include "Morvane/Logic/QuickAdd/JSRegex.h"

#include <algorithm>
#include <climits>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "Morvane/JSON/Text.h"

namespace morvane {
namespace {

constexpr std::string_view kWordClass = "A-Za-z0-9_";
constexpr std::string_view kBoundary = "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::string_view kNonBoundary = "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";
// JavaScript's white space and line terminators, in ICU class syntax.
constexpr std::string_view kSpaces =
    R"(\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})";

// ICU counts time in ticks of 10,000 matching steps. A search may take 10 million steps and 1,000
// more for each unit of text: far beyond what a linear search needs, reached within a second by
// a pattern that backtracks without end.
constexpr std::int64_t kBaseTicks = 1000;
constexpr std::int64_t kTextUnitsPerTick = 10;
// Heap for ICU's backtracking stack, its own default made explicit: a deeper search throws.
constexpr std::int32_t kStackBytes = 8 << 20;

int32_t timeLimit(std::size_t units) {
    return int32_t(std::min<std::int64_t>(INT32_MAX, kBaseTicks + std::int64_t(units) / kTextUnitsPerTick));
}

std::string limitText(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT) return "regular expression search took too many steps";
    if (status == U_REGEX_STACK_OVERFLOW) return "regular expression search ran out of backtracking memory";
    return std::string("regular expression search failed: ") + u_errorName(status);
}

std::string bracketed(std::string_view inner, bool negated) {
    return std::string(negated ? "[^" : "[") + std::string(inner) + "]";
}

// The rewriting of one escape "\e"; `inClass` says whether it stands inside [...].
std::string escapeFor(char32_t e, bool inClass, bool ignoreCase) {
    switch (e) {
        case U'0':
            return R"(\x{00})";
        case U'b':
            return inClass ? R"(\x{08})" : std::string(kBoundary);
        case U'B':
            // In a class JavaScript reads \B as the letter B; a look-around there would make a bogus set.
            if (inClass) break;
            return std::string(kNonBoundary);
        case U'd':
            return inClass ? "0-9" : "[0-9]";
        case U'D':
            return "[^0-9]";
        case U'w':
            return inClass ? std::string(kWordClass) : bracketed(kWordClass, false);
        case U'W':
            return bracketed(kWordClass, true);
        case U's':
            return inClass ? std::string(kSpaces) : bracketed(kSpaces, false);
        case U'S':
            return bracketed(kSpaces, true);
        case U'v':
            return R"(\x{0B})";
        case U'c':
        case U'f':
        case U'n':
        case U'r':
        case U't':
        case U'u':
        case U'x': {
            std::string out = "\\";
            text::appendUTF8(out, e);
            return out;
        }
        default:
            break;
    }
    std::string out;
    if (u_hasBinaryProperty(UChar32(e), UCHAR_ALPHABETIC)) {
        // An identity escape of a letter is the letter itself.
        const auto v = ignoreCase ? JSRegex::variants(e) : std::nullopt;
        if (v) return inClass ? v->substr(1, v->size() - 2) : *v;
        text::appendUTF8(out, e);
        return out;
    }
    out = "\\";
    text::appendUTF8(out, e);
    return out;
}

}  // namespace

std::string JSRegex::translate(std::string_view pattern, bool ignoreCase) {
    std::string out;
    bool inClass = false;
    std::size_t position = 0;
    while (position < pattern.size()) {
        const char32_t c = text::nextScalar(pattern, position);
        if (c == U'\\') {
            if (position >= pattern.size()) {
                out += '\\';
                break;
            }
            out += escapeFor(text::nextScalar(pattern, position), inClass, ignoreCase);
            continue;
        }
        if (!inClass) {
            if (c == U'$') {
                out += R"(\z)";
                continue;
            }
            if (c == U'.') {
                out += R"([^\n\r\x{2028}\x{2029}])";
                continue;
            }
            if (c == U'[') {
                out += '[';
                inClass = true;
                if (position < pattern.size() && pattern[position] == '^') {
                    out += '^';
                    ++position;
                }
                continue;
            }
            const auto v = ignoreCase ? variants(c) : std::nullopt;
            if (v)
                out += *v;
            else
                text::appendUTF8(out, c);
            continue;
        }
        if (c == U'&' || c == U'[') {
            out += '\\';
            text::appendUTF8(out, c);
        } else if (c == U']') {
            out += ']';
            inClass = false;
        } else if (const auto v = ignoreCase ? variants(c) : std::nullopt) {
            out += v->substr(1, v->size() - 2);
        } else {
            text::appendUTF8(out, c);
        }
    }
    return out;
}

std::uint32_t JSRegex::canon(char32_t c) {
    UChar source[2];
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, UChar32(c));
    UChar upper[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper, 8, source, sourceLength, "", &status);
    if (U_FAILURE(status) || length != 1 || U16_IS_SURROGATE(upper[0])) return c;
    const char32_t u = upper[0];
    if (c >= 0x80 && u < 0x80) return c;
    return u;
}

JSRegex::CaseTable& JSRegex::CaseTable::shared() {
    static CaseTable instance;
    return instance;
}

std::vector<char32_t> JSRegex::CaseTable::members(std::uint32_t canonical) {
    const std::lock_guard guard(lock_);
    if (!table_) {
        std::map<std::uint32_t, std::vector<char32_t>> built;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            built[canon(c)].push_back(c);
        }
        table_ = std::move(built);
    }
    const auto found = table_->find(canonical);
    return found == table_->end() ? std::vector<char32_t>{} : found->second;
}

std::optional<std::string> JSRegex::variants(char32_t c) {
    if (c < 0x80) {
        if (c >= U'A' && c <= U'Z') return std::string{'[', char(c), char(c + 32), ']'};
        if (c >= U'a' && c <= U'z') return std::string{'[', char(c), char(c - 32), ']'};
        return std::nullopt;
    }
    if (c > 0xFFFF) return std::nullopt;
    const auto list = CaseTable::shared().members(canon(c));
    if (list.size() <= 1) return std::nullopt;
    std::string out = "[";
    for (char32_t m : list) text::appendUTF8(out, m);
    out += ']';
    return out;
}

JSRegex::JSRegex(std::string_view pattern, bool ignoreCase) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(translate(pattern, ignoreCase)), 0, parseError, status));
    if (U_SUCCESS(status) && compiled) regex_ = std::move(compiled);
}

std::optional<JSMatch> JSRegex::firstMatch(std::string_view text) const {
    if (!regex_) return std::nullopt;
    const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(regex_->matcher(subject, status));
    if (U_SUCCESS(status)) {
        matcher->setTimeLimit(timeLimit(std::size_t(subject.length())), status);
        matcher->setStackLimit(kStackBytes, status);
    }
    const bool found = U_SUCCESS(status) && matcher->find(0, status);
    // Running out of time or stack is an error of the search, never "no match".
    if (U_FAILURE(status)) throw LimitError(limitText(status));
    if (!found) return std::nullopt;
    JSMatch match;
    const int32_t count = matcher->groupCount();
    for (int32_t g = 0; g <= count; ++g) {
        const int32_t start = matcher->start(g, status);
        const int32_t end = matcher->end(g, status);
        if (U_FAILURE(status) || start < 0) {
            match.groups.emplace_back();
            status = U_ZERO_ERROR;
            continue;
        }
        match.groups.emplace_back(text::fromUTF16(
            std::u16string_view(reinterpret_cast<const char16_t*>(subject.getBuffer()) + start, end - start)));
    }
    match.index = std::size_t(matcher->start(status));
    return match;
}

std::string JSRegex::replaceFirst(std::string_view text, std::string_view replacement) const {
    const auto m = firstMatch(text);
    if (!m) return std::string(text);
    const std::u16string units = text::toUTF16(text);
    const std::size_t length = m->groups[0] ? text::utf16Length(*m->groups[0]) : 0;
    const std::u16string_view all(units);
    std::string out = text::fromUTF16(all.substr(0, m->index));
    out += replacement;
    out += text::fromUTF16(all.substr(std::min(all.size(), m->index + length)));
    return out;
}

}  // namespace morvane
