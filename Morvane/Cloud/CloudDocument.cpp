/*
 * Gives a fetched document its lookup and equality rules, and a store its default refusal to
 * delete.
 */
#include "Morvane/Cloud/CloudDocument.h"

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/JS.h"

namespace morvane {

const RemoteDocument& RemoteDocument::missing() {
    static const RemoteDocument document;
    return document;
}

// The result points into `fields`, so it must not outlive the document or the entry.
OptionalRef<const JSONValue> RemoteDocument::field(std::string_view name) const {
    const auto found = fields.find(std::string(name));
    if (found == fields.end() || !JS::truthy(found->second)) return std::nullopt;
    return OptionalRef<const JSONValue>(&found->second);
}

bool operator==(const RemoteDocument& a, const RemoteDocument& b) {
    if (a.exists != b.exists || a.updateTime != b.updateTime || a.fields.size() != b.fields.size()) return false;
    // With equal sizes and unique names, looking one way is enough.
    for (const auto& [name, value] : a.fields) {
        const auto other = b.fields.find(name);
        if (other == b.fields.end() || !(other->second == value)) return false;
    }
    return true;
}

bool syncEqual(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

Task<void> CloudDocument::deleteDocument() {
    throw CloudError::server(501, "This store can't delete the document.");
    // Never reached, but it makes this a coroutine, so the exception passes through the task's
    // promise.
    co_return;
}

}  // namespace morvane
