#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

namespace morvane {

// A failure of the cloud document store, as the sync engine sees it. Only `server` carries
// text; what() gives that message, or the case's name for the others ("conflict").
class CloudError : public std::exception {
public:
    struct Server {
        std::int64_t status = 0;
        std::string message;
        friend bool operator==(const Server&, const Server&) = default;
    };
    struct Conflict {
        friend bool operator==(Conflict, Conflict) = default;
    };  // a write's precondition failed, or the service saw a concurrent change
    struct Unauthenticated {
        friend bool operator==(Unauthenticated, Unauthenticated) = default;
    };  // nobody signed in, or the credentials were refused after a forced refresh
    struct PermissionDenied {
        friend bool operator==(PermissionDenied, PermissionDenied) = default;
    };
    struct Offline {
        friend bool operator==(Offline, Offline) = default;
    };  // the request did not reach the service
    using Value = std::variant<Server, Conflict, Unauthenticated, PermissionDenied, Offline>;

    CloudError(Value value) : value_(std::move(value)) {}
    [[nodiscard]] static CloudError server(std::int64_t status, std::string message) {
        return CloudError(Server{status, std::move(message)});
    }

    [[nodiscard]] const Value& value() const noexcept { return value_; }
    template <class Case>
    [[nodiscard]] bool is() const noexcept {
        return std::holds_alternative<Case>(value_);
    }
    [[nodiscard]] const char* what() const noexcept override;
    friend bool operator==(const CloudError& a, const CloudError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace morvane
