/*
 * Turns one typed line into a Result by finding one phrase after another and cutting each from a
 * working text, so that what is left over becomes the title. The class goes first, then priority,
 * duration, time and date; type and title are read from the remainder, and a class not named in
 * the line is guessed from the title or the recent one. Matches count in UTF-16 units while
 * strings are UTF-8, so each cut converts match positions to byte offsets. The word tables and
 * patterns are function-local statics, built on first use and shared from then on.
 */
#include "Morvane/Logic/QuickAdd/QuickAdd.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

// Gives for example "^(?:due|on|...|my)\b". The words go in unescaped, so a filler word must hold
// no pattern syntax.
std::string joinedFillers(std::string_view head, std::string_view tail) {
    std::string pattern(head);
    for (std::size_t i = 0; i < fillerWords().size(); ++i) pattern += (i ? "|" : "") + fillerWords()[i];
    return pattern + std::string(tail);
}

bool isTitleEdge(char32_t c) {
    return JS::ecmaWhitespace(c) || c == U',' || c == U';' || c == U':' || c == U'-' || c == U'\u2013' ||
           c == U'\u2014';
}

// The text without the characters that `edge` accepts at either end. Every such character is in
// the Basic Multilingual Plane, so scalars stand for code units.
template <class Edge>
std::string_view trimmedBy(std::string_view t, Edge edge) {
    // The result is a view into t and must not outlive it; text made only of edge characters gives
    // an empty view, since both ends meet.
    std::size_t start = 0, end = t.size();
    while (start < end) {
        std::size_t next = start;
        if (!edge(text::nextScalar(t, next))) break;
        start = next;
    }
    while (end > start) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a three-byte en
        // dash is tested as one character and never cut in the middle.
        std::size_t scalar = end - 1;
        while (scalar > start && (static_cast<unsigned char>(t[scalar]) & 0xC0) == 0x80) --scalar;
        std::size_t next = scalar;
        if (!edge(text::nextScalar(t, next))) break;
        end = scalar;
    }
    return t.substr(start, end - start);
}

std::string stripTitleEdges(std::string_view t) {
    return std::string(trimmedBy(t, isTitleEdge));
}

// The byte where UTF-16 unit `unit` of the text starts, the text's length past its end; absent
// inside a surrogate pair.
std::optional<std::size_t> unitOffset(std::string_view text, std::size_t unit) {
    // Walks scalar by scalar. In "é😀a" unit 1 is byte 2, unit 3 is byte 6, and unit 2 falls
    // between the two halves of the emoji and gives nothing.
    std::size_t units = 0, i = 0;
    while (i < text.size() && units < unit) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte alone tells the length, which holds for well-formed UTF-8 only. Four-byte
        // scalars are the ones that take two UTF-16 units.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    // Overshooting takes a step of two units, so it means the position splits a surrogate pair.
    if (units > unit) return std::nullopt;
    return i;
}

// The code units [from, to) of a text, clamped, from its UTF-16 form: a cut inside a surrogate
// pair leaves half of it, which becomes U+FFFD.
std::string unitSliceOfUnits(std::string_view text, std::size_t from, std::size_t to) {
    const std::u16string units = text::toUTF16(text);
    from = std::min(from, units.size());
    // Raising `to` to at least `from` makes a reversed range empty and keeps the subtraction below
    // from wrapping; npos is cut down to the text's end.
    to = std::max(from, std::min(to, units.size()));
    return text::fromUTF16(std::u16string_view(units).substr(from, to - from));
}

// Each word between spaces, as it is looked for in the padded text.
struct TypeWords {
    const char* type;
    std::vector<std::string> words;
};

