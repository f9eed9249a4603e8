// Which class a typed line belongs to: named in the text, guessed from earlier titles, or the most
// recent one; and when that class next meets.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"
#include "Morvane/Logic/QuickAdd/WordFinder.h"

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

// Whether a typed stem begins a longer word of a class name: "chem" or "chems" for Chemistry.
bool beginsNameWord(const std::vector<std::string>& nameWords, std::string_view stem) {
    return std::any_of(nameWords.begin(), nameWords.end(),
                       [stem](const std::string& w) { return w != stem && w.starts_with(stem); });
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

struct Parser::ClassIndex {
    struct Named {
        std::size_t record;                  // position in classes
        std::size_t name;                    // the trimmed name's word in the finder
        std::vector<std::size_t> aliases;    // its aliases' words, in order
        std::vector<std::string> nameWords;  // its normalised words of four letters or more
    };
    std::vector<Named> named;
    WordFinder words;
    std::unordered_set<std::string, text::Hash, text::Equal> textIds;
};

std::shared_ptr<const Parser::ClassIndex> Parser::indexClasses(const std::vector<JSONValue>& classes) {
    std::vector<ClassIndex::Named> named;
    std::vector<std::string> words;
    std::unordered_set<std::string, text::Hash, text::Equal> textIds;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const JSONValue& record = classes[i];
        if (const auto id = member(record, "id"); id && id->stringValue()) textIds.emplace(*id->stringValue());
        if (!record.isObject()) continue;
        const auto nameValue = member(record, "name");
        std::string name = jsTrim(JS::truthy(nameValue) ? JS::toString(nameValue) : std::string());
        if (name.empty()) continue;
        ClassIndex::Named entry{i, words.size(), {}, splitAtSpaces(normalised(text::toLower(name)))};
        std::erase_if(entry.nameWords, [](const std::string& w) { return w.size() < 4; });
        for (std::string& alias : classAliases(name)) {
            entry.aliases.push_back(words.size());
            words.push_back(std::move(alias));
        }
        words.push_back(std::move(name));
        entry.name = words.size() - 1;
        named.push_back(std::move(entry));
    }
    return std::make_shared<const ClassIndex>(ClassIndex{std::move(named), WordFinder(words), std::move(textIds)});
}

// Each named class's best match is the first of its highest tier, the longest within the tier
// (full name, then aliases in order, then typed words in order); the class with the best of those
// wins, the earlier class on a tie. All names and aliases are found in one pass over the text.
std::optional<Parser::ClassMatch> Parser::matchClass(std::string_view text) const {
    using Hit = WordFinder::Hit;
    struct Candidate {
        int tier;
        Hit hit;
        std::size_t length;  // in UTF-16 units
    };
    const ClassIndex& index = *classIndex_;
    if (index.named.empty()) return std::nullopt;
    const FoldedText folded(text);
    const WordFinder::Hits hits = index.words.find(folded);

    // Typed words that may begin a longer word of a name: "chem" or "chems" for Chemistry.
    struct Typed {
        std::string token;
        std::string stem;
    };
    std::vector<Typed> typed;
    for (std::string& token : asciiTokens(text::toLower(text), 3)) {
        if (isStop(token)) continue;
        std::string stem = token.ends_with('s') ? token.substr(0, token.size() - 1) : token;
        if (stem.size() >= 3) typed.push_back({std::move(token), std::move(stem)});
    }
    std::unordered_map<std::string_view, std::optional<Hit>> typedHits;
    const auto typedHit = [&](const std::string& token) {
        const auto [it, added] = typedHits.try_emplace(token);
        if (added) it->second = WordFinder::findOne(token, folded);
        return it->second;
    };

    std::optional<Candidate> best;
    const ClassIndex::Named* bestClass = nullptr;
    for (const ClassIndex::Named& named : index.named) {
        std::optional<Candidate> top;
        const auto consider = [&](int tier, const Hit& hit) {
            const std::size_t length = text::utf16Length(text.substr(hit.from, hit.to - hit.from));
            if (!top || tier > top->tier || (tier == top->tier && length > top->length)) top = {tier, hit, length};
        };
        if (const auto hit = hits.hit(named.name)) consider(3, *hit);
        for (const std::size_t alias : named.aliases)
            if (const auto hit = hits.hit(alias)) consider(2, *hit);
        // A typed word only counts for a class that matched no better way.
        if (!top) {
            for (const Typed& t : typed) {
                if (!beginsNameWord(named.nameWords, t.stem)) continue;
                if (const auto hit = typedHit(t.token)) consider(1, *hit);
            }
        }
        if (!top) continue;
        if (!best || top->tier > best->tier || (top->tier == best->tier && top->length > best->length)) {
            best = top;
            bestClass = &named;
        }
    }
    if (!best) return std::nullopt;
    return ClassMatch{classes[bestClass->record], best->tier, folded.match(best->hit.from, best->hit.to)};
}

