#pragma once

#include <string>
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
};

}  // namespace talvor
