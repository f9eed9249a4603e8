/*
 * Runs JavaScript patterns on one of two engines and reports matches in JavaScript's terms. The
 * constructor first asks pcreForm for a PCRE2 version and compiles that; if there is none or it
 * fails, translate rewrites the pattern for ICU. Each later search picks its engine by whether the
 * program holds PCRE2 code. The compiled program is shared and not changed after construction,
 * while the working memory of a search lives in thread-local objects. PCRE2 works in byte offsets
 * and ICU in UTF-16 units, so firstMatch converts the former.
 */
#include "Morvane/Logic/QuickAdd/JSRegex.h"

// Must be defined before pcre2.h is included, as it selects the 8-bit library; offsets then count
// bytes of UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/PCREForm.h"

namespace morvane {
namespace {

// Spelled out with look-arounds over ASCII word characters, because ICU's own \b follows Unicode
// rules, under which "é" belongs to a word.
constexpr std::string_view kBoundary = "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::string_view kNonBoundary = "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";
// ICU counts time in ticks of 10,000 matching steps. A search may take 10 million steps and 1,000
// more for each unit of text: far beyond what a linear search needs, reached within a second by
// a pattern that backtracks without end.
constexpr std::int64_t kBaseTicks = 1000;
// Ten units to a tick of 10,000 steps make the 1,000 steps for each unit.
constexpr std::int64_t kTextUnitsPerTick = 10;
// Heap for ICU's backtracking stack, its own default made explicit: a deeper search throws.
constexpr std::int32_t kStackBytes = 8 << 20;

// A text of 5,000 units gets 1000 + 500 = 1500 ticks. The sum is made in 64 bits and capped, since
// ICU takes the limit as an int32_t.
int32_t timeLimit(std::size_t units) {
    return int32_t(std::min<std::int64_t>(INT32_MAX, kBaseTicks + std::int64_t(units) / kTextUnitsPerTick));
}

std::string limitText(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT) return "regular expression search took too many steps";
    if (status == U_REGEX_STACK_OVERFLOW) return "regular expression search ran out of backtracking memory";
    return std::string("regular expression search failed: ") + u_errorName(status);
}

// Wraps bare class members in brackets. The member constants carry no brackets so that they can
// also be pasted into a class that is already open.
std::string bracketed(std::string_view inner, bool negated) {
    return std::string(negated ? "[^" : "[") + std::string(inner) + "]";
}

// The rewriting of one escape "\e"; `inClass` says whether it stands inside [...].
std::string escapeFor(char32_t e, bool inClass, bool ignoreCase) {
    switch (e) {
        case U'0':
            return R"(\x{00})";
        case U'b':
            // In a class \b is a backspace, elsewhere a word boundary.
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
            return inClass ? std::string(kJSWordMembers) : bracketed(kJSWordMembers, false);
        case U'W':
            // Inside a class this yields a nested set, which ICU joins to the members around it:
            // [\Wa] becomes a class holding a negated class and the letter.
            return bracketed(kJSWordMembers, true);
        case U's':
            return inClass ? std::string(kJSSpaceMembers) : bracketed(kJSSpaceMembers, false);
        case U'S':
            return bracketed(kJSSpaceMembers, true);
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
    // ICU refuses a backslash before a letter it has no meaning for, so the backslash is dropped.
    if (u_hasBinaryProperty(UChar32(e), UCHAR_ALPHABETIC)) {
        // An identity escape of a letter is the letter itself.
        const auto v = ignoreCase ? JSRegex::variants(e) : std::nullopt;
        // Inside a class the brackets of the variants are cut off, leaving "Kk" of "[Kk]".
        if (v) return inClass ? v->substr(1, v->size() - 2) : *v;
        text::appendUTF8(out, e);
        return out;
    }
    // Digits and punctuation keep their backslash, so \1 remains a back-reference and \. a literal
    // dot.
    out = "\\";
    text::appendUTF8(out, e);
    return out;
}

// PCRE2 counts its match limit in its own steps, which are coarser than ICU's; the same
// budget suits both.
constexpr std::uint32_t kBaseSteps = 10'000'000;
// Counted in bytes, not UTF-16 units as for ICU, because the PCRE2 text is UTF-8.
constexpr std::uint64_t kStepsPerByte = 1000;
constexpr std::size_t kJITStackBytes = 8 << 20;

// The match context, JIT stack and match data of one thread, made on its first search.
class PCREThread {
public:
    // The object is thread-local, so its buffers need no lock, and it is freed when the thread
    // ends.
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

    // Sets the step budget for a text of this many bytes: 100 bytes allow 10,100,000 steps. The
    // limit is written only when it differs from the last one; steps_ starts at 0, below any
    // budget, so the first call sets it.
    pcre2_match_context* context(std::size_t bytes) {
        const auto steps = std::uint32_t(std::min<std::uint64_t>(kBaseSteps + kStepsPerByte * bytes, UINT32_MAX));
        if (steps != steps_) pcre2_set_match_limit(context_, steps_ = steps);
        return context_;
    }
    // Returns match data with room for at least this many offset pairs. It only grows, so patterns
    // with fewer groups reuse a larger block. Growing frees the old block, and any offsets still
    // pointing into it die with it.
    pcre2_match_data* data(std::uint32_t pairs) {
        if (pairs > pairs_) {
            pcre2_match_data_free(data_);
            data_ = pcre2_match_data_create(pairs, nullptr);
            // After a failed allocation the count returns to 0, so that the next call tries again
            // instead of trusting a null block.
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
        // Without a stack of its own the context is left as it is, and JIT code runs on PCRE2's
        // small default stack.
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
    // Also keeps the subtraction for last from wrapping round. The run must not be empty, since
    // its first character is read next; search checks that.
    if (run.size() > text.size()) return false;
    const auto folded = [caseless](char c) { return caseless ? ascii::toLower(c) : c; };
    const char first = run[0];
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    // Multiplying by kOnes copies the character into all eight bytes, so one operation compares
    // them all.
    const std::uint64_t firsts = kOnes * static_cast<unsigned char>(first);
    // Setting bit 5 folds a letter to lower case and never makes another byte equal to a letter.
    const std::uint64_t fold = caseless && ascii::isLower(first) ? kOnes * 0x20 : 0;
    const std::size_t last = text.size() - run.size();
    std::size_t i = 0;
    while (i <= last) {
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // Bytes equal to the wanted character become zero. The test below is nonzero exactly
            // when the word has a zero byte: subtracting 1 from 0x00 sets its high bit, while ~x
            // discards bytes whose high bit was already set.
            const std::uint64_t x = (word | fold) ^ firsts;
            if (((x - kOnes) & ~x & (kOnes * 0x80)) == 0) {
                // None of these eight positions can start the run. The step may pass last, which
                // simply ends the loop.
                i += 8;
                continue;
            }
        }
        // Tries the eight starts the word covered, or those up to last. Near the end, where fewer
        // than eight bytes remain, this loop does all the work.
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
        // Collects the bits of all words, so that a single test after the loop tells whether any
        // byte was 0x80 or above.
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    // Text without a high bit is plain ASCII and needs no UTF-8 check.
    return !(high & 0x8080808080808080ull) || text::isWellFormedUTF8(text);
}

// Gives the same wording as limitText for the same two limits, so the message does not depend on
// the engine.
std::string pcreErrorText(int code) {
    if (code == PCRE2_ERROR_MATCHLIMIT) return "regular expression search took too many steps";
    if (code == PCRE2_ERROR_JIT_STACKLIMIT || code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT)
        return "regular expression search ran out of backtracking memory";
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return std::string("regular expression search failed: ") + reinterpret_cast<const char*>(message);
}

}  // namespace

// Walks the pattern once, tracking only whether it is inside [...], since the same character needs
// other treatment there. Case folding is written into the pattern: with ignoreCase, "a$" becomes
// "[aA]\z". Nothing is validated here; a malformed pattern passes through and is left for ICU to
// reject.
std::string JSRegex::translate(std::string_view pattern, bool ignoreCase) {
    std::string out;
    bool inClass = false;
    std::size_t position = 0;
    while (position < pattern.size()) {
        const char32_t c = text::nextScalar(pattern, position);
        if (c == U'\\') {
            // A backslash at the very end has nothing to escape and is copied alone.
            if (position >= pattern.size()) {
                out += '\\';
                break;
            }
            out += escapeFor(text::nextScalar(pattern, position), inClass, ignoreCase);
            continue;
        }
        if (!inClass) {
            // ICU's $ also matches before a line terminator that ends the text, while JavaScript's
            // holds only at the very end.
            if (c == U'$') {
                out += R"(\z)";
                continue;
            }
            // The four characters JavaScript's dot leaves out; ICU's dot leaves out others too,
            // such as U+0085.
            if (c == U'.') {
                out += R"([^\n\r\x{2028}\x{2029}])";
                continue;
            }
            if (c == U'[') {
                out += '[';
                inClass = true;
                // Only a ^ right after the bracket negates; a later one is an ordinary member.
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
        // ICU would read && as an intersection and [ as the start of a nested set, whereas in
        // JavaScript both are plain members.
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

// Upper-cases with the root locale and keeps the result only if it is a single UTF-16 unit. "é"
// gives "É", but "ß" would give "SS" and so stands for itself, as does any scalar beyond the BMP,
// whose result takes two units.
std::uint32_t JSRegex::canon(char32_t c) {
    UChar source[2];
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source, sourceLength, UChar32(c));
    UChar upper[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper, 8, source, sourceLength, "", &status);
    if (U_FAILURE(status) || length != 1 || U16_IS_SURROGATE(upper[0])) return c;
    const char32_t u = upper[0];
    // A non-ASCII character never folds into ASCII: "ſ" (U+017F) upper-cases to "S" but remains
    // itself, so it does not match "s".
    if (c >= 0x80 && u < 0x80) return c;
    return u;
}

JSRegex::CaseTable& JSRegex::CaseTable::shared() {
    static CaseTable instance;
    return instance;
}

// Groups every non-ASCII BMP scalar by its canonical value on the first call, about 63,000 of
// them, and afterwards only looks up. The lock covers both building and reading, and the list is
// returned as a copy so that it can be used after the lock is released.
std::vector<char32_t> JSRegex::CaseTable::members(std::uint32_t canonical) {
    const std::lock_guard guard(lock_);
    if (!table_) {
        std::map<std::uint32_t, std::vector<char32_t>> built;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            // Surrogates are not scalars and have no UTF-8 form.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            built[canon(c)].push_back(c);
        }
        table_ = std::move(built);
    }
    const auto found = table_->find(canonical);
    return found == table_->end() ? std::vector<char32_t>{} : found->second;
}

// ASCII letters are answered directly, without touching the table; that is enough because canon
// keeps ASCII and non-ASCII apart. Others get the whole group that shares their canonical value, c
// included: the micro sign U+00B5 gives a class of U+00B5, U+039C and U+03BC.
std::optional<std::string> JSRegex::variants(char32_t c) {
    if (c < 0x80) {
        if (ascii::isUpper(c)) return std::string{'[', char(c), char(ascii::toLower(c)), ']'};
        if (ascii::isLower(c)) return std::string{'[', char(c), char(ascii::toUpper(c)), ']'};
        return std::nullopt;
    }
    // Without the Unicode flag JavaScript sees such a character as two surrogates, which have no
    // case.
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
    // Non-null exactly when the pattern runs on PCRE2; otherwise icu is set in any program a
    // JSRegex keeps.
    pcre2_code* code = nullptr;
    bool jit = false;
    std::uint32_t pairs = 0;  // whole match and groups
    // Its required, lastChars and endLength let search turn a text down, or skip most of it,
    // before the engine starts.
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
    // Serials 3 and 19 share slot 3 and displace each other, which costs a new matcher but stays
    // correct. As the slot owns its program, the address compared below cannot have been reused by
    // another pattern.
    Slot& slot = slots[program->serial % kSlots];
    if (slot.program != program) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(program->icu->matcher(status));
        // A matcher that could not be given its limit is not stored, so every matcher in a slot
        // has the limit set.
        if (U_SUCCESS(status)) matcher->setStackLimit(kStackBytes, status);
        if (U_FAILURE(status)) throw LimitError(limitText(status));
        slot = {program, std::move(matcher)};
    }
    return *slot.matcher;
}

// Tries PCRE2 first and falls back to ICU when pcreForm declines or the compilation fails. regex_
// is assigned only on success, so a pattern neither engine accepts leaves it null; firstMatch then
// finds nothing and replaceFirst returns its text unchanged.
JSRegex::JSRegex(std::string_view pattern, bool ignoreCase) {
    static std::atomic<std::uint64_t> serials{0};
    auto program = std::make_shared<Program>();
    program->serial = serials++;
    if (auto form = pcreForm(pattern, ignoreCase)) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The UTF check can be skipped because pcreForm turns down patterns that are not
        // well-formed UTF-8.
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
            // PCRE2 counts the capture groups alone; the whole match takes one more pair.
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

// Expects a program with PCRE2 code and well-formed UTF-8 text; firstMatch and replaceFirst check
// both before calling. The cheap tests come first, as they can rule out a match without starting
// the engine.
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
    // The engine gets the whole text along with start, not a shortened view, so that offsets count
    // from the beginning and ^ and \b still see what stands before start.
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // The text is known to be well-formed, which the JIT's entry does not check.
    const int rc = regex_->jit
                       ? pcre2_jit_match(regex_->code, subject, text.size(), start, 0, data, context)
                       : pcre2_match(regex_->code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data, context);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Running out of steps or stack is an error of the search, never "no match".
    if (rc < 0) throw LimitError(pcreErrorText(rc));
    // The offsets are not copied: they point into this thread's match data. That block may hold
    // more pairs than this pattern uses, hence the pattern's own count.
    return Span{pcre2_get_ovector_pointer(data), regex_->pairs};
}

std::optional<JSMatch> JSRegex::firstMatch(std::string_view text) const {
    if (!regex_) return std::nullopt;
    if (regex_->code) {
        // PCRE2 runs with its UTF check off, so malformed bytes must not reach it. The text is
        // decoded first and the search begun again, which relies on decodeUTF8 returning
        // well-formed text.
        if (!wellFormed(text)) return firstMatch(text::decodeUTF8(text));
        const auto span = search(text);
        if (!span) return std::nullopt;
        JSMatch match;
        // Converts the byte offset to UTF-16 units: in "é 5" the digit is at byte 3 but at index
        // 2.
        match.index = text::utf16Length(text.substr(0, span->offsets[0]));
        match.groups.reserve(span->pairs);
        for (std::uint32_t g = 0; g < span->pairs; ++g) {
            const std::size_t from = span->offsets[2 * g], to = span->offsets[2 * g + 1];
            // A group that took no part stays absent, which differs from a group that matched
            // empty text.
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
    // The matcher refers to subject instead of copying it, so subject must stay alive and
    // unchanged until the reset further down.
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
            // ICU gives -1 as the start of a group that took no part.
            if (U_FAILURE(groupStatus) || start < 0) {
                match->groups.emplace_back();
                continue;
            }
            match->groups.emplace_back(text::fromUTF16(
                std::u16string_view(reinterpret_cast<const char16_t*>(subject.getBuffer()) + start, end - start)));
        }
        // ICU already counts in UTF-16 units, so no conversion is needed.
        match->index = std::size_t(matcher.start(status));
    }
    // The matcher outlives this text: leave it on a text that does.
    static const icu::UnicodeString kNoText;
    // Done before the throw below, so that a failed search does not leave the thread's matcher
    // referring to a destroyed string either.
    matcher.reset(kNoText);
    // Running out of time or stack is an error of the search, never "no match".
    if (U_FAILURE(status)) throw LimitError(limitText(status));
    return match;
}

// The PCRE2 path cuts the UTF-8 text by byte offsets: in "at 12 now" a match of \d+ has offsets 3
// and 5, and the replacement goes between "at " and " now". ICU patterns and malformed text take
// the slower way through UTF-16 below.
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
    // JSMatch gives an index but no end, so the length is measured on the matched text, in the
    // same units as the index.
    const std::size_t length = m->groups[0] ? text::utf16Length(*m->groups[0]) : 0;
    const std::u16string_view all(units);
    std::string out = text::fromUTF16(all.substr(0, m->index));
    out += replacement;
    // The cap keeps substr from throwing when index plus length lies beyond the text.
    out += text::fromUTF16(all.substr(std::min(all.size(), m->index + length)));
    return out;
}

}  // namespace morvane
