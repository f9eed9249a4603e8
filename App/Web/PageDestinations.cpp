/*
 * Builds the script call that opens an assignment, its id passed through `jsString`.
 */
#include "App/Web/PageDestinations.h"

#include "App/Web/JSString.h"

namespace talvor {

std::string PageDestinations::assignment(const std::string& assignmentId) {
    return "openAssignmentModal(" + jsString(assignmentId) + ")";
}

}  // namespace talvor
