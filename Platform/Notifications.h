#pragma once

#include <optional>
#include <string>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// The desktop's notification centre, as far as the page's own notifications need it.
class Notifications {
public:
    enum class Status { authorized, denied, notDetermined };

    // One notification shown at once. A later request with the same identifier replaces it;
    // its category's registered actions become its buttons.
    struct Request {
        std::string identifier;
        std::string title;
        std::string body;  // plain text: the adapter escapes it where the server reads markup
        std::optional<std::string> category;
    };

    virtual ~Notifications() = default;

    [[nodiscard]] virtual morvane::Task<Status> status() = 0;
    // Asks for alerts, sounds and badges; whether the request itself went through.
    virtual morvane::Task<bool> requestAuthorization() = 0;
    // Whether the centre took the request.
    virtual morvane::Task<bool> add(Request request) = 0;
};

}  // namespace talvor
