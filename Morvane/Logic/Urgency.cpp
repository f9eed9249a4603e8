#include "Morvane/Logic/Urgency.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"

namespace morvane::Urgency {
namespace {

using RankTable = std::unordered_map<std::string, int, text::Hash, text::Equal>;

const RankTable& priorityRank() {
    static const RankTable table = {{"high", 0}, {"medium", 1}, {"low", 2}, {"none", 3}};
    return table;
}
constexpr int kUnknownPriorityRank = 3;

const RankTable& typeRank() {
    static const RankTable table = {{"test", 0},     {"quiz", 1},       {"essay", 2}, {"project", 3},
                                    {"homework", 4}, {"assignment", 5}, {"other", 6}};
    return table;
}
constexpr int kUnknownTypeRank = 6;

int rankOf(const RankTable& table, const std::string& key, int unknown) {
    const auto found = table.find(key);
    return found == table.end() ? unknown : found->second;
}

// The locale the user lists names in. The C and POSIX environments reach ICU as en_US_POSIX,
// whose collation orders ASCII by code point with case as a primary difference; that is no
// user's choice of order, so it collates as plain en_US.
icu::Locale userLocale() {
    const icu::Locale& current = icu::Locale::getDefault();
    if (std::string_view(current.getVariant()) == "POSIX")
        return icu::Locale(current.getLanguage(), current.getCountry());
    return current;
}

// Case ignored (secondary strength keeps accents), runs of digits by numeric value.
icu::Collator& titleCollator() {
    return icusupport::perThread("the title collator", [](UErrorCode& status) {
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(userLocale(), status));
        if (!created || U_FAILURE(status)) return created;
        created->setStrength(icu::Collator::SECONDARY);
        created->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return created;
    });
}

int compareTitles(const std::string& a, const std::string& b) {
    return icusupport::compare(titleCollator(), a, b);
}

// An assignment with its sort keys, each read once.
struct Entry {
    Assignment assignment;
    bool completed;
    double day;   // local midnight of the due day; NaN when undated
    double time;  // NaN when undated
    int priority;
    int type;
    std::string title;
};

double urgencyCompare(const Entry& x, const Entry& y) {
    if (x.completed != y.completed) return x.completed ? 1 : -1;
    const bool xUndated = std::isnan(x.day), yUndated = std::isnan(y.day);
    if (xUndated != yUndated) return xUndated ? 1 : -1;
    if (!xUndated && x.day != y.day) return x.day < y.day ? -1 : 1;
    if (x.priority != y.priority) return x.priority - y.priority;
    if (x.type != y.type) return x.type - y.type;
    if (!std::isnan(x.time) && !std::isnan(y.time) && x.time != y.time) return x.time < y.time ? -1 : 1;
    return compareTitles(x.title, y.title);
}

}  // namespace

std::vector<Assignment> sorted(const std::vector<Assignment>& assignments, const JSDate& dates) {
    std::vector<Entry> entries;
    entries.reserve(assignments.size());
    for (const Assignment& a : assignments) {
        const double time = a.dueTime(dates);
        entries.push_back({a, a.completed(), dates.startOfDay(time), time,
                           rankOf(priorityRank(), a.priority(), kUnknownPriorityRank),
                           rankOf(typeRank(), a.type(), kUnknownTypeRank), a.title()});
    }
    std::vector<Assignment> result;
    result.reserve(entries.size());
    for (Entry& entry : jsStableSorted(entries, urgencyCompare)) result.push_back(std::move(entry.assignment));
    return result;
}

}  // namespace morvane::Urgency
