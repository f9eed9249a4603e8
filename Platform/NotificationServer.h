#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Notifications.h"

namespace talvor {

// A desktop service that shows notifications now and reports the user's choices, but keeps
// no schedule of its own (the session's notification server, on Linux). Main loop only.
class NotificationServer {
public:
    virtual ~NotificationServer() = default;

    virtual void setCategories(std::vector<Notifications::Category> categories) = 0;
    // Shows the content now, with its category's buttons; the identifier of a notification
    // still on show replaces that one. Never refused: a server that is away shows it once it
    // comes.
    virtual void show(const Notifications::Request& request) = 0;
    [[nodiscard]] virtual std::vector<std::string> delivered() const = 0;
    // Called on the main loop for each choice on a notification this server showed.
    virtual void setResponseHandler(std::function<void(Notifications::Response response)> handler) = 0;
};

}  // namespace talvor
