#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvor {

// The desktop's applications as other programs see them, known by a bundle identifier (on
// Linux a desktop-file id without ".desktop"). Its questions may come from any thread.
class Workspace {
public:
    struct RunningApplication {
        std::string bundleId;
        std::int64_t processId = 0;
        bool hidden = false, terminated = false, active = false;
        friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
    };

    virtual ~Workspace() = default;

    // Where the application is installed; none when the desktop knows no such application.
    [[nodiscard]] virtual std::optional<std::string> applicationLocation(const std::string& bundleId) const = 0;
    [[nodiscard]] virtual std::vector<RunningApplication> runningApplications(const std::string& bundleId) const = 0;
    // The application in front, if the desktop says.
    [[nodiscard]] virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

// Linux keeps no such register of the applications that take outside commands: nothing is
// installed, running or in front as far as the program can tell.
class HeadlessWorkspace final : public Workspace {
public:
    std::optional<std::string> applicationLocation(const std::string&) const override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications(const std::string&) const override { return {}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
};

}  // namespace talvor