// Row order is precedence: guessType takes the lowest row with a hit, so moving a row changes
// which type wins when a text holds words of several.
const std::vector<TypeWords>& typeWords() {
    static const std::vector<TypeWords> table = [] {
        std::vector<TypeWords> rows = {
            {"quiz", {"quiz", "quizzes", "pop quiz"}},
            {"test",
             {"test", "tests", "exam", "exams", "midterm", "midterms", "finals", "final exam", "final test",
              "unit test"}},
            {"essay", {"essay", "essays", "paper", "thesis", "write up", "writeup", "rough draft", "final draft"}},
            {"project", {"project", "presentation", "poster", "portfolio", "slideshow", "slides"}},
            {"homework",
             {"hw", "homework", "worksheet", "packet", "problem set", "pset", "problems", "exercises", "reading",
              "read", "chapter", "ch", "pages", "pg", "pgs"}},
        };
        // The spaces make a search match whole words only: " ch " is not found in " chapter ".
        for (TypeWords& row : rows)
            for (std::string& w : row.words) w = " " + w + " ";
        return rows;
    }();
    return table;
}

bool isWordASCII(char c) {
    return ascii::isAlphanumeric(c) || c == '_';
}

}  // namespace

// Expects lower-cased text, because a capital counts as a separator like punctuation does. "ch.
// 3-5" becomes "ch 3 5"; a separator run at either end still leaves one space there.
std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        // Bytes of multi-byte scalars fall in runs, as their UTF-16 units would.
        const bool kept = ascii::isLower(c) || ascii::isDigit(c);
        if (kept)
            out.push_back(c);
        else if (!inRun)
            out.push_back(' ');
        inRun = !kept;
    }
    return out;
}

// The match length is that of group 0, in the same UTF-16 units as m.index; a match without group
// 0 counts as empty and merely splits the text.
std::pair<std::string, std::string> aroundMatch(std::string_view text, const JSMatch& m) {
    const std::size_t length = m.groups.empty() || !m.groups[0] ? 0 : text::utf16Length(*m.groups[0]);
    const auto start = unitOffset(text, m.index);
    const auto end = unitOffset(text, m.index + length);
    if (start && end) return {std::string(text.substr(0, *start)), std::string(text.substr(*end))};
    // Reached when either end of the match splits a surrogate pair, where no byte offset exists.
    return {unitSliceOfUnits(text, 0, m.index), unitSliceOfUnits(text, m.index + length, std::string::npos)};
}

std::string unitSlice(std::string_view text, std::size_t from, std::size_t to) {
    const auto start = unitOffset(text, from);
    // A `to` below `from` counts as `from`, which gives an empty slice.
    const auto end = unitOffset(text, std::max(from, to));
    if (!start || !end) return unitSliceOfUnits(text, from, to);
    return std::string(text.substr(*start, *end - *start));
}

// A group that took no part in the match reads the same as one that matched empty text; callers
// that must tell them apart have to look at m.groups.
std::string groupText(const JSMatch& m, std::size_t g) {
    return g < m.groups.size() && m.groups[g] ? *m.groups[g] : std::string();
}

double groupNumber(const JSMatch& m, std::size_t g) {
    return JS::stringToNumber(groupText(m, g));
}

const std::vector<std::string>& fillerWords() {
    static const std::vector<std::string> words = {"due",  "on", "by", "for",  "at",     "in", "next",
                                                   "this", "of", "to", "from", "before", "my"};
    return words;
}

// Run on the text before the class name, hence the anchor at the end: in "essay due next " it
// matches from index 6, taking "due" along with "next".
const JSRegex& nextBeforeClassRE() {
    static const JSRegex re(R"((?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+$)", true);
    return re;
}

// The closing \b keeps "next classroom" from matching as "next class".
const JSRegex& nextClassRE() {
    static const JSRegex re(R"((?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+(?:class|period|block|meeting)\b)", true);
    return re;
}

// Anchored at both ends, so it accepts a title that is nothing but a type word: "Labs" matches,
// "Lab report" does not.
const JSRegex& bareType() {
    static const JSRegex re(
        "^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$",
        true);
    return re;
}

// The \b keeps a word that merely begins with a filler whole: "input" does not lose its "in". One
// match drops one word, and cleanTitle repeats it.
const JSRegex& cleanLead() {
    static const JSRegex re(joinedFillers("^(?:", R"()\b)"), true);
    return re;
}

// Here the \b stands before the word, so "begin" keeps its "in".
const JSRegex& cleanTail() {
    static const JSRegex re(joinedFillers(R"(\b(?:)", ")$"), true);
    return re;
}

