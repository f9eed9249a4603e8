#include "Morvane/Logic/QuickAdd/JSRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cctype>
#include <climits>
#include <cstring>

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

// Characters as far as a quick test needs them: each ASCII one, and all others together.
struct CharSet {
    std::bitset<128> ascii;
    bool other = false;

    static CharSet any() {
        CharSet all;
        all.ascii.set();
        all.other = true;
        return all;
    }
    void add(char32_t c) {
        if (c < 0x80)
            ascii.set(c);
        else
            other = true;
    }
    void addRange(char32_t first, char32_t last) {
        for (char32_t c = first; c <= std::min<char32_t>(last, 0x7F); ++c) ascii.set(c);
        if (last >= 0x80) other = true;
    }
    // The members of \d, \w or \s.
    static CharSet ofEscape(char e) {
        CharSet set;
        if (e == 'd' || e == 'w') set.addRange('0', '9');
        if (e == 'w') {
            set.addRange('A', 'Z');
            set.addRange('a', 'z');
            set.add('_');
        }
        if (e == 's') {
            set.addRange('\t', '\r');
            set.add(' ');
            set.other = true;
        }
        return set;
    }
    CharSet& operator|=(const CharSet& more) {
        ascii |= more.ascii;
        other = other || more.other;
        return *this;
    }
    [[nodiscard]] bool holdsLastOf(std::string_view text) const {
        const auto byte = static_cast<unsigned char>(text.back());
        return byte < 0x80 ? ascii.test(byte) : other;
    }
};

// A pattern as PCRE2 runs it, with what is known of its matches beforehand.
struct PCREPattern {
    std::string form;
    // Text every match contains, compared without ASCII case when the pattern ignores case.
    std::string required;
    // For a pattern that ends with $ and never matches empty text: the characters a match can
    // end with, so one of them ends the text, and the most characters a match spans.
    std::optional<CharSet> lastChars;
    std::optional<std::size_t> endLength;
    // PCRE2 10.42 can take a character inside a look-ahead for one every match starts with or
    // holds, and then misses matches ("(?=/)b?/" finds nothing in "a/"): such patterns do
    // without its start-up optimisations.
    bool lookahead = false;
};

// The PCRE2 form of a JavaScript pattern, for the patterns on which PCRE2 and ICU (running the
// ICU form above) give the same answers: literals, ".", classes of characters, ranges (not under
// ignore-case, where the ICU form widens them) and \d \w \s, the escapes \d \D \w \W \s \S \b \B
// \n \r \t \f \v and escaped punctuation, groups, look-aheads, alternation, ^ and $, and
// quantifiers on atoms that cannot match empty text. Absent for any other pattern, which stays
// on ICU. The \b of this form is PCRE2's own: without Unicode properties its word characters are
// JavaScript's [A-Za-z0-9_].
class PCREForm {
public:
    PCREForm(std::string_view pattern, bool ignoreCase) : pattern_(pattern), ignoreCase_(ignoreCase) {}

    std::optional<PCREPattern> read() {
        if (!text::isWellFormedUTF8(pattern_)) return std::nullopt;
        const auto shape = disjunction();
        if (!shape || at_ != pattern_.size()) return std::nullopt;
        endRun();
        PCREPattern out{std::move(out_), {}, std::nullopt, std::nullopt, lookahead_};
        if (!alternatives_) {
            for (std::string& run : runs_)
                if (run.size() >= 2 && run.size() > out.required.size()) out.required = std::move(run);
            if (endsAtEnd_ && shape->least > 0) out.lastChars = shape->last;
            if (endsAtEnd_ && shape->most != kUnbounded) out.endLength = shape->most;
        }
        return out;
    }

private:
    // Deeper groups stay on ICU, which keeps this reader's recursion short.
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxCount = 1000;
    static constexpr std::size_t kUnbounded = SIZE_MAX;

