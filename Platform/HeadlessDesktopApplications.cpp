/*
 * Reports this program as the frontmost application while the given callback says it is active,
 * and no application at all otherwise.
 */
#include <unistd.h>

#include "Platform/DesktopApplications.h"

namespace talvor {

HeadlessDesktopApplications::HeadlessDesktopApplications(std::string id, std::function<bool()> selfActive)
    : id_(std::move(id)), selfActive_(std::move(selfActive)) {}

std::optional<RunningApplication> HeadlessDesktopApplications::frontmost() const {
    if (!selfActive_()) return std::nullopt;
    return RunningApplication{id_, getpid(), false, false, true};
}

}  // namespace talvor
