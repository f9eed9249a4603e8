#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Widget/WidgetView.h"

namespace talvor {

// talvor-widgets' arguments: none runs the host; the others change or list the widgets shown.
struct WidgetsCommandLine {
    enum class Action { run, add, remove, list, help, usageError };
    Action action = Action::run;
    std::string kind;
    WidgetFamily family = WidgetFamily::systemSmall;
    std::string problem;  // for `usageError`

    static constexpr const char* kUsage =
        "Usage: talvor-widgets                      show the widgets on the desktop\n"
        "       talvor-widgets --add KIND [--family small|medium|large]\n"
        "       talvor-widgets --remove KIND\n"
        "       talvor-widgets --list\n"
        "KIND: \"due today\", \"schedule\", \"streak\" or \"study timer\".\n";

    [[nodiscard]] static WidgetsCommandLine parse(const std::vector<std::string>& arguments);

    // talvor-widgets, installed beside `planner` (the planner's own executable).
    [[nodiscard]] static std::filesystem::path beside(const std::filesystem::path& planner);
    // The command that adds `kind` in its own family, or removes it: `program`, then the
    // arguments, each a word of its own.
    [[nodiscard]] static std::vector<std::string> command(const std::filesystem::path& program, bool add,
                                                          std::string_view kind);
};

}  // namespace talvor
