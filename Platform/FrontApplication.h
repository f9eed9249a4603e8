#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// Which application is in front, followed window by window. A desktop reports every window that
// becomes active, while an activation is an application coming to the front: an application
// that opens a thousand windows, or the student moving between its windows, is in front once.
class FrontApplication {
public:
    // A window of this application became active: whether the application came to the front.
    [[nodiscard]] bool windowActivated(const std::optional<std::string>& id, std::optional<std::int64_t> processId);
    // No window is active: the next application to come forward comes to the front, even the last.
    void noWindowActive() { front_.reset(); }

private:
    struct Application {
        std::optional<std::string> id;
        std::optional<std::int64_t> processId;
        friend bool operator==(const Application&, const Application&) = default;
    };
    std::optional<Application> front_;
};

}  // namespace talvor