    // The fewest and most characters a part of the pattern matches, and those it can end with.
    struct Shape {
        std::size_t least = 0;
        std::size_t most = 0;
        CharSet last;
    };
    static std::size_t plus(std::size_t a, std::size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }
    static std::size_t times(std::size_t a, std::size_t b) {
        if (a == 0 || b == 0) return 0;
        return a > kUnbounded / b ? kUnbounded : a * b;
    }

    std::string_view pattern_;
    bool ignoreCase_;
    std::size_t at_ = 0;
    int depth_ = 0;
    std::string out_;
    // Of the outermost level: runs of plain characters every match contains, whether there is
    // more than one alternative, and whether the last term is $.
    std::vector<std::string> runs_{1};
    bool alternatives_ = false;
    bool endsAtEnd_ = false;
    bool lookahead_ = false;

    bool more() const { return at_ < pattern_.size(); }
    char peek(std::size_t ahead = 0) const { return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : '\0'; }
    void endRun() {
        if (!runs_.back().empty()) runs_.emplace_back();
    }

    static bool isPunctuation(char32_t c) {
        return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
    }

    std::optional<Shape> disjunction() {
        auto shape = alternative();
        while (shape && peek() == '|') {
            ++at_;
            out_ += '|';
            if (depth_ == 0) alternatives_ = true;
            const auto next = alternative();
            if (!next) return std::nullopt;
            shape->least = std::min(shape->least, next->least);
            shape->most = std::max(shape->most, next->most);
            shape->last |= next->last;
        }
        return shape;
    }

    std::optional<Shape> alternative() {
        Shape shape;
        while (more() && peek() != '|' && peek() != ')') {
            const auto term = this->term();
            if (!term) return std::nullopt;
            // What can end this alternative: the term, or what came before when it can be empty.
            if (term->least == 0)
                shape.last |= term->last;
            else
                shape.last = term->last;
            shape.least = plus(shape.least, term->least);
            shape.most = plus(shape.most, term->most);
        }
        return shape;
    }

    // One character as an atom, with its ASCII case partner under ignore-case.
    Shape single(char32_t c) const {
        Shape shape{1, 1, {}};
        shape.last.add(c);
        if (ignoreCase_ && c < 0x80 && std::isalpha(int(c))) shape.last.add(c ^ 0x20);
        return shape;
    }

