#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// What the program's extension in a student's browser asks of the program, through the host
// program the browser starts for it: whether the shield is focusing, the page to show in place
// of a tab's address, and which tab is in front. Each host is one connection, gone when the
// browser ends it. Main loop only.
class BrowserExtensions {
public:
    // The browser whose host asks: "chromium" or "firefox", and the browser's process, whose
    // windows are that browser's.
    struct Caller {
        std::string connection;
        std::string browser;
        std::int64_t browserProcess = 0;
        friend bool operator==(const Caller&, const Caller&) = default;
    };
    struct Shield {
        bool focusing = false;
        std::vector<std::string> sites;
        std::int64_t secondsLeft = 0;
        friend bool operator==(const Shield&, const Shield&) = default;
    };
    // The blocked site and the page address that takes the tab's place.
    struct Page {
        std::string site, address;
        friend bool operator==(const Page&, const Page&) = default;
    };

    virtual ~BrowserExtensions() = default;

    [[nodiscard]] virtual Shield shield(const Caller& caller) = 0;
    // None unless the shield is focusing and the address is on a blocked site.
    [[nodiscard]] virtual std::optional<Page> page(const Caller& caller, const std::string& address) = 0;
    // The front tab of the caller's focused window, as the extension last saw it.
    virtual void tabShown(const Caller& caller, const std::string& address, const std::string& title) = 0;
    // The host left: its browser ended or turned the extension off.
    virtual void gone(const std::string& connection) = 0;
};

}  // namespace talvor