std::string jsTrim(std::string_view text) {
    return std::string(trimmedBy(text, [](char32_t c) { return JS::ecmaWhitespace(c); }));
}

// Copies only at runs of two or more. For "a  b\tc" the run ends at byte 3, so out holds "a " and
// copied is 3; the lone tab is passed over and "b\tc" is appended at the end.
std::string collapseSpaces(std::string_view text) {
    // White space is in the Basic Multilingual Plane: one scalar is one code unit. Returns the
    // bytes of the white space scalar at i, 0 for another.
    const auto spaceAt = [text](std::size_t i) -> std::size_t {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) return JS::ecmaWhitespace(byte) ? 1 : 0;
        std::size_t next = i;
        return JS::ecmaWhitespace(text::nextScalar(text, next)) ? next - i : 0;
    };
    std::string out;
    std::size_t copied = 0;  // text before this is in out
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Quick path: no ASCII character above the space is white space.
        if (byte > ' ' && byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = spaceAt(i);
        if (length == 0) {
            // Skips the whole scalar, so that i stays on a lead byte and spaceAt never decodes
            // from the middle of one.
            i += byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            continue;
        }
        std::size_t end = i + length, count = 1;
        for (; end < text.size() && (length = spaceAt(end)) != 0; end += length) ++count;
        // A single white space character stays as it is, tab or not, and is copied later with the
        // text around it.
        if (count >= 2) {
            out.append(text.substr(copied, i - copied));
            out.push_back(' ');
            copied = end;
        }
        i = end;
    }
    // A replaced run ends at byte 2 or later, so zero means there was none.
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