    std::optional<Shape> term() {
        const char c = peek();
        std::optional<Shape> shape;
        // A plain character every match of this term holds, for the outermost level's runs.
        std::optional<char> plain;
        if (c == '^') {
            ++at_;
            out_ += '^';
            shape = Shape{};
        } else if (c == '$') {
            ++at_;
            out_ += R"(\z)";
            shape = Shape{};
        } else if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            out_ += pattern_.substr(at_, 2);
            at_ += 2;
            shape = Shape{};
        } else if (c == '(' && peek(1) == '?' && (peek(2) == '=' || peek(2) == '!')) {
            lookahead_ = lookahead_ || peek(2) == '=';
            out_ += pattern_.substr(at_, 3);
            at_ += 3;
            if (group()) shape = Shape{};
        } else {
            if (c == '(') {
                if (peek(1) == '?' && peek(2) != ':') return std::nullopt;
                const std::size_t opening = peek(1) == '?' ? 3 : 1;
                out_ += pattern_.substr(at_, opening);
                at_ += opening;
                shape = group();
            } else if (c == '[') {
                shape = characterClass();
            } else if (c == '.') {
                ++at_;
                out_ += R"([^\n\r\x{2028}\x{2029}])";
                shape = Shape{1, 1, CharSet::any()};
            } else if (c == '\\') {
                shape = atomEscape();
                if (shape && shape->last.ascii.count() == 1 && !shape->last.other) {
                    const auto escaped = char(shape->last.ascii._Find_first());
                    if (escaped >= 0x20 && escaped < 0x7F) plain = escaped;
                }
            } else if (std::string_view("*+?{}]").find(c) == std::string_view::npos) {
                const char32_t scalar = text::nextScalar(pattern_, at_);
                if (scalar != 0) {
                    literal(scalar);
                    shape = single(scalar);
                    if (scalar >= 0x20 && scalar < 0x7F) plain = char(scalar);
                }
            }
            if (!shape) return std::nullopt;
            const std::size_t before = at_;
            shape = quantifier(*shape);
            if (at_ != before) plain.reset();
        }
        if (shape && depth_ == 0) {
            endsAtEnd_ = c == '$';
            if (plain)
                runs_.back() += ignoreCase_ && *plain >= 'A' && *plain <= 'Z' ? char(*plain + 32) : *plain;
            else
                endRun();
        }
        return shape;
    }

    std::optional<Shape> group() {
        if (++depth_ > kMaxDepth) return std::nullopt;
        const auto shape = disjunction();
        --depth_;
        if (!shape || peek() != ')') return std::nullopt;
        ++at_;
        out_ += ')';
        return shape;
    }

    std::optional<std::size_t> number() {
        std::size_t value = 0;
        const std::size_t start = at_;
        while (peek() >= '0' && peek() <= '9') {
            value = std::min(value * 10 + std::size_t(peek() - '0'), kMaxCount + 1);
            ++at_;
        }
        if (at_ == start || value > kMaxCount) return std::nullopt;
        return value;
    }

    std::optional<Shape> quantifier(Shape atom) {
        const char c = peek();
        if (c != '*' && c != '+' && c != '?' && c != '{') return atom;
        // A repeated atom that can match empty text is where the engines part ways.
        if (atom.least == 0) return std::nullopt;
        const std::size_t start = at_;
        std::size_t low = c == '+' ? 1 : 0;
        std::size_t high = c == '?' ? 1 : kUnbounded;
        if (c == '{') {
            ++at_;
            const auto first = number();
            if (!first) return std::nullopt;
            low = high = *first;
            if (peek() == ',') {
                ++at_;
                high = kUnbounded;
                if (peek() != '}') {
                    const auto last = number();
                    if (!last || *last < low) return std::nullopt;
                    high = *last;
                }
            }
            if (peek() != '}') return std::nullopt;
        }
        ++at_;
        if (peek() == '?') ++at_;
        out_ += pattern_.substr(start, at_ - start);
        return Shape{times(atom.least, low), high == kUnbounded ? kUnbounded : times(atom.most, high), atom.last};
    }

    // A character outside a class.
    void literal(char32_t c) {
        if (const auto v = ignoreCase_ ? JSRegex::variants(c) : std::nullopt) {
            out_ += *v;
        } else {
            classMember(c);
        }
    }

    // A character as PCRE2 reads it literally, in a class or out of one.
    void classMember(char32_t c) {
        if (c < 0x20 || c == 0x7F) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\x{%X}", unsigned(c));
            out_ += hex;
            return;
        }
        if (isPunctuation(c)) out_ += '\\';
        text::appendUTF8(out_, c);
    }

    std::optional<Shape> atomEscape() {
        const char e = peek(1);
        if (e == 'd' || e == 'D' || e == 'w' || e == 'W' || e == 's' || e == 'S') {
            at_ += 2;
            const bool negated = e == 'D' || e == 'W' || e == 'S';
            const std::string_view members = e == 'd' || e == 'D'   ? std::string_view("0-9")
                                             : e == 'w' || e == 'W' ? kWordClass
                                                                    : kSpaces;
            out_ += negated ? "[^" : "[";
            out_ += members;
            out_ += ']';
            return Shape{1, 1, negated ? CharSet::any() : CharSet::ofEscape(char(e | 0x20))};
        }
        const auto c = controlEscape(e);
        if (!c) return std::nullopt;
        at_ += 2;
        classMember(*c);
        return single(*c);
    }

    // \n \r \t \f \v, and punctuation escaped; \b, a backspace, only in a class.
    static std::optional<char32_t> controlEscape(char e, bool inClass = false) {
        switch (e) {
            case 'n':
                return U'\n';
            case 'r':
                return U'\r';
            case 't':
                return U'\t';
            case 'f':
                return U'\f';
            case 'v':
                return U'\v';
            case 'b':
                if (inClass) return U'\b';
                return std::nullopt;
            default:
                if (isPunctuation(char32_t(static_cast<unsigned char>(e)))) return char32_t(e);
                return std::nullopt;
        }
    }

    // One member of a class: a character, or the members of \d \w \s.
    struct ClassAtom {
        char32_t c = 0;
        std::string_view set;
        char escape = 0;  // d, w or s for a set
    };
    std::optional<ClassAtom> classAtom() {
        if (!more()) return std::nullopt;
        if (peek() == '\\') {
            const char e = peek(1);
            if (e == 'd' || e == 'w' || e == 's') {
                at_ += 2;
                return ClassAtom{0, e == 'd' ? "0-9" : e == 'w' ? kWordClass : kSpaces, e};
            }
            const auto c = controlEscape(e, true);
            if (!c) return std::nullopt;
            at_ += 2;
            return ClassAtom{*c, {}, 0};
        }
        const char32_t c = text::nextScalar(pattern_, at_);
        if (c == 0) return std::nullopt;
        return ClassAtom{c, {}, 0};
    }

    std::optional<Shape> characterClass() {
        ++at_;
        const bool negated = peek() == '^';
        if (negated) ++at_;
        // [] and [^] match nothing and anything in JavaScript.
        if (peek() == ']') return std::nullopt;
        out_ += negated ? "[^" : "[";
        CharSet members;
        while (more()) {
            if (peek() == ']') {
                ++at_;
                out_ += ']';
                return Shape{1, 1, negated ? CharSet::any() : members};
            }
            const auto first = classAtom();
            if (!first) return std::nullopt;
            if (peek() == '-' && peek(1) != ']' && at_ + 1 < pattern_.size()) {
                ++at_;
                const auto last = classAtom();
                if (!last || !first->set.empty() || !last->set.empty() || ignoreCase_ || first->c > last->c)
                    return std::nullopt;
                classMember(first->c);
                out_ += '-';
                classMember(last->c);
                members.addRange(first->c, last->c);
            } else if (!first->set.empty()) {
                out_ += first->set;
                members |= CharSet::ofEscape(first->escape);
            } else if (const auto v = ignoreCase_ ? JSRegex::variants(first->c) : std::nullopt) {
                out_ += v->substr(1, v->size() - 2);
                members |= single(first->c).last;
                members.other = members.other || first->c >= 0x80;
            } else {
                classMember(first->c);
                members.add(first->c);
            }
        }
        return std::nullopt;
    }
};

