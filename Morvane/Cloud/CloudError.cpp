/*
 * Gives each kind of cloud failure its text.
 */
#include "Morvane/Cloud/CloudError.h"

namespace morvane {

const char* CloudError::what() const noexcept {
    // The numbers are positions in `Value`, so reordering the variant means reordering these
    // cases.
    switch (value_.index()) {
        case 0:
            return std::get<Server>(value_).message.c_str();
        case 1:
            return "conflict";
        case 2:
            return "unauthenticated";
        case 3:
            return "permissionDenied";
        default:
            return "offline";
    }
}

}  // namespace morvane
