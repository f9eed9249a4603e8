#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// An application running on the desktop as it stood when asked, known by its identifier (on
// Linux a desktop-file id without ".desktop"; empty when the desktop does not say). `asking`:
// one of its windows is a dialog of its own, a question to the student such as whether to save.
// `foreign`: its process runs as another user than the student's, or as one the desktop cannot
// tell (an administrator's editor started from the student's terminal, say). `terminal`: a
// terminal emulator, whose jobs end with its windows. `ownerUntold`: the process of a window of
// it cannot be told (neither the display nor the window names it, or the window names one of
// another machine: a remote client's), so nothing may be asked of the process on its behalf.
struct RunningApplication {
    std::string id;
    std::int64_t processId = 0;
    bool hidden = false, terminated = false, active = false, asking = false;
    bool foreign = false, terminal = false, ownerUntold = false;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The desktop's applications: which are installed, which run and which is in front, and the
// asks made of one (which it may ignore). Main loop only.
class DesktopApplications {
public:
    using Activation = std::function<void(std::optional<std::string> id, std::optional<std::int64_t> processId)>;

    virtual ~DesktopApplications() = default;

    // None when no application is in front.
    [[nodiscard]] virtual std::optional<RunningApplication> frontmost() const = 0;
    // Those that have not ended, in the desktop's order.
    [[nodiscard]] virtual std::vector<RunningApplication> running() const = 0;
    // The process's application as it stands now; none once it has ended.
    [[nodiscard]] virtual std::optional<RunningApplication> application(std::int64_t processId) const = 0;
    // Where the application is installed; none when the desktop knows no such application.
    [[nodiscard]] virtual std::optional<std::string> location(const std::string& id) const = 0;
    // Starts the application from where it is installed; false when it is installed nowhere.
    virtual bool open(const std::string& id) = 0;

    // Each of these reaches only windows of the student's own processes.
    virtual void hide(const RunningApplication& application) = 0;
    virtual void unhide(const RunningApplication& application) = 0;
    virtual void activate(const RunningApplication& application) = 0;
    // The ordinary request to quit, which the application may decline (to ask about unsaved
    // work, say): never a forced one, never a signal.
    virtual void terminate(const RunningApplication& application) = 0;

    // `observer` runs on the main loop each time an application comes to the front or is
    // launched, with its identifier and process when known.
    virtual void observeActivations(Activation observer) = 0;
};

// Where the desktop offers no list of other programs' windows by application: the only
// application known is this one, in front while one of its windows is active, and nothing
// else is installed or runs as far as the program can tell.
class HeadlessDesktopApplications final : public DesktopApplications {
public:
    HeadlessDesktopApplications(std::string id, std::function<bool()> selfActive);

    [[nodiscard]] std::optional<RunningApplication> frontmost() const override;
    [[nodiscard]] std::vector<RunningApplication> running() const override { return {}; }
    [[nodiscard]] std::optional<RunningApplication> application(std::int64_t) const override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> location(const std::string&) const override { return std::nullopt; }
    bool open(const std::string&) override { return false; }
    void hide(const RunningApplication&) override {}
    void unhide(const RunningApplication&) override {}
    void activate(const RunningApplication&) override {}
    void terminate(const RunningApplication&) override {}
    void observeActivations(Activation) override {}

private:
    std::string id_;
    std::function<bool()> selfActive_;
};

}  // namespace talvor
