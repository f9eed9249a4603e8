/*
 * Reads, commits, patches and deletes one account's document over REST. Each operation checks the
 * identifiers, builds a request and hands it to authorized(), which adds the token, repeats once
 * after a 401 and turns failures into CloudError by way of mapFailure. A 404 stays an HTTP
 * failure, so that get() can read it as a missing document and deleteDocument() as work already
 * done. commit() and patch() both go through write() and differ only in the precondition.
 */
#include "Morvane/Cloud/FirestoreREST.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Cloud/DocumentLimits.h"
#include "Morvane/Cloud/FirestoreValue.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

namespace morvane {

namespace {

// Identifiers are put into addresses unescaped, so a character such as "/" or "?" has to be
// refused: "a/b" would add a path segment.
bool isIdentifier(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return ascii::isAlphanumeric(c) || c == '-' || c == '_'; });
}

// Decides whether a field path can go without backticks: "a1" and "_x" can, while "1a", "a-b" and
// the empty name cannot.
bool isPlainFieldName(std::string_view name) {
    if (name.empty()) return false;
    const auto letter = [](char c) { return ascii::isAlpha(c) || c == '_'; };
    if (!letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || ascii::isDigit(c); });
}

// What a failed request means to the caller; `retry` for a first 401.
struct Mapped {
    bool retry = false;
    std::exception_ptr failure;
};

// The order of the tests matters: offline failures have no status to read, and the specific
// meanings must be tried before the general server error at the end. When `retry` is set,
// `failure` is null and must not be rethrown.
Mapped mapFailure(std::exception_ptr failure, bool retried) {
    try {
        std::rethrow_exception(failure);
    } catch (const HTTPClient::Failure& error) {
        if (error.isOffline()) return {false, std::make_exception_ptr(CloudError(CloudError::Offline{}))};
        const HTTPClient::Failure::Status& answer = *error.status();
        // Only the first 401 asks for a repeat. The second, after a refreshed token, is final.
        if (answer.status == 401 && !retried) return {true, nullptr};
        if (answer.status == 401) return {false, std::make_exception_ptr(CloudError(CloudError::Unauthenticated{}))};
        if (answer.status == 403 || answer.apiStatus == "PERMISSION_DENIED") {
            return {false, std::make_exception_ptr(CloudError(CloudError::PermissionDenied{}))};
        }
        // Passed on unchanged, because isNotFound recognises a 404 by its HTTPClient::Failure
        // type.
        if (answer.status == 404) return {false, failure};
        // The service's status name is tested as well as the number: a FAILED_PRECONDITION comes
        // with HTTP 400, which alone would look like a plain server error.
        if (answer.apiStatus == "FAILED_PRECONDITION" || answer.apiStatus == "ABORTED" ||
            answer.apiStatus == "ALREADY_EXISTS" || answer.status == 409) {
            return {false, std::make_exception_ptr(CloudError(CloudError::Conflict{}))};
        }
        return {false, std::make_exception_ptr(CloudError::server(answer.status, answer.message))};
    } catch (...) {
        return {false, failure};
    }
}

bool isNotFound(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HTTPClient::Failure& error) {
        // An offline failure has no status, so its presence is tested before the number.
        return error.status() && error.status()->status == 404;
    } catch (...) {
        return false;
    }
}

}  // namespace

FirestoreREST::FirestoreREST(FirebaseConfig config, std::string uid, std::shared_ptr<TokenProvider> tokens,
                             HTTPClient http)
    : config_(std::move(config)), uid_(std::move(uid)), tokens_(std::move(tokens)), http_(std::move(http)) {}

std::string FirestoreREST::docURL() const {
    return config_.firestore() + "/projects/" + config_.projectId + "/databases/(default)/documents/users/" + uid_;
}

void FirestoreREST::checkIdentifiers() const {
    // Status 0 marks an error raised here, without any answer from the service.
    if (!isIdentifier(uid_)) throw CloudError::server(0, "invalid account identifier");
    if (!isIdentifier(config_.projectId)) throw CloudError::server(0, "invalid project identifier");
}

std::string FirestoreREST::documentName() const {
    return "projects/" + config_.projectId + "/databases/(default)/documents/users/" + uid_;
}

bool FirestoreREST::isDocument(const JSONObject& answer) const {
    const auto name = answer["name"];
    const auto fields = answer["fields"];
    // Absent fields are accepted, as a document without fields has none to send; fields of any
    // type but a map are not.
    return name && name->stringValue() && *name->stringValue() == documentName() && (!fields || fields->isObject());
}

bool FirestoreREST::confirmsCommit(std::string_view body) {
    const std::optional<JSONObject> answer = HTTPClient::jsonObject(body);
    if (!answer) return false;
    const auto time = (*answer)["commitTime"];
    const auto results = (*answer)["writeResults"];
    // One result per write sent, and every commit sends one write.
    return time && time->stringValue() && results && results->arrayValue() && results->arrayValue()->size() == 1;
}

// A dot in an unquoted path separates nested fields, so "a.b" is sent as `a.b` in backticks to
// name one field. A backtick or backslash inside gets a backslash before it, or it would end or
// alter the quoted name.
std::string FirestoreREST::fieldPath(const std::string& name) {
    if (isPlainFieldName(name)) return name;
    std::string path = "`";
    for (const char c : name) {
        if (c == '\\' || c == '`') path += '\\';
        path += c;
    }
    return path + "`";
}

