#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "Platform/BrowserExtensions.h"

namespace talvor {

// The program's answers to the browsers' extension: the shield's watch and pages come from the
// distraction shield, and the front tab each browser reports is kept for add highlighted text
// until that browser's host leaves. Main loop only.
class BrowserTabs final : public BrowserExtensions {
public:
    struct Tab {
        std::string address, title;
        friend bool operator==(const Tab&, const Tab&) = default;
    };

    explicit BrowserTabs(const DistractionShield& shield) : shield_(shield) {}

    [[nodiscard]] Shield shield(const Caller& caller) override;
    [[nodiscard]] std::optional<Page> page(const Caller& caller, const std::string& address) override;
    void tabShown(const Caller& caller, const std::string& address, const std::string& title) override;
    void gone(const std::string& connection) override;

    // The front tab last reported by the browser whose process this is, or none.
    [[nodiscard]] std::optional<Tab> frontTab(std::int64_t browserProcess) const;
    // The browsers whose extension is connected, each named once, in the order they came.
    [[nodiscard]] std::vector<std::string> connectedBrowsers() const;

private:
    struct Host {
        Caller caller;
        std::optional<Tab> tab;
        // When the host was first seen, and when it last reported its tab.
        std::uint64_t order = 0, reported = 0;
    };
    Host& seen(const Caller& caller);

    const DistractionShield& shield_;
    std::map<std::string, Host> hosts_;
    std::uint64_t seenHosts_ = 0, reports_ = 0;
};

}  // namespace talvor
