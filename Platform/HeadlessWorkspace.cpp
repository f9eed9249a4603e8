/*
 * Gives a workspace whose single application is this program, made once and shared by each call to
 * frontmost. The selfActive callback is asked on every query, so the answer follows the program's
 * state.
 */
#include <unistd.h>

#include "Platform/Workspace.h"

namespace talvor {

namespace {

// This program, which nothing here ever hides or quits: the requests are left unanswered.
class ThisApplication final : public RunningApplication {
public:
    ThisApplication(std::string bundleId, std::function<bool()> active)
        : bundleId_(std::move(bundleId)), active_(std::move(active)) {}

    [[nodiscard]] std::optional<std::string> bundleId() const override { return bundleId_; }
    [[nodiscard]] std::int32_t pid() const override { return static_cast<std::int32_t>(getpid()); }
    [[nodiscard]] bool isTerminated() const override { return false; }
    [[nodiscard]] bool isHidden() const override { return false; }
    [[nodiscard]] bool isActive() const override { return active_(); }
    void hide() override {}
    void unhide() override {}
    void activate() override {}
    void terminate() override {}

private:
    std::string bundleId_;
    std::function<bool()> active_;
};

}  // namespace

// The callback is copied for the application, then moved. Members initialise in the order the
// class declares them, so self_ must come before selfActive_.
HeadlessWorkspace::HeadlessWorkspace(std::string bundleId, std::function<bool()> selfActive)
    : self_(std::make_shared<ThisApplication>(std::move(bundleId), selfActive)), selfActive_(std::move(selfActive)) {}

Workspace::Application HeadlessWorkspace::frontmost() const {
    return selfActive_() ? self_ : nullptr;
}

}  // namespace talvor
