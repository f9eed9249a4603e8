#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Cloud/FirebaseConfig.h"
#include "Morvane/Cloud/HTTPClient.h"
#include "Morvane/Cloud/TokenProvider.h"
#include "Morvane/JSON/JSONObject.h"

namespace morvane {

// One account's cloud document ("users/<uid>") in the REST document database: read whole,
// written in one commit (with a precondition or without), deleted. Every request carries the
// account's ID token; a 401 is repeated once with a forcibly refreshed token. Immutable.
//
// Failures: CloudError as the answers warrant; the token provider's failures and transport
// errors other than offline ones unchanged; a 404 to a commit or patch as HTTPClient::Failure.
// A 200 is trusted only as what was asked for: a read's answer must be this document, and a
// write's must report the commit, else CloudError::Server ("unreadable document", "unconfirmed
// commit"). A write whose body is past DocumentLimits::kMaxRequest is refused unsent.
// An account or project identifier that is not 1 to 128 letters, digits, "-" or "_" fails
// with CloudError::Server, status 0, before anything is sent: it would name another address.
class FirestoreREST : public CloudDocument {
public:
    FirestoreREST(FirebaseConfig config, std::string uid, std::shared_ptr<TokenProvider> tokens,
                  HTTPClient http = HTTPClient());

    [[nodiscard]] const FirebaseConfig& config() const noexcept { return config_; }
    [[nodiscard]] const std::string& uid() const noexcept { return uid_; }

    [[nodiscard]] Task<RemoteDocument> get() override;
    [[nodiscard]] Task<void> commit(FieldWrites writes, RemoteDocument base) override;
    [[nodiscard]] Task<void> patch(FieldWrites writes) override;
    [[nodiscard]] Task<void> deleteDocument() override;

    // The commit request's body for these writes and precondition (an object, or none).
    [[nodiscard]] std::string commitBody(const FieldWrites& writes, const std::optional<JSONValue>& precondition) const;
    // A field name as a field path: "settings" as it is, anything else in backticks with "\" and "`" escaped.
    [[nodiscard]] static std::string fieldPath(const std::string& name);

private:
    [[nodiscard]] std::string docURL() const;
    // "projects/<project>/databases/(default)/documents/users/<uid>": the name the service gives it.
    [[nodiscard]] std::string documentName() const;
    // Whether a read's answer is this document: its name, and fields (if any) as a map.
    [[nodiscard]] bool isDocument(const JSONObject& answer) const;
    // Whether a commit's answer reports it: a "commitTime" text and one write result.
    [[nodiscard]] static bool confirmsCommit(std::string_view body);
    void checkIdentifiers() const;
    [[nodiscard]] Task<HTTPResponse> authorized(HTTPRequest request) const;
    [[nodiscard]] Task<void> write(FieldWrites writes, std::optional<JSONValue> precondition) const;

    FirebaseConfig config_;
    std::string uid_;
    std::shared_ptr<TokenProvider> tokens_;
    HTTPClient http_;
};

}  // namespace morvane
