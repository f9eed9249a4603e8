#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace talvor {

// Runs scripts that send commands to other applications (browsers, music players): a script is
// prepared once and may be run many times. A run blocks for as long as the script's own
// time-outs allow; one call at a time, from any one thread.
class ScriptRunner {
public:
    class Script {
    public:
        virtual ~Script() = default;
    };
    struct Result {
        bool failed = false;                      // the script reported an error
        std::optional<std::int64_t> errorNumber;  // its number, when the error carried an integer
        std::optional<std::string> text;          // the string value of what the script returned
        friend bool operator==(const Result&, const Result&) = default;
    };

    virtual ~ScriptRunner() = default;

    // None when no script can be made of `source`.
    [[nodiscard]] virtual std::shared_ptr<Script> prepare(const std::string& source) = 0;
    [[nodiscard]] virtual Result run(Script& script) = 0;

    // Prepares `source` and runs it once; none when no script could be made of it.
    [[nodiscard]] virtual std::optional<Result> run(const std::string& source) {
        const std::shared_ptr<Script> script = prepare(source);
        if (!script) return std::nullopt;
        return run(*script);
    }
};

// Where the desktop offers no scripting of other applications: no script can be made.
class HeadlessScriptRunner final : public ScriptRunner {
public:
    [[nodiscard]] std::shared_ptr<Script> prepare(const std::string&) override { return nullptr; }
    [[nodiscard]] Result run(Script&) override { return {true, std::nullopt, std::nullopt}; }
};

}  // namespace talvor