// PCRE2 counts its match limit in its own steps, which are coarser than ICU's; the same
// budget suits both.
constexpr std::uint32_t kBaseSteps = 10'000'000;
constexpr std::uint64_t kStepsPerByte = 1000;
constexpr std::size_t kJITStackBytes = 8 << 20;

// The match context, JIT stack and match data of one thread, made on its first search.
class PCREThread {
public:
    static PCREThread& current() {
        thread_local PCREThread state;
        return state;
    }
    PCREThread(const PCREThread&) = delete;
    PCREThread& operator=(const PCREThread&) = delete;
    ~PCREThread() {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(context_);
        pcre2_jit_stack_free(stack_);
    }

    pcre2_match_context* context(std::size_t bytes) {
        const auto steps = std::uint32_t(std::min<std::uint64_t>(kBaseSteps + kStepsPerByte * bytes, UINT32_MAX));
        if (steps != steps_) pcre2_set_match_limit(context_, steps_ = steps);
        return context_;
    }
    pcre2_match_data* data(std::uint32_t pairs) {
        if (pairs > pairs_) {
            pcre2_match_data_free(data_);
            data_ = pcre2_match_data_create(pairs, nullptr);
            pairs_ = data_ ? pairs : 0;
        }
        if (!data_) throw std::bad_alloc();
        return data_;
    }

private:
    PCREThread()
        : context_(pcre2_match_context_create(nullptr)),
          stack_(pcre2_jit_stack_create(32 << 10, kJITStackBytes, nullptr)) {
        if (!context_) throw std::bad_alloc();
        if (stack_) pcre2_jit_stack_assign(context_, nullptr, stack_);
    }

    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
    pcre2_match_data* data_ = nullptr;
    std::uint32_t pairs_ = 0;
    std::uint32_t steps_ = 0;
};

