#include "Morvane/Logic/QuickAdd/QuickAdd.h"

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

std::string joinedFillers(std::string_view head, std::string_view tail) {
    std::string pattern(head);
    for (std::size_t i = 0; i < fillerWords().size(); ++i) pattern += (i ? "|" : "") + fillerWords()[i];
    return pattern + std::string(tail);
}

bool isTitleEdge(char32_t c) {
    return JS::ecmaWhitespace(c) || c == U',' || c == U';' || c == U':' || c == U'-' || c == U'\u2013' ||
           c == U'\u2014';
}

std::string stripTitleEdges(std::string_view t) {
    const std::u16string units = text::toUTF16(t);
    std::size_t start = 0, end = units.size();
    while (start < end && isTitleEdge(units[start])) ++start;
    while (end > start && isTitleEdge(units[end - 1])) --end;
    return text::fromUTF16(std::u16string_view(units).substr(start, end - start));
}

struct TypeWords {
    const char* type;
    std::vector<std::string> words;
};

const std::vector<TypeWords>& typeWords() {
    static const std::vector<TypeWords> table = {
        {"quiz", {"quiz", "quizzes", "pop quiz"}},
        {"test",
         {"test", "tests", "exam", "exams", "midterm", "midterms", "finals", "final exam", "final test", "unit test"}},
        {"essay", {"essay", "essays", "paper", "thesis", "write up", "writeup", "rough draft", "final draft"}},
        {"project", {"project", "presentation", "poster", "portfolio", "slideshow", "slides"}},
        {"homework",
         {"hw", "homework", "worksheet", "packet", "problem set", "pset", "problems", "exercises", "reading", "read",
          "chapter", "ch", "pages", "pg", "pgs"}},
    };
    return table;
}

bool isLowerASCII(char c) {
    return c >= 'a' && c <= 'z';
}
bool isWordASCII(char c) {
    return isLowerASCII(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        // Bytes of multi-byte scalars fall in runs, as their UTF-16 units would.
        const bool kept = isLowerASCII(c) || (c >= '0' && c <= '9');
        if (kept)
            out.push_back(c);
        else if (!inRun)
            out.push_back(' ');
        inRun = !kept;
    }
    return out;
}

std::string unitSlice(std::string_view text, std::size_t from, std::size_t to) {
    const std::u16string units = text::toUTF16(text);
    from = std::min(from, units.size());
    to = std::max(from, std::min(to, units.size()));
    return text::fromUTF16(std::u16string_view(units).substr(from, to - from));
}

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

const JSRegex& nextBeforeClassRE() {
    static const JSRegex re(R"((?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+$)", true);
    return re;
}

const JSRegex& nextClassRE() {
    static const JSRegex re(R"((?:\b(?:due|for|by)\s+)?(?:\bthe\s+)?\bnext\s+(?:class|period|block|meeting)\b)", true);
    return re;
}

const JSRegex& bareType() {
    static const JSRegex re(
        "^(?:assignment|test|exam|quiz|essay|paper|project|presentation|homework|hw|reading|lab|midterm|final)s?$",
        true);
    return re;
}

const JSRegex& cleanLead() {
    static const JSRegex re(joinedFillers("^(?:", R"()\b)"), true);
    return re;
}

const JSRegex& cleanTail() {
    static const JSRegex re(joinedFillers(R"(\b(?:)", ")$"), true);
    return re;
}

JSRegex cachedRegex(std::string_view pattern, bool ignoreCase) {
    // Class names and typed tokens come from user data, so the cache is emptied when it grows
    // large; a copy shares the compiled pattern, so nothing handed out dangles.
    static std::mutex lock;
    static std::unordered_map<std::string, JSRegex> entries;
    constexpr std::size_t kMaxEntries = 4096;
    std::string key(ignoreCase ? "i" : "-");
    key += pattern;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = entries.find(key); found != entries.end()) return found->second;
    }
    JSRegex compiled(pattern, ignoreCase);
    const std::lock_guard<std::mutex> guard(lock);
    if (entries.size() >= kMaxEntries) entries.clear();
    entries.emplace(std::move(key), compiled);
    return compiled;
}

std::string jsTrim(std::string_view text) {
    return ICS::jsTrim(text);
}

std::string collapseSpaces(std::string_view text) {
    const std::u16string units = text::toUTF16(text);
    std::u16string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        std::size_t j = i;
        while (j < units.size() && JS::ecmaWhitespace(units[j])) ++j;
        if (j - i >= 2) {
            out.push_back(u' ');
            i = j;
        } else {
            out.push_back(units[i++]);
        }
    }
    return text::fromUTF16(out);
}

