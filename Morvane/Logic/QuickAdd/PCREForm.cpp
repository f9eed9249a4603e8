/*
 * Decides whether a JavaScript pattern can run on PCRE2 and, if so, writes it in that syntax. A
 * recursive-descent reader goes from disjunction to alternative to term, each step appending to
 * one shared output and returning the least and most characters its part matches and what it can
 * end with. A construct outside the supported subset yields nullopt, which passes up through every
 * level and leaves the pattern to ICU. At the outermost level the reader also gathers plain text
 * and notes a final $, from which read derives the shortcuts for JSRegex::search.
 */
#include "Morvane/Logic/QuickAdd/PCREForm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"

namespace morvane {
namespace {

using CharSet = PCREPattern::CharSet;

// Reads the pattern once, writing its PCRE2 form and noting what the search can use.
class PCREForm {
public:
    PCREForm(std::string_view pattern, bool ignoreCase) : pattern_(pattern), ignoreCase_(ignoreCase) {}

    std::optional<PCREPattern> read() {
        if (!text::isWellFormedUTF8(pattern_)) return std::nullopt;
        const auto shape = disjunction();
        // Reading stops early at a ")" that closes nothing, so input left over means a malformed
        // pattern.
        if (!shape || at_ != pattern_.size()) return std::nullopt;
        endRun();
        PCREPattern out{std::move(out_), {}, std::nullopt, std::nullopt, lookahead_};
        // A repetition inside a repetition can backtrack without end, and its search must then
        // run out of steps as it always did, not end early on what the text lacks.
        if (!alternatives_ && !nestedRepeat_) {
            // Takes the longest run, the earliest among equals, and ignores single characters:
            // "buy milk\d" requires "buy milk".
            for (std::string& run : runs_)
                if (run.size() >= 2 && run.size() > out.required.size()) out.required = std::move(run);
            // If the pattern can match empty text, it matches at the end of any text, and the last
            // character proves nothing.
            if (endsAtEnd_ && shape->least > 0) out.lastChars = shape->last;
            // For "\d{2}$" this is 2, so a search need only look at the last 8 bytes.
            if (endsAtEnd_ && shape->most != kUnbounded) out.endLength = shape->most;
        }
        return out;
    }

private:
    // Deeper groups stay on ICU, which keeps this reader's recursion short.
    static constexpr int kMaxDepth = 64;
    // Larger counts are left to ICU.
    static constexpr std::size_t kMaxCount = 1000;
    static constexpr std::size_t kUnbounded = SIZE_MAX;

    // The fewest and most characters a part of the pattern matches, and those it can end with.
    struct Shape {
        std::size_t least = 0;
        std::size_t most = 0;
        // May name more characters than can really occur, but must not lack one, since search
        // rejects texts whose last character is not in it.
        CharSet last;
        bool repeats = false;  // holds a quantifier
    };
    // Both helpers stop at kUnbounded instead of wrapping round, so a huge pattern is treated as
    // having no limit, not as short.
    static std::size_t plus(std::size_t a, std::size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }
    static std::size_t times(std::size_t a, std::size_t b) {
        // Zero is tested first, both to avoid dividing by it and because no repetitions of an
        // unbounded part still match nothing.
        if (a == 0 || b == 0) return 0;
        return a > kUnbounded / b ? kUnbounded : a * b;
    }

    std::string_view pattern_;
    bool ignoreCase_;
    // Byte index of the next character to read; methods move it only past what they have consumed.
    std::size_t at_ = 0;
    // Number of groups now open; 0 means the outermost level, the only one that feeds the run and
    // end fields.
    int depth_ = 0;
    std::string out_;
    // Of the outermost level: runs of plain characters every match contains, whether there is
    // more than one alternative, and whether the last term is $.
    std::vector<std::string> runs_{1};
    bool alternatives_ = false;
    bool endsAtEnd_ = false;
    // Set by (?= but not by (?!, and read when the JSRegex constructor chooses its compile
    // options.
    bool lookahead_ = false;
    // Set by forms such as (a+)+, for which read gives no shortcuts.
    bool nestedRepeat_ = false;

    bool more() const { return at_ < pattern_.size(); }
    // Returns NUL past the end, so comparisons with pattern characters simply fail there. A real
    // NUL in the pattern cannot be mistaken for the end, as it is refused wherever a character is
    // read.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : '\0'; }
    // Closes the current run. An empty one is kept for reuse, and the list starts with one
    // element, so runs_.back() is always valid.
    void endRun() {
        if (!runs_.back().empty()) runs_.emplace_back();
    }

    // The ASCII characters that are neither letters, digits, spaces nor controls; PCRE2 takes a
    // backslash before any of them as the character itself.
    static bool isPunctuation(char32_t c) {
        return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
    }

