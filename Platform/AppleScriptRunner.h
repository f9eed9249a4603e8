#pragma once

#include <memory>
#include <optional>
#include <string>

namespace talvor {

// Runs scripts that send Apple events to other applications (browsers, music players) in this
// process: a script is compiled once and may be run many times. Main loop only; a run may
// block for as long as the script's own time-outs allow.
class AppleScriptRunner {
public:
    class Script {
    public:
        virtual ~Script() = default;
    };

    virtual ~AppleScriptRunner() = default;

    // None when the source does not make a script.
    [[nodiscard]] virtual std::shared_ptr<Script> compile(const std::string& source) = 0;
    // The string value of the script's result; none on an error or a result without one.
    [[nodiscard]] virtual std::optional<std::string> run(Script& script) = 0;
};

// Linux has no Apple events: scripts compile, and every run fails.
class HeadlessAppleScriptRunner final : public AppleScriptRunner {
public:
    [[nodiscard]] std::shared_ptr<Script> compile(const std::string&) override { return std::make_shared<Script>(); }
    [[nodiscard]] std::optional<std::string> run(Script&) override { return std::nullopt; }
};

}  // namespace talvor