std::string qaEsc(std::string_view text) {
    static constexpr std::string_view kSyntax = ".*+?^${}()|[]\\";
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (kSyntax.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> asciiTokens(std::string_view text, std::size_t minLength) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (!isLowerASCII(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && isLowerASCII(text[j])) ++j;
        if (j - i >= minLength) tokens.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Well-formed UTF-8 on both sides: a byte match starts and ends on scalar boundaries, exactly
// where a code-unit match would.
bool utf16Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string guessType(std::string_view text) {
    const std::string padded = " " + jsTrim(collapseSpaces(normalised(text::toLower(text)))) + " ";
    for (const TypeWords& row : typeWords()) {
        for (const std::string& w : row.words)
            if (utf16Contains(padded, " " + w + " ")) return row.type;
    }
    return "assignment";
}

std::string cleanTitle(std::string_view text) {
    std::string t = jsTrim(collapseSpaces(text));
    for (;;) {
        const std::string prev = t;
        t = cleanTail().replaceFirst(cleanLead().replaceFirst(t, ""), "");
        t = jsTrim(collapseSpaces(stripTitleEdges(t)));
        if (t == prev) break;
    }
    if (!t.empty() && isLowerASCII(t[0])) t[0] = char(t[0] - 'a' + 'A');
    return t;
}

std::string Parser::titleCase(std::string_view text) const {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A byte of a multi-byte scalar is never a word character, as its UTF-16 unit is not.
        if (isLowerASCII(out[i]) && (i == 0 || !isWordASCII(out[i - 1]))) out[i] = char(out[i] - 'a' + 'A');
    }
    return out;
}

std::string Parser::qaCut(std::string_view text, const JSMatch& m) const {
    const std::u16string units = text::toUTF16(text);
    const std::size_t length = m.groups.empty() || !m.groups[0] ? 0 : text::utf16Length(*m.groups[0]);
    const std::size_t from = std::min(m.index, units.size());
    const std::size_t to = std::min(units.size(), m.index + length);
    std::u16string cut = units.substr(0, from);
    cut += u' ';
    cut += std::u16string_view(units).substr(std::max(from, to));
    return jsTrim(collapseSpaces(text::fromUTF16(cut)));
}

Parser::Parser(double now, std::vector<JSONValue> classes, std::vector<JSONValue> assignments,
               std::optional<JSONValue> weekStart, const icu::TimeZone& timeZone, PeriodsFor periodsFor)
    : now(now),
      classes(std::move(classes)),
      assignments(std::move(assignments)),
      weekStart(std::move(weekStart)),
      tz(timeZone.clone()),
      periodsFor(std::move(periodsFor)),
      clock(timeZone),
      classIndex_(indexClasses(this->classes)) {}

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
    if (const auto cm = matchClass(raw)) {
        r.classId = member(cm->cls, "id");
        r.className = member(cm->cls, "name");
        r.classSource = "name";
        const std::u16string units = text::toUTF16(raw);
        const std::size_t index = std::min(cm->m.index, units.size());
        const std::size_t length = cm->m.groups[0] ? text::utf16Length(*cm->m.groups[0]) : 0;
        const std::u16string_view before = std::u16string_view(units).substr(0, index);
        const std::u16string_view after = std::u16string_view(units).substr(std::min(units.size(), index + length));
        text = qaCut(raw, cm->m);
        const std::string beforeText = text::fromUTF16(before);
        if (const auto nb = nextBeforeClassRE().firstMatch(beforeText)) {
            std::u16string joined(before.substr(0, std::min(nb->index, before.size())));
            joined += u' ';
            joined += after;
            const std::string candidate = jsTrim(collapseSpaces(text::fromUTF16(joined)));
            meeting = nextClassMeeting(r.classId);
            if (meeting) text = candidate;
        } else if (const auto nc = nextClassRE().firstMatch(text)) {
            const std::string candidate = qaCut(text, *nc);
            meeting = nextClassMeeting(r.classId);
            if (meeting) text = candidate;
        }
        if (meeting) r.nextClass = true;
    }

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
        wall = t ? JSClock::Wall{dt->day, t->h, t->min} : JSClock::Wall{dt->day, 23, 59};
        r.hasDate = true;
        r.nextClass = false;
    } else if (meeting) {
        wall = t ? clock.setHours(*meeting, t->h, t->min) : *meeting;
        r.hasDate = true;
    } else {
        const double today = nowLocal().day;
        wall = t ? JSClock::Wall{today, t->h, t->min} : JSClock::Wall{today, 23, 59};
    }
    r.dueDate = clock.localStamp(wall);

    r.type = guessType(text);
    std::string title = cleanTitle(text);

    const auto adopt = [&r](const JSONValue& record, const char* source) {
        r.classId = member(record, "id");
        r.className = member(record, "name");
        r.classSource = source;
    };
    if (!JS::truthy(r.classId)) {
        if (const auto h = guessClassFromHistory(title)) adopt(*h, "history");
    }
    if (!JS::truthy(r.classId)) {
        if (const auto recent = recentClass()) adopt(*recent, "fallback");
    }

    if (bareType().firstMatch(title) && JS::truthy(r.className)) {
        const std::string word = text::toLower(title) == "hw" ? std::string("homework") : title;
        title = JS::toString(r.className) + " " + titleCase(word);
    } else if (title.empty() && r.classSource == "name") {
        title = JS::toString(r.className) + " " + titleCase(r.type);
    }

    if (title.empty()) {
        r.error = "Add a title too";
    } else {
        r.ok = true;
        r.title = std::move(title);
    }
    return r;
}

Result parse(std::string_view text, double now, std::vector<JSONValue> classes, std::vector<JSONValue> assignments,
             std::optional<JSONValue> weekStart, const icu::TimeZone& timeZone, PeriodsFor periodsFor) {
    const Parser parser(now, std::move(classes), std::move(assignments), std::move(weekStart), timeZone,
                        std::move(periodsFor));
    return parser.parse(text);
}

}  // namespace morvane::QuickAdd
