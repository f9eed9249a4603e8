#include "App/Updates.h"

#include <string_view>

#include "App/Services/ShellDefaults.h"

namespace talvor {

void Updates::start() {
    if (!ShellDefaults::updatesOffered(defaults_, ShellDefaults::SiteOverride::text)) return;
    updater_.start();
    updater_.observeCanCheck([this](bool canCheck) { canCheck_ = canCheck; });
    if (ShellDefaults::updateTest(defaults_)) updater_.checkInBackground();
}

void Updates::checkForUpdates(const std::function<void()>& activate) {
    if (activate) activate();
    updater_.checkForUpdates();
}

std::string Updates::literalPattern(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        if (std::string_view("\\.[](){}*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

morvane::Task<void> Updates::stopWidgetProcess(Processes& processes, std::filesystem::path widgetPath) {
    // pkill reads its pattern as a regular expression: a path with "(2)" or "." in it would
    // otherwise end other programs' processes and miss this one's.
    std::vector<std::string> command{"/usr/bin/pkill", "-f", literalPattern(widgetPath.string())};
    co_await processes.run(std::move(command));
}

}  // namespace talvor
