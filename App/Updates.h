#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/Processes.h"
#include "Platform/Updater.h"

namespace talvor {

// The one owner of the software updater. It is not started while the planner's site is
// overridden, unless "updateTest" asks for it, in which case a background check runs at once.
// `canCheck` enables the "Check for Updates…" menu item. Main loop only.
class Updates {
public:
    static constexpr const char* kMenuTitle = "Check for Updates…";

    Updates(Updater& updater, const Defaults& defaults) : updater_(updater), defaults_(defaults) {}

    void start();
    [[nodiscard]] bool canCheck() const { return canCheck_; }
    // The menu item: brings the program forward, then the updater's own check.
    void checkForUpdates(const std::function<void()>& activate);

    // Before an update is installed: ends the widget program's processes started from this
    // copy of the program, whose command lines hold `widgetPath`; waits for the tool, whatever
    // it answers.
    static morvane::Task<void> stopWidgetProcess(Processes& processes, std::filesystem::path widgetPath);
    // The path as an extended regular expression that matches only itself.
    [[nodiscard]] static std::string literalPattern(const std::string& text);

private:
    Updater& updater_;
    const Defaults& defaults_;
    bool canCheck_ = false;
};

}  // namespace talvor
