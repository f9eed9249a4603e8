#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the music controls ask of the desktop: the players installed and running, and scripts
// sent to them, with the error number a refusal carries.
namespace talvor {

// The desktop's applications as other programs see them, known by a bundle identifier (on
// Linux a desktop-file id without ".desktop"). Its questions may come from any thread.
class PlayerWorkspace {
public:
    struct RunningApplication {
        std::string bundleId;
        std::int64_t processId = 0;
        bool hidden = false, terminated = false, active = false;
        friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
    };

    virtual ~PlayerWorkspace() = default;

    // Where the application is installed; none when the desktop knows no such application.
    [[nodiscard]] virtual std::optional<std::string> applicationLocation(const std::string& bundleId) const = 0;
    [[nodiscard]] virtual std::vector<RunningApplication> runningApplications(const std::string& bundleId) const = 0;
    // The application in front, if the desktop says.
    [[nodiscard]] virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

// Linux keeps no such register of the applications that take outside commands: nothing is
// installed, running or in front as far as the program can tell.
class HeadlessPlayerWorkspace final : public PlayerWorkspace {
public:
    std::optional<std::string> applicationLocation(const std::string&) const override { return std::nullopt; }
    std::vector<RunningApplication> runningApplications(const std::string&) const override { return {}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
};

// Compiles a script text that sends commands to other applications and runs it once. Blocking:
// called off the main loop, one call at a time.
class PlayerScriptRunner {
public:
    struct Result {
        bool failed = false;                      // the script reported an error
        std::optional<std::int64_t> errorNumber;  // its number, when the error carried an integer
        std::optional<std::string> text;          // the string value of what the script returned
        friend bool operator==(const Result&, const Result&) = default;
    };

    virtual ~PlayerScriptRunner() = default;

    // None when no script could be made of `source`.
    [[nodiscard]] virtual std::optional<Result> run(const std::string& source) = 0;
};

// Linux has no such scripting of other applications: no script can be made.
class HeadlessPlayerScriptRunner final : public PlayerScriptRunner {
public:
    std::optional<Result> run(const std::string&) override { return std::nullopt; }
};

}  // namespace talvor
