/*
 * Tells an application coming to the front from another window of the one already there.
 */
#include "Platform/FrontApplication.h"

namespace talvor {

bool FrontApplication::windowActivated(const std::optional<std::string>& id, std::optional<std::int64_t> processId) {
    const Application application{id, processId};
    if (front_ == application) return false;
    front_ = application;
    return true;
}

}  // namespace talvor
