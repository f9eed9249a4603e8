// Which class a typed line belongs to: named in the text, guessed from earlier titles, or the most
// recent one; and when that class next meets.
#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

bool isStop(std::string_view word) {
    const auto& words = stop();
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = std::min(text.find(' ', i), text.size());
        if (next > i) words.emplace_back(text.substr(i, next - i));
        i = next + 1;
    }
    return words;
}

std::optional<JSMatch> findWord(std::string_view literal, std::string_view text) {
    return cachedRegex(R"(\b)" + qaEsc(literal) + R"(\b)", true).firstMatch(text);
}

std::size_t matchedLength(const JSMatch& m) {
    return m.groups.empty() || !m.groups[0] ? 0 : text::utf16Length(*m.groups[0]);
}

}  // namespace

const std::vector<std::string>& stop() {
    static const std::vector<std::string> words = {
        "the",     "and",   "for",   "with",   "his",   "her",    "its",      "our",        "out",
        "are",     "was",   "all",   "any",    "one",   "two",    "new",      "due",        "from",
        "that",    "this",  "have",  "into",   "about", "over",   "read",     "week",       "next",
        "page",    "pages", "part",  "test",   "quiz",  "exam",   "essay",    "paper",      "notes",
        "study",   "final", "draft", "review", "class", "period", "homework", "assignment", "project",
        "chapter", "work",  "make",  "finish", "start", "write",  "doing"};
    return words;
}

std::vector<std::string> classAliases(std::string_view name) {
    const std::vector<std::string> words = splitAtSpaces(jsTrim(normalised(text::toLower(name))));
    if (words.size() < 2) return {};
    std::vector<std::string> candidates;
    const auto add = [&candidates](std::string candidate) {
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(std::move(candidate));
    };
    // Normalised words are ASCII letters and digits, so a character is a byte here.
    std::string initials, shortForm, longWords;
    std::size_t longCount = 0;
    for (const std::string& w : words) {
        initials += w[0];
        shortForm += w.size() <= 2 ? w : w.substr(0, 1);
        if (w.size() >= 3) {
            longWords += (longCount++ ? " " : "") + w;
        }
    }
    add(initials);
    add(shortForm);
    if (longCount >= 1 && longCount < words.size()) add(longWords);
    for (const std::string& w : words)
        if (w.size() >= 4 && !isStop(w)) add(w);
    std::erase_if(candidates, [](const std::string& c) { return c.size() < 3; });
    return candidates;
}

std::optional<Parser::ClassMatch> Parser::matchClass(std::string_view text) const {
    struct Candidate {
        int tier;
        JSMatch m;
    };
    const std::vector<std::string> tokens = asciiTokens(text::toLower(text), 3);
    std::optional<ClassMatch> best;
    for (const JSONValue& record : classes) {
        if (!record.isObject()) continue;
        const auto nameValue = member(record, "name");
        const std::string name = jsTrim(JS::truthy(nameValue) ? JS::toString(nameValue) : std::string());
        if (name.empty()) continue;

        std::vector<Candidate> found;
        if (auto m = findWord(name, text)) found.push_back({3, std::move(*m)});
        for (const std::string& alias : classAliases(name))
            if (auto m = findWord(alias, text)) found.push_back({2, std::move(*m)});
        // A typed word that begins a longer word of the name: "chem" or "chems" for Chemistry.
        std::vector<std::string> nameWords = splitAtSpaces(normalised(text::toLower(name)));
        std::erase_if(nameWords, [](const std::string& w) { return w.size() < 4; });
        for (const std::string& token : tokens) {
            if (isStop(token)) continue;
            const std::string stem = token.ends_with('s') ? token.substr(0, token.size() - 1) : token;
            if (stem.size() < 3) continue;
            const bool begins = std::any_of(nameWords.begin(), nameWords.end(),
                                            [&stem](const std::string& w) { return w != stem && w.starts_with(stem); });
            if (!begins) continue;
            if (auto m = findWord(token, text)) found.push_back({1, std::move(*m)});
        }
        if (found.empty()) continue;

        const auto sorted = jsStableSorted(found, [](const Candidate& a, const Candidate& b) {
            if (a.tier != b.tier) return double(b.tier - a.tier);
            return double(matchedLength(b.m)) - double(matchedLength(a.m));
        });
        const Candidate& top = sorted.front();
        if (!best || top.tier > best->tier ||
            (top.tier == best->tier && matchedLength(top.m) > matchedLength(best->m))) {
            best = ClassMatch{record, top.tier, top.m};
        }
    }
    return best;
}