Task<HTTPResponse> FirestoreREST::authorized(HTTPRequest request) const {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool retried = attempt == 1;
        // False on the first pass; true on the second, which forces a refreshed token, since the
        // service has just refused the earlier one.
        const std::string token = co_await tokens_->idToken(retried);
        // A copy goes out, because a second attempt needs the request whole.
        HTTPRequest sent = request;
        sent.setHeader("Authorization", "Bearer " + token);
        sent.setHeader("Content-Type", "application/json");
        std::exception_ptr failure;
        try {
            co_return co_await http_.raw(std::move(sent));
        } catch (...) {
            failure = std::current_exception();
        }
        const Mapped mapped = mapFailure(failure, retried);
        // Leaves the loop on every failure but a first 401, which goes round once more.
        if (!mapped.retry) std::rethrow_exception(mapped.failure);
    }
    throw CloudError(CloudError::Unauthenticated{});  // not reached: the repeat never retries
}

Task<RemoteDocument> FirestoreREST::get() {
    checkIdentifiers();
    std::exception_ptr failure;
    HTTPResponse response;
    try {
        HTTPRequest request{docURL(), "GET"};
        response = co_await authorized(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A document that is not there is a normal result for a reader, not an error.
        if (isNotFound(failure)) co_return RemoteDocument::missing();
        std::rethrow_exception(failure);
    }
    std::optional<JSONObject> object = HTTPClient::jsonObject(response.body);
    // Anything but this account's document (an empty object, another document, fields that are
    // no map) says nothing of it: taken as the document, it would read as one emptied.
    if (!object || !isDocument(*object)) throw CloudError::server(200, "unreadable document");
    co_return FirestoreValue::document(JSONValue(std::move(*object)));
}

// A write with a new value appears in both the fields and the mask, one without only in the mask,
// which tells the service to delete that field. Setting "a" and removing "b" gives fields
// {"a":...} and the mask ["a","b"]. Fields outside the mask stay as they are in the cloud.
std::string FirestoreREST::commitBody(const FieldWrites& writes, const std::optional<JSONValue>& precondition) const {
    // Written straight out, values encoded on the way: building the typed values first costs
    // dozens of times more for a whole document.
    std::string body = R"({"writes":[{"update":{"name":)";
    JSONWriter::writeString(documentName(), body);
    body += R"(,"fields":{)";
    bool first = true;
    for (const auto& [name, change] : writes) {
        const auto value = change.newValue();
        if (!value) continue;
        // exchange returns the old value and leaves false behind, so the first entry written gets
        // no comma. Counting by position would go wrong where a removed field is skipped.
        if (!std::exchange(first, false)) body += ',';
        JSONWriter::writeString(name, body);
        body += ':';
        FirestoreValue::writeEncoded(*value, body);
    }
    body += R"(}},"updateMask":{"fieldPaths":[)";
    // Reset for the second list, which needs its own first entry without a comma.
    first = true;
    // FieldWrites keeps its names in byte order, which is the order of scalar values.
    for (const auto& [name, change] : writes) {
        if (!std::exchange(first, false)) body += ',';
        JSONWriter::writeString(fieldPath(name), body);
    }
    body += "]}";
    // The precondition sits beside "update" and "updateMask" inside the one write; the closing
    // text after it ends the write, the list and the body.
    if (precondition) {
        body += R"(,"currentDocument":)";
        JSONWriter::write(*precondition, body);
    }
    body += "}]}";
    return body;
}

Task<void> FirestoreREST::write(FieldWrites writes, std::optional<JSONValue> precondition) const {
    // Nothing to write is a success without a request, even with a precondition that would not
    // hold.
    if (writes.empty()) co_return;
    checkIdentifiers();
    HTTPRequest request{
        config_.firestore() + "/projects/" + config_.projectId + "/databases/(default)/documents:commit",
        "POST",
        {},
        commitBody(writes, precondition)};
    // Measures the finished body, escapes and type wrappers included, before a token is asked for.
    if (request.body->size() > DocumentLimits::kMaxRequest) throw CloudError::server(0, "request too large");
    const HTTPResponse response = co_await authorized(std::move(request));
    // Only the service's report of the commit shows that it landed: a 200 of anything else (a
    // page, an empty body) may come from something that never passed the request on.
    if (!confirmsCommit(response.body)) throw CloudError::server(response.status, "unconfirmed commit");
}

// Writes only if the document is still the one `base` was read from: the same updateTime, or still
// absent. Otherwise the service refuses, and mapFailure reports a Conflict.
Task<void> FirestoreREST::commit(FieldWrites writes, RemoteDocument base) {
    std::optional<JSONValue> precondition;
    if (base.exists && base.updateTime) {
        precondition = JSONValue(JSONObject{{"updateTime", *base.updateTime}});
    } else {
        precondition = JSONValue(JSONObject{{"exists", false}});
    }
    co_await write(std::move(writes), std::move(precondition));
}

// Sends no precondition, so the named fields overwrite whatever another device wrote meanwhile.
Task<void> FirestoreREST::patch(FieldWrites writes) {
    std::optional<JSONValue> none;
    co_await write(std::move(writes), std::move(none));
}

Task<void> FirestoreREST::deleteDocument() {
    checkIdentifiers();
    std::exception_ptr failure;
    try {
        HTTPRequest request{docURL(), "DELETE"};
        co_await authorized(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // A document already gone counts as deleted, so repeating a deletion does no harm; other
    // failures reach the caller.
    if (failure && !isNotFound(failure)) std::rethrow_exception(failure);
}

}  // namespace morvane
