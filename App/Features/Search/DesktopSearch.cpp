/*
 * Answers queries from the index in memory. search() folds the terms, first asks whether they name
 * a list of due dates, and otherwise looks for them as substrings in folded copies of the items'
 * texts. results() and subresults() both go through it; metas() and activate() then take the ids
 * it gave back to the index. An id may have left the index between those calls, so both look it up
 * again.
 */
#include "App/Features/Search/DesktopSearch.h"

#include <algorithm>
#include <utility>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "App/Features/Search/SpotlightIndex.h"
#include "App/Services/MacSettings.h"
#include "Platform/Clock.h"

namespace talvor {

// Index texts and search terms both pass through here, which is what makes them comparable.
// Decomposition splits "é" into "e" and a combining accent, the loop drops the accent, and case
// folding comes last.
std::string DesktopSearch::folded(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = icu::UnicodeString::fromUTF8(text);
    // If ICU cannot give the normalizer, the text goes on undecomposed: case is still folded, but
    // accents in precomposed letters stay.
    if (U_SUCCESS(status)) decomposed = nfd->normalize(decomposed, status);
    icu::UnicodeString bare;
    for (int32_t at = 0; at < decomposed.length();) {
        const UChar32 c = decomposed.char32At(at);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        // Steps by whole code points: a character outside the basic plane takes two UTF-16 units,
        // and a step of one would land inside it.
        at += U16_LENGTH(c);
    }
    std::string out;
    bare.foldCase().toUTF8String(out);
    return out;
}

bool DesktopSearch::on() const {
    return MacSettings::spotlight(services_.defaults);
}

std::vector<std::string> DesktopSearch::results(const std::vector<std::string>& terms) {
    answeredUnready_ = !services_.index.ready();
    return search(terms);
}

// The terms are searched afresh and then cut down to `previous`, so the order is that of the new
// search.
std::vector<std::string> DesktopSearch::subresults(const std::vector<std::string>& previous,
                                                   const std::vector<std::string>& terms) {
    std::vector<std::string> found = search(terms);
    if (answeredUnready_) return found;
    std::erase_if(found, [&](const std::string& id) {
        return std::find(previous.begin(), previous.end(), id) == previous.end();
    });
    return found;
}

const std::vector<DesktopSearch::Folded>& DesktopSearch::folded() {
    const MemorySearchIndex& index = services_.index;
    // foldedGeneration_ is empty at first, so the first call builds the list. The returned
    // reference holds until a call after a change of the index rebuilds it.
    if (foldedGeneration_ == index.generation()) return folded_;
    folded_.clear();
    for (const auto& [id, item] : index.items()) {
        if (item.domainIdentifier != SpotlightIndex::kDomain) continue;
        std::string rest = folded(item.contentDescription);
        // The line break keeps texts apart: without it, "logy" at the start of one keyword could
        // complete "bio" at the end of the one before.
        for (const std::string& keyword : item.keywords) rest += '\n' + folded(keyword);
        folded_.push_back({id, folded(item.title), std::move(rest)});
    }
    foldedGeneration_ = index.generation();
    return folded_;
}

std::vector<std::string> DesktopSearch::search(const std::vector<std::string>& terms) {
    if (!on() || terms.empty() || terms.size() > kMaxTerms) return {};
    std::vector<std::string> wanted;
    for (const std::string& term : terms) {
        // One term that is too long voids the whole query; it is not skipped. The size is in UTF-8
        // bytes, before folding.
        if (term.size() > kMaxTermBytes) return {};
        if (std::string f = folded(term); !f.empty()) wanted.push_back(std::move(f));
    }
    // Terms that fold to nothing, such as a lone combining accent, were dropped. With none left,
    // matchesAll() would accept every item.
    if (wanted.empty()) return {};
    // A named list is final even when it is empty: with nothing due in its span, the words are not
    // searched as text.
    if (auto named = namedResults(wanted)) return *std::move(named);
    // Every term in the title, or every term in the title and the rest together.
    const auto matchesAll = [&](const std::string& title, const std::string* rest) {
        for (const std::string& term : wanted)
            if (title.find(term) == std::string::npos && (!rest || rest->find(term) == std::string::npos)) return false;
        return true;
    };
    // Items whose title alone matches come first.
    std::vector<std::string> byTitle, byText;
    for (const Folded& item : folded()) {
        if (matchesAll(item.title, nullptr)) {
            byTitle.push_back(item.id);
        } else if (matchesAll(item.title, &item.rest)) {
            byText.push_back(item.id);
        }
    }
    byTitle.insert(byTitle.end(), byText.begin(), byText.end());
    // Cut after joining, so title matches keep their places: 15 by title and 10 by text give the
    // 15 and the first 5 of the others.
    if (byTitle.size() > kMaxResults) byTitle.resize(kMaxResults);
    return byTitle;
}

std::optional<std::vector<std::string>> DesktopSearch::namedResults(const std::vector<std::string>& words) const {
    if (!services_.namedSpan) return std::nullopt;
    std::string query;
    for (const std::string& word : words) query += (query.empty() ? "" : " ") + word;
    const auto span = services_.namedSpan(query);
    if (!span) return std::nullopt;
    // The index holds nothing while signed out or locked, so neither does any list.
    const double from = since1970::seconds(span->first), to = since1970::seconds(span->second);
    // Points at the ids inside the index, which this function does not change, so only the ids
    // that remain are copied.
    std::vector<std::pair<double, const std::string*>> due;
    for (const auto& [id, item] : services_.index.items()) {
        if (item.domainIdentifier != SpotlightIndex::kDomain || !item.dueDate) continue;
        // The span is half open: an item due exactly at `to` belongs to the next span, so
        // adjoining lists do not share it.
        if (from <= *item.dueDate && *item.dueDate < to) due.emplace_back(*item.dueDate, &id);
    }
    // The items come in id order: a stable sort leaves equal dates so.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Cut after sorting, so the earliest due remain.
    if (due.size() > kMaxResults) due.resize(kMaxResults);
    std::vector<std::string> ids;
    for (const auto& [at, id] : due) ids.push_back(*id);
    return ids;
}

// Keeps the order of `ids`. Ids no longer indexed are left out and do not count towards the limit,
// so the answer can be shorter than the question.
std::vector<SearchProvider::Meta> DesktopSearch::metas(const std::vector<std::string>& ids) const {
    std::vector<Meta> out;
    if (!on()) return out;
    const auto& items = services_.index.items();
    for (const std::string& id : ids) {
        if (out.size() == kMaxResults) break;
        if (const auto found = items.find(id); found != items.end())
            out.push_back({id, found->second.title,
                           services_.describe ? services_.describe(found->second) : found->second.contentDescription});
    }
    return out;
}

// False means that nothing was opened: search is off, the id has left the index, or it names no
// assignment. These are tested before the window is shown.
bool DesktopSearch::activate(const std::string& id) {
    if (!on() || !services_.index.items().contains(id)) return false;
    const std::optional<std::string> assignment =
        SpotlightIndex::assignmentId(SearchIndex::Activity{SearchIndex::kItemActionType, id});
    if (!assignment) return false;
    services_.showMainWindow();
    services_.openAssignment(*assignment);
    return true;
}

void DesktopSearch::launchSearch(const std::vector<std::string>&) {
    services_.showMainWindow();
}

}  // namespace talvor