std::string qaEsc(std::string_view text) {
    static constexpr std::string_view kSyntax = ".*+?^${}()|[]\\";
    std::string out;
    out.reserve(text.size() + 8);
    // The syntax characters are all ASCII, so no byte of a multi-byte scalar gets a backslash.
    for (const char c : text) {
        if (kSyntax.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> asciiTokens(std::string_view text, std::size_t minLength) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (!ascii::isLower(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && ascii::isLower(text[j])) ++j;
        // A run holds at least one letter, so even a minLength of 0 yields no empty tokens.
        if (j - i >= minLength) tokens.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

bool isDigits(std::string_view text) {
    // Without this check the loop would accept empty text as digits.
    if (text.empty()) return false;
    for (const char c : text)
        if (!ascii::isDigit(c)) return false;
    return true;
}

// Well-formed UTF-8 on both sides: a byte match starts and ends on scalar boundaries, exactly
// where a code-unit match would.
bool utf16Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The normalised text is words of [a-z0-9] between single spaces, so a one-word entry is found
// among its words and only the two-word entries are searched for; the first row with a hit wins.
std::string guessType(std::string_view text) {
    struct Index {
        std::unordered_map<std::string_view, std::size_t> single;  // word -> row
        std::vector<std::pair<std::size_t, std::string_view>> pairs;
    };
    // The string_view keys point into the strings of typeWords(), a static table that is never
    // changed after it is built.
    static const Index index = [] {
        Index built;
        for (std::size_t row = 0; row < typeWords().size(); ++row) {
            for (const std::string& w : typeWords()[row].words) {
                // Takes the padding off again, as single words are looked up whole. If a word
                // stood in two rows, try_emplace would keep the earlier, stronger one; two-word
                // entries keep their padding for the search.
                const std::string_view inner = std::string_view(w).substr(1, w.size() - 2);
                if (inner.find(' ') == std::string_view::npos)
                    built.single.try_emplace(inner, row);
                else
                    built.pairs.emplace_back(row, w);
            }
        }
        return built;
    }();
    // "Read ch. 3" becomes " read ch 3 ". The outer spaces let the first and last words match like
    // those in between.
    const std::string padded = " " + jsTrim(collapseSpaces(normalised(text::toLower(text)))) + " ";
    std::size_t best = typeWords().size();
    // Starts after the leading space. The trailing one ends the last word, so find always succeeds
    // here; empty text gives one empty word, which is in no row.
    for (std::size_t i = 1; i < padded.size();) {
        const std::size_t end = padded.find(' ', i);
        if (const auto found = index.single.find(std::string_view(padded).substr(i, end - i));
            found != index.single.end())
            best = std::min(best, found->second);
        i = end + 1;
    }
    // Searches only for pairs that could still improve the result. "rough draft of slides" has row
    // 3 from "slides", then "rough draft" lowers it to row 2, an essay.
    for (const auto& [row, w] : index.pairs)
        if (row < best && utf16Contains(padded, w)) best = row;
    return best < typeWords().size() ? typeWords()[best].type : "assignment";
}

std::string cleanTitle(std::string_view text) {
    std::string t = jsTrim(collapseSpaces(text));
    // Repeats because stripping one layer can expose the next: "due on: my essay -" goes to "on:
    // my essay", "my essay", then "essay", and a fourth pass changes nothing. Each pass that
    // changes the text shortens it, so the loop ends.
    for (;;) {
        const std::string prev = t;
        t = cleanTail().replaceFirst(cleanLead().replaceFirst(t, ""), "");
        t = jsTrim(collapseSpaces(stripTitleEdges(t)));
        if (t == prev) break;
    }
    // Text made only of fillers and separators is empty by now, and parse relies on that to notice
    // a missing title.
    if (!t.empty()) t[0] = ascii::toUpper(t[0]);
    return t;
}

std::string Parser::titleCase(std::string_view text) const {
    std::string out(text);
    // The byte before is read after its own change, which does no harm: an upper-cased letter is
    // still a word character.
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A byte of a multi-byte scalar is never a word character, as its UTF-16 unit is not.
        if (i == 0 || !isWordASCII(out[i - 1])) out[i] = ascii::toUpper(out[i]);
    }
    return out;
}

std::string Parser::qaCut(std::string_view text, const JSMatch& m) const {
    const auto [before, after] = aroundMatch(text, m);
    // The added space keeps the words on either side of the cut from fusing; collapseSpaces then
    // merges it with any spaces already there.
    return jsTrim(collapseSpaces(before + " " + after));
}

// The parameter `classes` hides the member and has been moved from when the index is built, hence
// this->classes. Members are initialised in declaration order, so classes must stay declared
// before classIndex_.
Parser::Parser(double now, std::vector<JSONValue> classes, std::vector<JSONValue> assignments,
               std::optional<JSONValue> weekStart, const icu::TimeZone& timeZone, PeriodsFor periodsFor)
    : now(now),
      classes(std::move(classes)),
      assignments(std::move(assignments)),
      weekStart(std::move(weekStart)),
      tz(timeZone.clone()),
      periodsFor(std::move(periodsFor)),
      clock(timeZone),
      classIndex_(indexClasses(this->classes)),
      history_(newHistoryState()) {}

JSClock::LocalTime Parser::nowLocal() const {
    if (!std::isfinite(now)) return {kNaN, kNaN, kNaN, kNaN};
    return clock.localTime(now);
}

Result Parser::parse(std::string_view input) const {
    Result r;
    const std::string raw = jsTrim(input);
    if (raw.empty()) {
        r.error = "Type something to add";
        return r;
    }

    // Class named in the text, and perhaps due at its next meeting.
    std::string text = raw;
    std::optional<JSClock::Wall> meeting;
    // The class is searched for in the untouched line, before any phrase is cut, and `before` and
    // `after` are the two sides of its name.
    if (const auto cm = matchClass(raw)) {
        r.classId = member(cm->cls, "id");
        r.className = member(cm->cls, "name");
        r.classSource = "name";
        const auto [before, after] = aroundMatch(raw, cm->m);
        text = jsTrim(collapseSpaces(before + " " + after));
        if (const auto nb = nextBeforeClassRE().firstMatch(before)) {
            // nb->index counts UTF-16 units of `before`, so the cut goes through unitSlice. "essay
            // due next " is cut to "essay ".
            const std::string candidate = jsTrim(collapseSpaces(unitSlice(before, 0, nb->index) + " " + after));
            meeting = nextClassMeeting(r.classId);
            // The phrase is dropped only when a meeting was found; otherwise its words stay in the
            // text for the later steps.
            if (meeting) text = candidate;
        } else if (const auto nc = nextClassRE().firstMatch(text)) {
            // Handles the phrase away from the class name: "apush essay due next class" is "essay
            // due next class" by now and leaves "essay".
            const std::string candidate = qaCut(text, *nc);
            meeting = nextClassMeeting(r.classId);
            if (meeting) text = candidate;
        }
        if (meeting) r.nextClass = true;
    }

    // Each recogniser sees the text left by the ones before it, and a match must be cut from the
    // very text it was found in, since its index counts from there. Reordering these steps changes
    // which phrase claims an ambiguous word.
    if (const auto p = parsePriority(text)) {
        r.priority = p->level;
        text = qaCut(text, p->match);
    }
    if (const auto d = parseDuration(text)) {
        r.estMinutes = d->mins;
        text = qaCut(text, d->match);
    }
    const auto t = parseTime(text);
    if (t) text = qaCut(text, t->match);
    const auto dt = parseDate(text);
    if (dt) text = qaCut(text, dt->match);

    JSClock::Wall wall{};
    if (dt) {
        // A date without a time means the last minute of that day.
        wall = t ? JSClock::Wall{dt->day, t->h, t->min} : JSClock::Wall{dt->day, 23, 59};
        r.hasDate = true;
        // A written date overrides the next meeting, though the "next class" words are already
        // gone from the text. The flag becomes false even when no class was named, so absent means
        // that neither a date nor a meeting was found.
        r.nextClass = false;
    } else if (meeting) {
        // The meeting supplies the day, and its start time too unless a time was typed.
        wall = t ? clock.setHours(*meeting, t->h, t->min) : *meeting;
        r.hasDate = true;
    } else {
        // With neither date nor meeting the stamp falls on today, and hasDate stays false to mark
        // that day as a default.
        const double today = nowLocal().day;
        wall = t ? JSClock::Wall{today, t->h, t->min} : JSClock::Wall{today, 23, 59};
    }
    r.dueDate = clock.localStamp(wall);

    r.type = guessType(text);
    std::string title = cleanTitle(text);

    // Sets the three class fields together, so that id, name and source describe one record.
    const auto adopt = [&r](const JSONValue& record, const char* source) {
        r.classId = member(record, "id");
        r.className = member(record, "name");
        r.classSource = source;
    };
    // Tests the id rather than classSource: a class found by name whose record has no usable id is
    // also replaced by a guess.
    if (!JS::truthy(r.classId)) {
        if (const auto h = guessClassFromHistory(title)) adopt(*h, "history");
    }
    // Asked again because the history guess may have filled the id, or found a record without one.
    if (!JS::truthy(r.classId)) {
        if (const auto recent = recentClass()) adopt(*recent, "fallback");
    }

    // A bare type word says too little as a title, so the class name goes in front: "hw" for a
    // class named Biology becomes "Biology Homework".
    if (bareType().firstMatch(title) && JS::truthy(r.className)) {
        const std::string word = text::toLower(title) == "hw" ? std::string("homework") : title;
        title = JS::toString(r.className) + " " + titleCase(word);
    } else if (title.empty() && r.classSource == "name") {
        // Only the class was typed, perhaps with a date or time, so the type stands in: "Biology
        // Assignment". A guessed class does not get this, and such a line ends in the error below.
        title = JS::toString(r.className) + " " + titleCase(r.type);
    }

    if (title.empty()) {
        // The fields found so far stay filled in beside the error; only ok and title keep their
        // defaults.
        r.error = "Add a title too";
    } else {
        r.ok = true;
        r.title = std::move(title);
    }
    return r;
}

Result parse(std::string_view text, double now, std::vector<JSONValue> classes, std::vector<JSONValue> assignments,
             std::optional<JSONValue> weekStart, const icu::TimeZone& timeZone, PeriodsFor periodsFor) {
    // Builds the class index anew on each call; for several lines over the same data, one Parser
    // can be kept and its parse called repeatedly.
    const Parser parser(now, std::move(classes), std::move(assignments), std::move(weekStart), timeZone,
                        std::move(periodsFor));
    return parser.parse(text);
}

}  // namespace morvane::QuickAdd
