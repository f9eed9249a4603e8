#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// Compiles a script text that sends commands to other applications and runs it once. Blocking:
// called off the main loop, one call at a time.
class AppleScriptRunner {
public:
    struct Result {
        bool failed = false;                      // the script reported an error
        std::optional<std::int64_t> errorNumber;  // its number, when the error carried an integer
        std::optional<std::string> text;          // the string value of what the script returned
        friend bool operator==(const Result&, const Result&) = default;
    };

    virtual ~AppleScriptRunner() = default;

    // None when no script could be made of `source`.
    [[nodiscard]] virtual std::optional<Result> run(const std::string& source) = 0;
};

// Linux has no such scripting of other applications: no script can be made.
class HeadlessAppleScriptRunner final : public AppleScriptRunner {
public:
    std::optional<Result> run(const std::string&) override { return std::nullopt; }
};

}  // namespace talvor