    // Merges its alternatives into one shape that covers each of them: "ab|c" has least 1, most 2
    // and ends with b or c.
    std::optional<Shape> disjunction() {
        auto shape = alternative();
        while (shape && peek() == '|') {
            ++at_;
            out_ += '|';
            // Alternatives inside a group do not count, because text in groups is not gathered
            // into runs.
            if (depth_ == 0) alternatives_ = true;
            const auto next = alternative();
            if (!next) return std::nullopt;
            shape->least = std::min(shape->least, next->least);
            shape->most = std::max(shape->most, next->most);
            shape->last |= next->last;
            shape->repeats = shape->repeats || next->repeats;
        }
        return shape;
    }

    // Adds up the terms until a "|", a ")" or the end, and leaves that character for the caller.
    // For "ab?" the result is least 1, most 2, ending with a or b, because b? can be empty.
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
            shape.repeats = shape.repeats || term->repeats;
        }
        return shape;
    }

    // One character as an atom, with its ASCII case partner under ignore-case.
    Shape single(char32_t c) const {
        // Only ASCII partners matter here: non-ASCII characters share the single flag other, and
        // canon never pairs one with an ASCII letter.
        Shape shape{1, 1, {}};
        shape.last.add(c);
        if (ignoreCase_ && ascii::isAlpha(int(c)))
            shape.last.add(ascii::isUpper(int(c)) ? ascii::toLower(c) : ascii::toUpper(c));
        return shape;
    }