std::optional<JSONValue> Parser::cls(const std::optional<JSONValue>& id) const {
    for (const JSONValue& record : classes) {
        const auto recordId = member(record, "id");
        if (!id ? !recordId : (recordId && JS::strictEquals(*recordId, *id))) return record;
    }
    return std::nullopt;
}

// The past assignments that can vote, read once: lower-cased titles and their classes' ids, each
// id (canonically equivalent texts as one) with what the vote's order and the final check need.
struct Parser::HistoryIndex {
    struct Entry {
        std::string title;
        std::uint32_t key;
    };
    struct Key {
        std::string text;
        std::optional<std::uint32_t> arrayIndex;
        bool known;  // some class has this text id
    };
    std::vector<Entry> entries;
    std::vector<Key> keys;
};

struct Parser::HistoryState {
    std::once_flag once;
    HistoryIndex index;
};

std::shared_ptr<Parser::HistoryState> Parser::newHistoryState() {
    return std::make_shared<HistoryState>();
}

const Parser::HistoryIndex& Parser::history() const {
    std::call_once(history_->once, [this] {
        HistoryIndex& index = history_->index;
        std::unordered_map<std::string, std::uint32_t, text::Hash, text::Equal> slots;
        for (const JSONValue& a : assignments) {
            if (!a.isObject()) continue;
            const auto classId = member(a, "classId");
            const auto title = member(a, "title");
            if (!JS::truthy(classId) || !JS::truthy(title)) continue;
            std::string key = JS::toString(classId);
            const auto [slot, added] = slots.try_emplace(key, std::uint32_t(index.keys.size()));
            if (added) {
                const bool known = classIndex_->textIds.contains(key);
                index.keys.push_back({std::move(key), JSONObject::arrayIndex(slot->first), known});
            }
            index.entries.push_back({text::toLower(JS::toString(title)), slot->second});
        }
    });
    return history_->index;
}

// Each past title scores its class one point for every typed word it holds; the scores are then
// read in JavaScript's property order (index-like ids first, by value, then the others as they
// first scored).
std::optional<JSONValue> Parser::guessClassFromHistory(std::string_view text) const {
    std::vector<std::string> words = asciiTokens(text::toLower(text), 4);
    std::erase_if(words, [](const std::string& w) { return isStop(w); });
    if (words.empty()) return std::nullopt;
    std::vector<std::pair<std::string, double>> counted;
    for (std::string& w : words) {
        const auto same = std::find_if(counted.begin(), counted.end(), [&w](const auto& c) { return c.first == w; });
        if (same == counted.end())
            counted.emplace_back(std::move(w), 1);
        else
            ++same->second;
    }

    const HistoryIndex& index = history();
    std::vector<double> score(index.keys.size(), 0);
    std::vector<std::uint32_t> scored;
    for (const HistoryIndex::Entry& entry : index.entries) {
        double hits = 0;
        for (const auto& [w, times] : counted)
            if (utf16Contains(entry.title, w)) hits += times;
        if (hits == 0) continue;
        if (score[entry.key] == 0) scored.push_back(entry.key);
        score[entry.key] = hits + score[entry.key];
    }
    const auto indexed = std::stable_partition(scored.begin(), scored.end(),
                                               [&](std::uint32_t k) { return index.keys[k].arrayIndex.has_value(); });
    std::sort(scored.begin(), indexed,
              [&](std::uint32_t a, std::uint32_t b) { return *index.keys[a].arrayIndex < *index.keys[b].arrayIndex; });

    struct Pair {
        std::uint32_t key;
        double score;
    };
    std::vector<Pair> pairs;
    for (const std::uint32_t k : scored)
        if (index.keys[k].known) pairs.push_back({k, score[k]});
    const auto sorted = jsStableSorted(pairs, [](const Pair& a, const Pair& b) { return b.score - a.score; });
    // A guess needs two hits and a clear lead over the runner-up.
    if (sorted.empty() || sorted[0].score < 2) return std::nullopt;
    if (sorted.size() >= 2 && sorted[0].score < 2 * sorted[1].score) return std::nullopt;
    return cls(JSONValue(index.keys[sorted[0].key].text));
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
