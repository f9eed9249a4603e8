/*
 * Answers a query with titled sections of items, or with the reason there are none. results first
 * asks matchCommands, and a query starting with ">" ends there. An empty query gives a start view
 * of classes and coming assignments. Other text is looked for in class names, then in the notes of
 * the classes not yet found, then in the assignments. Matching is done on lower-cased text, while
 * the items carry the original records.
 */
#include "Morvane/Logic/ToolsLogic/ToolsSearch.h"

#include <algorithm>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/V8TimSort.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ToolsSearch {
namespace {

constexpr std::size_t kStartClasses = 6;
constexpr std::size_t kStartAssignments = 5;
constexpr std::size_t kFoundAssignments = 8;
constexpr std::size_t kBefore = 30;
constexpr std::size_t kAfter = 40;

// A record with its due time read once: sorting compares times many times over.
struct Dated {
    double due;
    JSONValue record;
};

// The limit is applied after sorting, so it keeps the earliest due times and not the first records
// of the document. The comparator returns a difference, as a JavaScript sort function does: below
// 0 puts a first.
JSONValue::Array byDueTime(std::vector<Dated> records, std::size_t limit) {
    const auto sorted = v8Sorted(records, [](const Dated& a, const Dated& b) { return a.due - b.due; });
    JSONValue::Array out;
    for (std::size_t k = 0; k < sorted.size() && k < limit; ++k) out.push_back(sorted[k].record);
    return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string lowerText(JS::Operand value) { return text::toLower(JS::toString(value)); }

// notes[String(id)], reading an array's elements by index as JavaScript does.
OptionalRef<const JSONValue> noteOf(const JSONValue& notes, const std::string& key) {
    if (notes.isObject()) return notes[key];
    if (const auto list = notes.arrayValue()) {
        // Key "2" reads the third element. A key that is no index, or lies past the end, gives no
        // note. The reference points into notes, which must outlive it.
        const auto index = JSONObject::arrayIndex(key);
        if (index && *index < list->size()) return OptionalRef<const JSONValue>(&(*list)[*index]);
    }
    return {};
}

// The factory is a plain function pointer, so Item's static functions can be passed by name.
Section sectionOf(std::string title, const JSONValue::Array& records, Item (*make)(JSONValue)) {
    Section section{std::move(title), {}};
    for (const JSONValue& record : records) section.items.push_back(make(record));
    return section;
}

}  // namespace

std::vector<Item> Results::items() const {
    std::vector<Item> all;
    for (const Section& section : sections) all.insert(all.end(), section.items.begin(), section.items.end());
    return all;
}

std::optional<std::size_t> indexOf(std::string_view text, std::string_view part) {
    // Well-formed UTF-8 only matches at character starts, so a byte match is a code-unit match.
    const std::size_t at = text.find(part);
    if (at == std::string_view::npos) return std::nullopt;
    // Counts the UTF-16 units in front of the match: in "né x", "x" is at byte 4 but at offset 3,
    // as "é" takes two bytes and one unit.
    return text::utf16Length(text.substr(0, at));
}

std::string utf16Slice(std::string_view text, std::size_t from) {
    const std::u16string units = text::toUTF16(text);
    // The check comes first because substr throws when it starts past the end.
    return from >= units.size() ? std::string() : text::fromUTF16(std::u16string_view(units).substr(from));
}

std::string snippet(std::string_view text, std::size_t i, std::string_view query) {
    const std::u16string units = text::toUTF16(text);
    const std::size_t start = i > kBefore ? i - kBefore : 0;
    // With i = 50 and a query of 4 units the passage runs from 20 to 94. A text of 80 units stops
    // it at 80 with no "…" behind; one of 100 units gets it.
    const std::size_t end = i + text::utf16Length(query) + kAfter;
    const std::size_t stop = std::min(end, units.size());
    // An offset found in lower-cased text can lie past the end of the original. The passage is
    // then empty, where substr could throw.
    std::u16string body = start < stop ? units.substr(start, stop - start) : std::u16string();
    std::ranges::replace(body, u'\n', u' ');
    std::string passage = text::fromUTF16(body);
    if (i > kBefore) passage = "\u2026" + passage;
    if (end < units.size()) passage += "\u2026";
    return passage;
}

CommandMatch matchCommands(std::string_view query) {
    CommandMatch match;
    match.isCmdMode = query.starts_with('>');
    const std::string q = text::toLower(JS::trim(match.isCmdMode ? query.substr(1) : query));
    // An empty part is contained in every label, so without this return an empty or blank query
    // would list all commands.
    if (!match.isCmdMode && q.empty()) return match;
    for (const ToolsContent::Command& row : ToolsContent::commands()) {
        // The label is lower-cased for the comparison but the alias is taken as stored, so an
        // alias with capitals does not match.
        if ((match.isCmdMode && q.empty()) || contains(text::toLower(row.label), q) || row.alias == q) {
            match.cmds.push_back(row);
        }
    }
    return match;
}

Results results(std::string_view query, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const CommandMatch match = matchCommands(query);
    Results results;
    Section commands{"Commands", {}};
    for (const ToolsContent::Command& row : match.cmds) commands.items.push_back(Item::command(row));
    if (match.isCmdMode) {
        if (commands.items.empty()) {
            // Position 1 skips the ">" and keeps the rest as typed, while the match itself used
            // the trimmed text.
            results.empty = Empty::noCommands(utf16Slice(query, 1));
        } else {
            results.sections.push_back(std::move(commands));
        }
        return results;
    }
    const JSONValue::Array& classes = record::elements(data["classes"]);
    const JSONValue::Array& assignments = record::elements(data["assignments"]);

    if (query.empty()) {
        // Compared with the start of the day, so an assignment due earlier today still counts as
        // upcoming. An unreadable date is NaN and fails the test.
        const double today = dates.startOfDay(context.now());
        std::vector<Dated> upcoming;
        for (const JSONValue& record : assignments) {
            if (!record.isObject() || JS::truthy(record["completed"]) || !record["dueDate"]) continue;
            const double due = dates.timeOf(record["dueDate"]);
            if (due >= today) upcoming.push_back({due, record});
        }
        // The smaller of the two counts keeps the end iterator inside the array when there are
        // fewer than six classes.
        const JSONValue::Array first(classes.begin(), classes.begin() + std::min(classes.size(), kStartClasses));
        if (!first.empty()) results.sections.push_back(sectionOf("Classes", first, Item::cls));
        const JSONValue::Array next = byDueTime(std::move(upcoming), kStartAssignments);
        if (!next.empty()) results.sections.push_back(sectionOf("Upcoming Assignments", next, Item::assignment));
        if (results.sections.empty()) results.empty = Empty::startTyping();
        return results;
    }

    // Not trimmed, unlike the text for commands: " art" finds only text with the space in front. A
    // query of one space also comes here, not to the start view.
    const std::string q = text::toLower(query);
    // Holds one name per class at the same index as classes, so the assignment search below can
    // reuse it.
    std::vector<std::string> classNames;
    for (const JSONValue& cls : classes) classNames.push_back(lowerText(cls["name"]));
    JSONValue::Array matchingClasses;
    std::vector<bool> matched(classes.size(), false);
    for (std::size_t k = 0; k < classes.size(); ++k) {
        if (contains(classNames[k], q)) {
            matchingClasses.push_back(classes[k]);
            matched[k] = true;
        }
    }
    Section notes{"In Notes", {}};
    const JSONValue storedNotes = data["notes"].value_or(JSONValue());
    for (std::size_t k = 0; k < classes.size(); ++k) {
        // A class already found by name is not listed a second time for its note.
        if (matched[k]) continue;
        // Notes are keyed by text, so a numeric class id 7 looks up "7".
        const auto value = noteOf(storedNotes, JS::toString(classes[k]["id"]));
        const std::string note = JS::truthy(value) ? JS::toString(value) : "";
        // The offset is found in the lower-cased note and cut from the original, as the web
        // application does, also where lower-casing changed the length.
        if (const auto i = indexOf(text::toLower(note), q)) notes.items.push_back(Item::note(classes[k], snippet(note, *i, q)));
    }
    std::vector<Dated> found;
    // Title, class name and description are tried in turn until one hits, so an assignment is
    // added once at most.
    for (const JSONValue& record : assignments) {
        bool hit = contains(lowerText(record["title"]), q);
        if (!hit) {
            const auto classId = record["classId"];
            for (std::size_t k = 0; k < classes.size(); ++k) {
                if (!JS::strictEquals(classes[k]["id"], classId)) continue;
                hit = contains(classNames[k], q);
                // Only the first class with this id is tried, whether or not its name matches.
                break;
            }
        }
        if (!hit) {
            const auto description = record["description"];
            hit = contains(JS::truthy(description) ? lowerText(description) : "", q);
        }
        if (hit) found.push_back({dates.timeOf(record["dueDate"]), record});
    }
    const JSONValue::Array kept = byDueTime(std::move(found), kFoundAssignments);

    // Tested before the sections are moved out below, and the only case in which a text search
    // sets empty.
    if (commands.items.empty() && matchingClasses.empty() && notes.items.empty() && kept.empty()) {
        results.empty = Empty::noResults(std::string(query));
        return results;
    }
    if (!commands.items.empty()) results.sections.push_back(std::move(commands));
    if (!matchingClasses.empty()) results.sections.push_back(sectionOf("Classes", matchingClasses, Item::cls));
    if (!notes.items.empty()) results.sections.push_back(std::move(notes));
    if (!kept.empty()) results.sections.push_back(sectionOf("Assignments", kept, Item::assignment));
    return results;
}

}  // namespace morvane::ToolsSearch