    // Reads one assertion, or one atom with its quantifier. Assertions skip the quantifier step,
    // so in "^*" the star is read as the start of a new term and refused.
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
            // PCRE2's plain $ would also match before a final newline.
            out_ += R"(\z)";
            shape = Shape{};
        } else if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            // Copied as it stands, because without the Unicode property option PCRE2 judges word
            // characters by ASCII, as JavaScript does.
            out_ += pattern_.substr(at_, 2);
            at_ += 2;
            shape = Shape{};
        } else if (c == '(' && peek(1) == '?' && (peek(2) == '=' || peek(2) == '!')) {
            lookahead_ = lookahead_ || peek(2) == '=';
            out_ += pattern_.substr(at_, 3);
            at_ += 3;
            // A lookahead consumes nothing, so its width is 0, but repetitions inside it still
            // count towards nesting.
            if (const auto inner = group()) shape = Shape{0, 0, {}, inner->repeats};
        } else {
            if (c == '(') {
                // Of the groups that begin with "(?", only "(?:" gets through here; look-behinds
                // and named groups are turned down.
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
                const char escaped = peek(1);
                shape = atomEscape();
                // An escaped punctuation mark stands for itself, so "\." adds a dot to the run.
                if (shape && isPunctuation(char32_t(static_cast<unsigned char>(escaped)))) plain = escaped;
            } else if (std::string_view("*+?{}]").find(c) == std::string_view::npos) {
                const char32_t scalar = text::nextScalar(pattern_, at_);
                if (scalar != 0) {
                    literal(scalar);
                    shape = single(scalar);
                    // Only printable ASCII joins a run; a quantifier read below removes the
                    // character again.
                    if (scalar >= 0x20 && scalar < 0x7F) plain = char(scalar);
                }
            }
            if (!shape) return std::nullopt;
            const std::size_t before = at_;
            shape = quantifier(*shape);
            // A quantified character is dropped even after "+", which splits the run: "ab+c"
            // leaves "a" and "c".
            if (at_ != before) plain.reset();
        }
        if (shape && depth_ == 0) {
            // Overwritten by each outermost term, so the last one decides.
            endsAtEnd_ = c == '$';
            if (plain)
                runs_.back() += ignoreCase_ ? ascii::toLower(*plain) : *plain;
            else
                endRun();
        }
        return shape;
    }

    // Expects the opening parenthesis to be read and written already. depth_ is not restored on
    // failure, which is harmless because the whole reading is then given up.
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
        while (ascii::isDigit(peek())) {
            // Held at 1001, one above the largest accepted count, so a long string of digits
            // cannot overflow.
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
        // The atom already holds a quantifier, so this one repeats a repetition.
        nestedRepeat_ = nestedRepeat_ || atom.repeats;
        const std::size_t start = at_;
        std::size_t low = c == '+' ? 1 : 0;
        std::size_t high = c == '?' ? 1 : kUnbounded;
        if (c == '{') {
            ++at_;
            const auto first = number();
            if (!first) return std::nullopt;
            // {n} fixes both bounds, {n,} lifts the upper one, and {n,m} with m below n is
            // refused.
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
        // A lazy mark is taken along. A "+" here is not, so the possessive form of PCRE2 never
        // arises: the next term starts with that "+" and is refused.
        if (peek() == '?') ++at_;
        out_ += pattern_.substr(start, at_ - start);
        // (?:ab){2,3} gets least 4 and most 6. The end characters stay those of the atom, however
        // often it repeats.
        return Shape{times(atom.least, low), high == kUnbounded ? kUnbounded : times(atom.most, high), atom.last, true};
    }

    // A character outside a class.
    void literal(char32_t c) {
        // The variants come as a complete class, such as "[aA]", and go in unchanged.
        if (const auto v = ignoreCase_ ? JSRegex::variants(c) : std::nullopt) {
            out_ += *v;
        } else {
            classMember(c);
        }
    }

    // A character as PCRE2 reads it literally, in a class or out of one.
    void classMember(char32_t c) {
        // Control characters are written in hexadecimal, a tab as \x{9}.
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
                                             : e == 'w' || e == 'W' ? kJSWordMembers
                                                                    : kJSSpaceMembers;
            out_ += negated ? "[^" : "[";
            out_ += members;
            out_ += ']';
            // A negated set is widened to any character, which costs search a chance to reject
            // early but never a match.
            return Shape{1, 1, negated ? CharSet::any() : CharSet::ofEscape(ascii::toLower(e))};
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
        // Empty for a single character, which is how the caller tells the two kinds apart.
        std::string_view set;
        char escape = 0;  // d, w or s for a set
    };
    // Reads one member without writing it, because the caller must first see whether a range
    // follows. \D, \W and \S are refused here.
    std::optional<ClassAtom> classAtom() {
        if (!more()) return std::nullopt;
        if (peek() == '\\') {
            const char e = peek(1);
            if (e == 'd' || e == 'w' || e == 's') {
                at_ += 2;
                return ClassAtom{0, e == 'd' ? "0-9" : e == 'w' ? kJSWordMembers : kJSSpaceMembers, e};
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
        // [] and [^] match nothing and anything in JavaScript. ICU reads "[:" as the start of a
        // property and "--" as a set difference.
        if (peek() == ']' || peek() == ':') return std::nullopt;
        out_ += negated ? "[^" : "[";
        CharSet members;
        while (more()) {
            // This catches "--" where a member would start; the check below catches it after a
            // member.
            if (peek() == '-' && peek(1) == '-') return std::nullopt;
            if (peek() == ']') {
                ++at_;
                out_ += ']';
                return Shape{1, 1, negated ? CharSet::any() : members};
            }
            const auto first = classAtom();
            if (!first) return std::nullopt;
            // A "-" just before the closing bracket is no range: in "[a-]" it is read as a member
            // of its own on the next turn.
            if (peek() == '-' && peek(1) != ']' && at_ + 1 < pattern_.size()) {
                if (peek(1) == '-') return std::nullopt;
                ++at_;
                const auto last = classAtom();
                // Ranges are refused when an end is a set, when they run backwards, and under
                // ignore-case, where variants would be needed for every character in between.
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
                // Already inside brackets, so only the characters between those of the variants
                // are added.
                out_ += v->substr(1, v->size() - 2);
                members |= single(first->c).last;
                members.other = members.other || first->c >= 0x80;
            } else {
                classMember(first->c);
                members.add(first->c);
            }
        }
        // The pattern ended before the closing bracket.
        return std::nullopt;
    }
};

}  // namespace

PCREPattern::CharSet PCREPattern::CharSet::any() {
    CharSet all;
    all.ascii.set();
    all.other = true;
    return all;
}

PCREPattern::CharSet PCREPattern::CharSet::ofEscape(char e) {
    CharSet set;
    if (e == 'd' || e == 'w') set.addRange('0', '9');
    if (e == 'w') {
        set.addRange('A', 'Z');
        set.addRange('a', 'z');
        set.add('_');
    }
    if (e == 's') {
        // Tab to carriage return covers \t, \n, \v, \f and \r. The non-ASCII spaces are only noted
        // by the shared flag, so any non-ASCII character passes as a possible \s.
        set.addRange('\t', '\r');
        set.add(' ');
        set.other = true;
    }
    return set;
}

void PCREPattern::CharSet::add(char32_t c) {
    if (c < 0x80)
        ascii.set(c);
    else
        other = true;
}

void PCREPattern::CharSet::addRange(char32_t first, char32_t last) {
    // Stops at 0x7F, so a range up to U+FFFF takes at most 128 steps, and one that starts beyond
    // ASCII takes none.
    for (char32_t c = first; c <= std::min<char32_t>(last, 0x7F); ++c) ascii.set(c);
    if (last >= 0x80) other = true;
}

PCREPattern::CharSet& PCREPattern::CharSet::operator|=(const CharSet& more) {
    ascii |= more.ascii;
    other = other || more.other;
    return *this;
}

// nullopt does not mean the pattern is invalid, only that it must be tried on ICU.
std::optional<PCREPattern> pcreForm(std::string_view pattern, bool ignoreCase) {
    return PCREForm(pattern, ignoreCase).read();
}

}  // namespace morvane
