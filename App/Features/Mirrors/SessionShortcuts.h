#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/Processes.h"

namespace talvor {

// Runs the student's own scripts when a focus session starts ("startShortcut") and ends
// ("endShortcut"), through the scripts tool: "TOOL run NAME", the name one argument of its own,
// never through a shell; the tool runs only an executable directly in its folder. A start is
// "ready" to "running" into a focus run; an end is any change back to "ready" after a focus run.
// Main loop only.
class SessionShortcuts final : public SnapshotConsumer {
public:
    struct Services {
        const Defaults& defaults;
        Processes& processes;
        std::filesystem::path tool;
    };

    explicit SessionShortcuts(Services services) : services_(std::move(services)) {}

    void update(const SnapshotFacts& facts) override;

    // The names "TOOL list" prints, one a line, empty lines left out and nothing trimmed, sorted
    // stably without regard to case; none when the tool cannot run.
    [[nodiscard]] morvane::Task<std::vector<std::string>> availableShortcuts();
    // The order of the list: ICU's collation of the user's locale at secondary strength.
    static void sortNames(std::vector<std::string>& names);

private:
    void run(const std::string& name);

    Services services_;
    std::optional<std::string> lastState_, lastKind_;
};

}  // namespace talvor
