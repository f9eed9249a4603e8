#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/PosixFiles.h"
#include "Platform/WidgetCenter.h"
#include "Shared/WidgetTicks.h"

namespace talvor {

// Hands the widgets' ticks to the page. A run marks every pending tick of an item the page
// still lists done through `setCompleted`, waits (5 s at most) until the page's snapshot no
// longer lists them, turns each tick file into a done note, which the widget's undo bar reads,
// and reloads "DueToday". An undo that arrives within a minute of this program's marking takes
// the tick back in the page. Runs never overlap: calls during a run lead to one more after it.
// Main loop only.
class WidgetTickInbox final : public SnapshotConsumer {
public:
    // The web host as the inbox uses it.
    struct Page {
        std::function<morvane::Task<bool>(double seconds)> waitUntilReady;
        std::function<std::optional<PlannerSnapshot>()> snapshot;
        // A plain page call: evaluated only while the page is ready, nothing read back.
        std::function<void(const std::string& script)> evaluate;
    };
    struct Services {
        const Defaults& defaults;
        const Clock& clock;
        WidgetCenter& widgets;
        std::filesystem::path support;
        Page page;
        // Told once when the tick folder is a link, which the inbox then leaves alone.
        Log log = nullptr;
    };

    explicit WidgetTickInbox(Services services) : services_(std::move(services)), ticks_(services_.support) {}

    // Each new snapshot is a reason to look.
    void update(const SnapshotFacts&) override { process(); }
    // Sweeps old done notes and starts a run when ticks or undos wait; nothing at all while the
    // site is overridden ("plannerURL" holds any text) or the tick folder is a link.
    void process();

    // "setCompleted(\"ID\", true)": the page call that marks an item done or open again.
    [[nodiscard]] static std::string completionScript(const std::string& id, bool done);

    // Ids whose undo arrived ("untick/ID"), for the next run.
    std::set<std::string> undos;

private:
    static morvane::Task<void> runThenFollowUp(WidgetTickInbox& inbox);
    morvane::Task<void> run();
    [[nodiscard]] double now() const;
    // Whether the tick folder is a link, said in the log the first time only.
    [[nodiscard]] bool folderIsLink();

    Services services_;
    WidgetTicks ticks_;
    // The tick files lie where the widgets write them, on this computer's own file system.
    PosixFiles files_;
    bool saidLink_ = false;
    bool busy_ = false;
    bool again_ = false;
    // When a run marked each id done, seconds since 1970.
    std::map<std::string, double> markedAt_;
};

}  // namespace talvor
