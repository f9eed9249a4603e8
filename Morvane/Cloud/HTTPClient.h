#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

struct HTTPRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers{};
    std::optional<std::string> body{};

    // Replaces a header of the same name (names compare without case) or adds it.
    void setHeader(std::string_view name, std::string value);
};

struct HTTPResponse {
    std::int64_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The thin HTTP layer under both cloud clients: one request at a time per call, no state, no
// retries. Transfers run on a worker thread through libcurl and resume on the main loop.
//
// A call ends in one of four ways: a 2xx answer, a thrown Failure (the service answered with
// another status, or was not reached: `offline`), answerTooLarge() for a body or headers past
// their cap, or a thrown TransportError for everything else curl reports (a certificate
// the peer cannot prove, a malformed address), unchanged.
class HTTPClient {
public:
    class Failure : public std::exception {
    public:
        struct Status {
            std::int64_t status = 0;  // 0 when the answer was not HTTP
            std::string apiStatus;    // the service's symbolic status ("PERMISSION_DENIED"), or empty
            std::string message;      // the service's message, else the whole body as text
            friend bool operator==(const Status&, const Status&) = default;
        };
        struct Offline {
            friend bool operator==(Offline, Offline) = default;
        };

        Failure(std::variant<Status, Offline> value) : value_(std::move(value)) {}
        [[nodiscard]] const std::variant<Status, Offline>& value() const noexcept { return value_; }
        [[nodiscard]] const Status* status() const noexcept { return std::get_if<Status>(&value_); }
        [[nodiscard]] bool isOffline() const noexcept { return std::holds_alternative<Offline>(value_); }
        [[nodiscard]] const char* what() const noexcept override;
        friend bool operator==(const Failure& a, const Failure& b) { return a.value_ == b.value_; }

    private:
        std::variant<Status, Offline> value_;
    };

    // What curl reported, for the failures that are neither an answer nor offline.
    class TransportError : public std::exception {
    public:
        TransportError(int curlCode, std::string message) : curlCode_(curlCode), message_(std::move(message)) {}
        [[nodiscard]] int curlCode() const noexcept { return curlCode_; }
        [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

    private:
        int curlCode_;
        std::string message_;
    };

    // The connection pool that transfers share: a connection left open by one request is
    // taken up by the next to the same host. Shared freely between clients and threads.
    class Session;
    [[nodiscard]] static std::shared_ptr<Session> sharedSession();

    static constexpr std::chrono::milliseconds kTimeout{30'000};
    // An answer's body past this many bytes ends the transfer: memory stays bounded whatever
    // a peer sends, and no answer of the cloud services comes near it.
    static constexpr std::size_t kMaxAnswerBytes = 16 << 20;
    // The same for its headers, under the 300 KB at which libcurl stops on its own with a
    // receive error (which would read as offline).
    static constexpr std::size_t kMaxHeaderBytes = 256 << 10;
    // CloudError::Server, status 0: what an answer past either ends in.
    [[nodiscard]] static CloudError answerTooLarge();

    // `maxAnswerBytes`: a smaller cap on the body for a caller that wants less (a picture).
    explicit HTTPClient(std::shared_ptr<Session> session = sharedSession(),
                        std::chrono::milliseconds timeout = kTimeout, std::size_t maxAnswerBytes = kMaxAnswerBytes)
        : session_(std::move(session)), timeout_(timeout), maxAnswerBytes_(std::min(maxAnswerBytes, kMaxAnswerBytes)) {}

    // Sends the request with this client's time-out (whatever the caller wanted) and answers
    // a 2xx response; every other status is a Failure::Status carrying the body's "error"
    // object's "status" and "message" texts.
    [[nodiscard]] Task<HTTPResponse> raw(HTTPRequest request) const;
    // POSTs `body` as JSON and answers the reply's object; a reply that is not one gives an empty object.
    [[nodiscard]] Task<JSONObject> postJSON(std::string url, JSONObject body) const;

    // Whether a failure means the request did not reach the service: Failure::Offline, or a
    // transport error of the kind that a lost network, a refused or unknown host or a
    // time-out gives.
    [[nodiscard]] static bool isOffline(const std::exception& error);
    [[nodiscard]] static bool isOfflineCode(int curlCode);

    // A reply's body read as a JSON object, or no value.
    [[nodiscard]] static std::optional<JSONObject> jsonObject(std::string_view body);

private:
    std::shared_ptr<Session> session_;
    std::chrono::milliseconds timeout_;
    std::size_t maxAnswerBytes_;
};

}  // namespace morvane
