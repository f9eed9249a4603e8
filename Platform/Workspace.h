#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvor {

// An application running on the desktop, as the workspace sees it. Its flags are read afresh
// at each call; the requests are asks that the application may ignore. Main loop only.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    [[nodiscard]] virtual std::optional<std::string> bundleId() const = 0;
    [[nodiscard]] virtual std::int32_t pid() const = 0;
    [[nodiscard]] virtual bool isTerminated() const = 0;
    [[nodiscard]] virtual bool isHidden() const = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    virtual void hide() = 0;
    virtual void unhide() = 0;
    virtual void activate() = 0;
    // The ordinary request to quit, never a forced one.
    virtual void terminate() = 0;
};

// The desktop's applications: the one in front, the running ones, and word of each activation
// or launch. Main loop only.
class Workspace {
public:
    using Application = std::shared_ptr<RunningApplication>;

    virtual ~Workspace() = default;

    // None when no application is in front.
    [[nodiscard]] virtual Application frontmost() const = 0;
    // In the desktop's order.
    [[nodiscard]] virtual std::vector<Application> runningApplications() const = 0;
    [[nodiscard]] virtual Application application(std::int32_t pid) const = 0;
    // Opens the application with this identifier from where it is installed; false when it is
    // installed nowhere.
    virtual bool openApplication(const std::string& bundleId) = 0;
    // `observer` runs on the main loop each time an application comes to the front or is
    // launched, with its identifier and process when known.
    virtual void observeActivations(
        std::function<void(std::optional<std::string> bundleId, std::optional<std::int32_t> pid)> observer) = 0;
};

// Linux has no service that lists other programs' windows by application or hides them: the
// only application known is this one, in front while one of its windows is active.
class HeadlessWorkspace final : public Workspace {
public:
    HeadlessWorkspace(std::string bundleId, std::function<bool()> selfActive);

    [[nodiscard]] Application frontmost() const override;
    [[nodiscard]] std::vector<Application> runningApplications() const override { return {}; }
    [[nodiscard]] Application application(std::int32_t) const override { return nullptr; }
    bool openApplication(const std::string&) override { return false; }
    void observeActivations(std::function<void(std::optional<std::string>, std::optional<std::int32_t>)>) override {}

private:
    Application self_;
    std::function<bool()> selfActive_;
};

}  // namespace talvor
