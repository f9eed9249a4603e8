// Priority marks and estimated lengths of a typed line, first matching form first.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

std::optional<JSMatch> find(std::string_view pattern, std::string_view text) {
    return cachedRegex(pattern, true).firstMatch(text);
}

std::string level(const JSMatch& m) {
    const std::string word = text::toLower(groupText(m, 1));
    return word == "med" ? std::string("medium") : word;
}

}  // namespace

std::optional<Parser::PriorityHit> Parser::parsePriority(std::string_view text) const {
    if (const auto m = find(R"([#!]\s*(high|medium|med|low)\b)", text)) return PriorityHit{level(*m), *m};
    if (const auto m = find(R"(\b(high|medium|med|low)[\s-]priority\b)", text)) return PriorityHit{level(*m), *m};
    if (const auto m = find(R"((?:^|\s)(!{2,3})(?=\s|$))", text)) {
        // Only the marks are cut, so the space before them stays.
        const std::string marks = groupText(*m, 1);
        const std::size_t index = m->index + text::utf16Length(groupText(*m, 0)) - marks.size();
        return PriorityHit{marks.size() == 3 ? "high" : "medium", JSMatch{index, {marks}}};
    }
    if (const auto m = find(R"(\b(?:urgent|asap)\b)", text)) return PriorityHit{"high", *m};
    return std::nullopt;
}

std::optional<Parser::DurationHit> Parser::parseDuration(std::string_view text) const {
    const auto hoursAndMinutes = [](const JSMatch& m) { return groupNumber(m, 1) * 60 + groupNumber(m, 2); };
    if (const auto m = find(R"(\b(\d+)\s*h(?:rs?|ours?)?\s*(?:and\s+)?(\d{1,2})\s*(?:m|mins?|minutes?)\b)", text))
        return DurationHit{hoursAndMinutes(*m), *m};
    if (const auto m = find(R"(\b(\d+)h(\d{1,2})\b)", text)) return DurationHit{hoursAndMinutes(*m), *m};
    if (const auto m = find(R"(\bhalf (?:an )?hour\b)", text)) return DurationHit{30, *m};
    if (const auto m = find(R"(\b(?:an|one) hour\b)", text)) return DurationHit{60, *m};
    if (const auto m = find(R"(\b(\d+(?:\.\d+)?)\s*(?:h|hrs?|hours?)\b)", text))
        return DurationHit{JS::round(groupNumber(*m, 1) * 60), *m};
    if (const auto m = find(R"(\b(\d+)\s*(?:m|mins?|minutes?)\b)", text)) return DurationHit{groupNumber(*m, 1), *m};
    return std::nullopt;
}

}  // namespace morvane::QuickAdd