// Whether text holds run, ignoring ASCII case when asked (the run is then in lower case). Eight
// bytes at a time are scanned for the run's first character.
bool containsRun(std::string_view text, std::string_view run, bool caseless) {
    if (run.size() > text.size()) return false;
    const auto folded = [caseless](char c) { return caseless && c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    const char first = run[0];
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t firsts = kOnes * static_cast<unsigned char>(first);
    // Setting bit 5 folds a letter to lower case and never makes another byte equal to a letter.
    const std::uint64_t fold = caseless && first >= 'a' && first <= 'z' ? kOnes * 0x20 : 0;
    const std::size_t last = text.size() - run.size();
    std::size_t i = 0;
    while (i <= last) {
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            const std::uint64_t x = (word | fold) ^ firsts;
            if (((x - kOnes) & ~x & (kOnes * 0x80)) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t stop = std::min(last, i + 7);
        for (; i <= stop; ++i) {
            std::size_t j = 0;
            while (j < run.size() && folded(text[i + j]) == run[j]) ++j;
            if (j == run.size()) return true;
        }
    }
    return false;
}

// Typed lines are mostly ASCII: a whole-word test before the full check.
bool wellFormed(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return !(high & 0x8080808080808080ull) || text::isWellFormedUTF8(text);
}

std::string pcreErrorText(int code) {
    if (code == PCRE2_ERROR_MATCHLIMIT) return "regular expression search took too many steps";
    if (code == PCRE2_ERROR_JIT_STACKLIMIT || code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT)
        return "regular expression search ran out of backtracking memory";
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return std::string("regular expression search failed: ") + reinterpret_cast<const char*>(message);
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

// A compiled pattern: PCRE2's, JIT-compiled, where the pattern lies in the subset both engines
// answer alike, else ICU's.
struct JSRegex::Program {
    pcre2_code* code = nullptr;
    bool jit = false;
    std::uint32_t pairs = 0;  // whole match and groups
    PCREPattern pattern;
    bool ignoreCase = false;
    std::unique_ptr<icu::RegexPattern> icu;
    std::uint64_t serial = 0;  // names the pattern in each thread's matchers

    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { pcre2_code_free(code); }
};

// Each thread keeps matchers for the ICU patterns it ran last, each holding its pattern.
icu::RegexMatcher& JSRegex::icuMatcher(const std::shared_ptr<const Program>& program) {
    struct Slot {
        std::shared_ptr<const Program> program;
        std::unique_ptr<icu::RegexMatcher> matcher;
    };
    constexpr std::size_t kSlots = 16;
    thread_local std::array<Slot, kSlots> slots;
    Slot& slot = slots[program->serial % kSlots];
    if (slot.program != program) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(program->icu->matcher(status));
        if (U_SUCCESS(status)) matcher->setStackLimit(kStackBytes, status);
        if (U_FAILURE(status)) throw LimitError(limitText(status));
        slot = {program, std::move(matcher)};
    }
    return *slot.matcher;
}

JSRegex::JSRegex(std::string_view pattern, bool ignoreCase) {
    static std::atomic<std::uint64_t> serials{0};
    auto program = std::make_shared<Program>();
    program->serial = serials++;
    if (auto form = PCREForm(pattern, ignoreCase).read()) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        program->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(form->form.data()), form->form.size(),
                                      PCRE2_UTF | PCRE2_NO_UTF_CHECK | (form->lookahead ? PCRE2_NO_START_OPTIMIZE : 0),
                                      &error, &offset, nullptr);
        program->pattern = std::move(*form);
        program->ignoreCase = ignoreCase;
        if (program->code) {
            // Without the JIT (no support on this machine) PCRE2 interprets the same code.
            program->jit = pcre2_jit_compile(program->code, PCRE2_JIT_COMPLETE) == 0;
            std::uint32_t groups = 0;
            pcre2_pattern_info(program->code, PCRE2_INFO_CAPTURECOUNT, &groups);
            program->pairs = groups + 1;
            regex_ = std::move(program);
            return;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    program->icu.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(translate(pattern, ignoreCase)), 0,
                                                  parseError, status));
    if (U_SUCCESS(status) && program->icu) regex_ = std::move(program);
}

