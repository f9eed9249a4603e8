#pragma once

#include <string>

namespace talvor {

// The page's places that more than one way in opens (the URL router, the menus, the panels,
// notifications), each written once as the call that shows it.
struct PageDestinations {
    static constexpr const char* kDashboard = "navigate('dashboard')";
    static constexpr const char* kStudyTimer = "openToolsModal()";
    // The assignment's own view.
    [[nodiscard]] static std::string assignment(const std::string& assignmentId);
};

}  // namespace talvor