std::optional<JSONValue> Parser::cls(const std::optional<JSONValue>& id) const {
    for (const JSONValue& record : classes) {
        const auto recordId = member(record, "id");
        if (!id ? !recordId : (recordId && JS::strictEquals(*recordId, *id))) return record;
    }
    return std::nullopt;
}

std::optional<JSONValue> Parser::guessClassFromHistory(std::string_view text) const {
    std::vector<std::string> words = asciiTokens(text::toLower(text), 4);
    std::erase_if(words, [](const std::string& w) { return isStop(w); });
    if (words.empty()) return std::nullopt;

    JSONObject score;
    for (const JSONValue& a : assignments) {
        if (!a.isObject()) continue;
        const auto classId = member(a, "classId");
        const auto title = member(a, "title");
        if (!JS::truthy(classId) || !JS::truthy(title)) continue;
        const std::string hay = text::toLower(JS::toString(title));
        double hits = 0;
        for (const std::string& w : words)
            if (utf16Contains(hay, w)) ++hits;
        if (hits == 0) continue;
        const std::string key = JS::toString(classId);
        const auto previous = score[key];
        const auto prior = previous ? previous->numberValue() : std::nullopt;
        score.set(key, JSONValue(hits + prior.value_or(0)));
    }

    struct Pair {
        std::string key;
        double score;
    };
    std::vector<Pair> pairs;
    for (const std::string& key : score.keys()) {
        const bool known = std::any_of(classes.begin(), classes.end(), [&key](const JSONValue& c) {
            const auto id = member(c, "id");
            return id && id->stringValue() && text::equal(*id->stringValue(), key);
        });
        if (!known) continue;
        pairs.push_back({key, score[key]->numberValue().value_or(0)});
    }
    const auto sorted = jsStableSorted(pairs, [](const Pair& a, const Pair& b) { return b.score - a.score; });
    // A guess needs two hits and a clear lead over the runner-up.
    if (sorted.empty() || sorted[0].score < 2) return std::nullopt;
    if (sorted.size() >= 2 && sorted[0].score < 2 * sorted[1].score) return std::nullopt;
    return cls(JSONValue(sorted[0].key));
}

std::optional<JSONValue> Parser::recentClass() const {
    for (auto a = assignments.rbegin(); a != assignments.rend(); ++a) {
        const auto found = cls(member(*a, "classId"));
        if (found && JS::truthy(*found)) return found;
    }
    if (!classes.empty() && JS::truthy(classes.front())) return classes.front();
    return std::nullopt;
}

std::optional<JSClock::Wall> Parser::nextClassMeeting(const std::optional<JSONValue>& classId) const {
    if (!JS::truthy(classId) || !periodsFor) return std::nullopt;
    const JSClock::LocalTime local = nowLocal();
    const double nowMinute = local.h * 60 + local.min;
    const double day0 = local.day;
    constexpr int kDaysAhead = 20;
    for (int i = 0; i <= kDaysAhead; ++i) {
        const double day = day0 + i;
        const double dayStart = clock.utcFromLocal(day * gregorian::kMsPerDayDouble);
        std::vector<Period> meetings = periodsFor(dayStart);
        std::erase_if(meetings, [&](const Period& p) {
            return !p.classId || !JS::strictEquals(*p.classId, *classId) || (i == 0 && !(p.start > nowMinute));
        });
        if (meetings.empty()) continue;
        const auto sorted =
            jsStableSorted(meetings, [](const Period& a, const Period& b) { return a.start - b.start; });
        const double start = sorted.front().start;
        return clock.setHours(JSClock::Wall{day, 0, 0}, std::floor(start / 60), std::fmod(start, 60));
    }
    return std::nullopt;
}

}  // namespace morvane::QuickAdd