std::optional<JSRegex::Span> JSRegex::search(std::string_view text) const {
    const PCREPattern& pattern = regex_->pattern;
    if (pattern.lastChars && (text.empty() || !pattern.lastChars->holdsLastOf(text))) return std::nullopt;
    if (!pattern.required.empty() && !containsRun(text, pattern.required, regex_->ignoreCase)) return std::nullopt;
    // A match that ends the text and spans at most n characters starts in its last 4n bytes.
    std::size_t start = 0;
    if (pattern.endLength && text.size() / 4 > *pattern.endLength) {
        start = text.size() - 4 * *pattern.endLength;
        while ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    }
    PCREThread& thread = PCREThread::current();
    pcre2_match_data* data = thread.data(regex_->pairs);
    pcre2_match_context* context = thread.context(text.size());
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // The text is known to be well-formed, which the JIT's entry does not check.
    const int rc = regex_->jit
                       ? pcre2_jit_match(regex_->code, subject, text.size(), start, 0, data, context)
                       : pcre2_match(regex_->code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data, context);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Running out of steps or stack is an error of the search, never "no match".
    if (rc < 0) throw LimitError(pcreErrorText(rc));
    return Span{pcre2_get_ovector_pointer(data), regex_->pairs};
}

std::optional<JSMatch> JSRegex::firstMatch(std::string_view text) const {
    if (!regex_) return std::nullopt;
    if (regex_->code) {
        if (!wellFormed(text)) return firstMatch(text::decodeUTF8(text));
        const auto span = search(text);
        if (!span) return std::nullopt;
        JSMatch match;
        match.index = text::utf16Length(text.substr(0, span->offsets[0]));
        match.groups.reserve(span->pairs);
        for (std::uint32_t g = 0; g < span->pairs; ++g) {
            const std::size_t from = span->offsets[2 * g], to = span->offsets[2 * g + 1];
            if (from == PCRE2_UNSET)
                match.groups.emplace_back();
            else
                match.groups.emplace_back(text.substr(from, to - from));
        }
        return match;
    }
    const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
    icu::RegexMatcher& matcher = icuMatcher(regex_);
    UErrorCode status = U_ZERO_ERROR;
    matcher.reset(subject);
    matcher.setTimeLimit(timeLimit(std::size_t(subject.length())), status);
    const bool found = U_SUCCESS(status) && matcher.find(0, status);
    std::optional<JSMatch> match;
    if (found && U_SUCCESS(status)) {
        match.emplace();
        const int32_t count = matcher.groupCount();
        for (int32_t g = 0; g <= count; ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const int32_t start = matcher.start(g, groupStatus);
            const int32_t end = matcher.end(g, groupStatus);
            if (U_FAILURE(groupStatus) || start < 0) {
                match->groups.emplace_back();
                continue;
            }
            match->groups.emplace_back(text::fromUTF16(
                std::u16string_view(reinterpret_cast<const char16_t*>(subject.getBuffer()) + start, end - start)));
        }
        match->index = std::size_t(matcher.start(status));
    }
    // The matcher outlives this text: leave it on a text that does.
    static const icu::UnicodeString kNoText;
    matcher.reset(kNoText);
    // Running out of time or stack is an error of the search, never "no match".
    if (U_FAILURE(status)) throw LimitError(limitText(status));
    return match;
}

std::string JSRegex::replaceFirst(std::string_view text, std::string_view replacement) const {
    if (regex_ && regex_->code && wellFormed(text)) {
        const auto span = search(text);
        if (!span) return std::string(text);
        std::string out(text.substr(0, span->offsets[0]));
        out += replacement;
        out += text.substr(span->offsets[1]);
        return out;
    }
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
