#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/OptionalRef.h"
#include "Morvane/Model/FieldWrite.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// The account's cloud document as it was fetched. `updateTime` is the service's own text,
// never parsed: it is only compared and sent back as the precondition of a commit.
struct RemoteDocument {
    bool exists = false;
    std::unordered_map<std::string, JSONValue> fields;
    std::optional<std::string> updateTime;  // absent for a missing document

    // The document that is not there (shared, built once).
    [[nodiscard]] static const RemoteDocument& missing();

    // The field's value when it is present and truthy (not null, false, 0, NaN or "").
    [[nodiscard]] OptionalRef<const JSONValue> field(std::string_view name) const;

    friend bool operator==(const RemoteDocument& a, const RemoteDocument& b);
};

// Whether two optional values are the same for sync: both absent, or both present and equal
// (so an absent value differs from null, and NaN from NaN).
[[nodiscard]] bool syncEqual(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b);

// The per-account cloud document store; the sync engine sees the cloud only through it.
// Every operation may fail with CloudError (and a store's own errors, see FirestoreREST).
class CloudDocument {
public:
    virtual ~CloudDocument() = default;

    // A document that does not exist is RemoteDocument::missing(), not a failure.
    [[nodiscard]] virtual Task<RemoteDocument> get() = 0;
    // Applies all writes at once, only while the document is unchanged since `base`: its update
    // time still that of `base`, or, when `base` did not exist or has no update time, while the
    // document still does not exist. Otherwise CloudError::Conflict. An empty map does nothing.
    [[nodiscard]] virtual Task<void> commit(FieldWrites writes, RemoteDocument base) = 0;
    // Applies all writes at once, without a condition. An empty map does nothing.
    [[nodiscard]] virtual Task<void> patch(FieldWrites writes) = 0;
    // Deletes the whole document; a missing one counts as deleted. A store without a delete of
    // its own fails with CloudError::Server 501, "This store can't delete the document.".
    [[nodiscard]] virtual Task<void> deleteDocument();
};

}  // namespace morvane
