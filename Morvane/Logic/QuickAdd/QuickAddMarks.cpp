// Priority marks and estimated lengths of a typed line, first matching form first.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

// Expects a match whose group 1 is the level word, as in the marked and named patterns. Folding
// "med" leaves three possible results: high, medium and low.
std::string level(const JSMatch& m) {
    const std::string word = text::toLower(groupText(m, 1));
    return word == "med" ? std::string("medium") : word;
}

}  // namespace

// An explicit level is tried before the looser signs, so "urgent essay #low" is low.
std::optional<Parser::PriorityHit> Parser::parsePriority(std::string_view text) const {
    static const JSRegex marked(R"([#!]\s*(high|medium|med|low)\b)", true);
    static const JSRegex named(R"(\b(high|medium|med|low)[\s-]priority\b)", true);
    // The marks must stand alone, so "wow!!" and a run of four do not count. The lookahead leaves
    // the following space outside the match.
    static const JSRegex bangs(R"((?:^|\s)(!{2,3})(?=\s|$))", true);
    static const JSRegex urgent(R"(\b(?:urgent|asap)\b)", true);
    if (const auto m = marked.firstMatch(text)) return PriorityHit{level(*m), *m};
    if (const auto m = named.firstMatch(text)) return PriorityHit{level(*m), *m};
    if (const auto m = bangs.firstMatch(text)) {
        // Only the marks are cut, so the space before them stays.
        const std::string marks = groupText(*m, 1);
        // Counted back from the match's end; the marks are ASCII, so their byte size equals their
        // UTF-16 length. In "essay !!" this is 5 + 3 - 2 = 6.
        const std::size_t index = m->index + text::utf16Length(groupText(*m, 0)) - marks.size();
        return PriorityHit{marks.size() == 3 ? "high" : "medium", JSMatch{index, {marks}}};
    }
    if (const auto m = urgent.firstMatch(text)) return PriorityHit{"high", *m};
    return std::nullopt;
}

// Lengths are in minutes. Combined forms come first, or "1h 30m" would stop at 60. "half an hour"
// must likewise precede "an hour", which it contains.
std::optional<Parser::DurationHit> Parser::parseDuration(std::string_view text) const {
    static const JSRegex hoursMinutes(R"(\b(\d+)\s*h(?:rs?|ours?)?\s*(?:and\s+)?(\d{1,2})\s*(?:m|mins?|minutes?)\b)",
                                      true);
    static const JSRegex compact(R"(\b(\d+)h(\d{1,2})\b)", true);
    static const JSRegex halfHour(R"(\bhalf (?:an )?hour\b)", true);
    static const JSRegex anHour(R"(\b(?:an|one) hour\b)", true);
    static const JSRegex hours(R"(\b(\d+(?:\.\d+)?)\s*(?:h|hrs?|hours?)\b)", true);
    static const JSRegex minutes(R"(\b(\d+)\s*(?:m|mins?|minutes?)\b)", true);
    // Serves both combined patterns, which keep hours in group 1 and minutes in group 2: "2 hours
    // and 15 minutes" gives 135.
    const auto hoursAndMinutes = [](const JSMatch& m) { return groupNumber(m, 1) * 60 + groupNumber(m, 2); };
    if (const auto m = hoursMinutes.firstMatch(text)) return DurationHit{hoursAndMinutes(*m), *m};
    if (const auto m = compact.firstMatch(text)) return DurationHit{hoursAndMinutes(*m), *m};
    if (const auto m = halfHour.firstMatch(text)) return DurationHit{30, *m};
    if (const auto m = anHour.firstMatch(text)) return DurationHit{60, *m};
    // Decimals are allowed for hours, so the product is rounded to whole minutes: "1.5h" gives 90
    // and "0.33 hours" gives 20.
    if (const auto m = hours.firstMatch(text)) return DurationHit{JS::round(groupNumber(*m, 1) * 60), *m};
    if (const auto m = minutes.firstMatch(text)) return DurationHit{groupNumber(*m, 1), *m};
    return std::nullopt;
}

}  // namespace morvane::QuickAdd
