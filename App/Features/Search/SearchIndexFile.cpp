/*
 * Keeps the index's items as one JSON array in the support folder. save() writes each item through
 * encode() and load() reads it back through decode(), so the two must agree on member names and
 * types. Loading is all or nothing: one item that cannot be read refuses the whole file, while
 * expired items are just left out.
 */
#include "App/Features/Search/SearchIndexFile.h"

#include <system_error>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Shared/SharedFolder.h"

namespace talvor::SearchIndexFile {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;

// A due date is written only when there is one; decode() takes its absence as none.
JSONValue encode(const SearchIndex::Item& item) {
    JSONValue::Array keywords;
    for (const std::string& keyword : item.keywords) keywords.emplace_back(keyword);
    JSONObject out{{"id", item.uniqueIdentifier},
                   {"domain", item.domainIdentifier},
                   {"title", item.title},
                   {"description", item.contentDescription},
                   {"keywords", JSONValue(std::move(keywords))},
                   {"expires", item.expirationDate}};
    if (item.dueDate) out.set("due", *item.dueDate);
    return JSONValue(std::move(out));
}

// Members other than "due" are required. A missing one or one of the wrong type gives none, which
// makes load() refuse the file, so a new required member would make files written before it
// unreadable.
std::optional<SearchIndex::Item> decode(const JSONValue& value) {
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto member = value[key];
        if (!member || !member->stringValue()) return std::nullopt;
        return *member->stringValue();
    };
    SearchIndex::Item item;
    const auto id = text("id"), domain = text("domain"), title = text("title"), description = text("description");
    const auto keywords = value["keywords"];
    const auto expires = value["expires"];
    if (!id || !domain || !title || !description || !keywords || !keywords->arrayValue() || !expires ||
        !expires->numberValue())
        return std::nullopt;
    item.uniqueIdentifier = *id;
    item.domainIdentifier = *domain;
    item.title = *title;
    item.contentDescription = *description;
    for (const JSONValue& keyword : *keywords->arrayValue()) {
        if (!keyword.stringValue()) return std::nullopt;
        item.keywords.push_back(*keyword.stringValue());
    }
    item.expirationDate = *expires->numberValue();
    // Absent is fine, but a "due" that is present and not a number refuses the item.
    if (const auto due = value["due"]) {
        if (!due->numberValue()) return std::nullopt;
        item.dueDate = *due->numberValue();
    }
    return item;
}

}  // namespace

std::filesystem::path file(const std::filesystem::path& support) {
    return support / "search.json";
}

// None has two sources: no file yet, which is passed over silently, and a damaged file, which is
// logged. An empty list is a valid answer and differs from both. `now` must be in the unit of the
// items' expiry, seconds since 1970 as the caller passes it.
std::optional<MemorySearchIndex::Items> load(const std::filesystem::path& support, double now, const Log& log) {
    const std::filesystem::path path = file(support);
    std::error_code error;
    // Looks at the entry itself without following a link, so a link to a missing target does not
    // count as absent and goes on to the read below.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        return std::nullopt;
    const auto damaged = [&]() -> std::optional<MemorySearchIndex::Items> {
        log(path.string() +
            " is not a search index (not JSON, too large or not a plain file); the search finds "
            "nothing until the page is back");
        return std::nullopt;
    };
    const std::optional<std::string> bytes = SharedFolder::readRegular(path, kLimit);
    if (!bytes || !morvane::text::isWellFormedUTF8(*bytes)) return damaged();
    const std::optional<JSONValue> parsed = morvane::JSONParser::parseOrNothing(*bytes);
    if (!parsed || !parsed->arrayValue()) return damaged();
    MemorySearchIndex::Items items;
    for (const JSONValue& value : *parsed->arrayValue()) {
        std::optional<SearchIndex::Item> item = decode(value);
        if (!item) return damaged();
        // An item that expires exactly now is still kept.
        if (item->expirationDate < now) continue;
        // The key is a copy: moving the identifier out of the item would store the item without
        // it. If an id occurs twice, the later item wins.
        std::string id = item->uniqueIdentifier;
        items.insert_or_assign(std::move(id), std::move(*item));
    }
    return items;
}

void save(const std::filesystem::path& support, const MemorySearchIndex::Items& items) {
    JSONValue::Array list;
    for (const auto& [id, item] : items) list.push_back(encode(item));
    std::string text;
    morvane::JSONWriter::write(JSONValue(std::move(list)), text);
    // load() reads no more than kLimit and would report a larger file as damaged. An empty array
    // replaces the older list and loads as an index without items.
    if (text.size() > kLimit) text = "[]";
    // A list that cannot be written is made again at the page's next change.
    (void)SharedFolder::writeAtomically(file(support), text, SharedFolder::Durability::rebuilt);
}

}  // namespace talvor::SearchIndexFile
