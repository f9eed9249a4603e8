/*
 * Each function copies one string macro into a new std::string, so other sources get the paths by
 * linking, not through their own compile flags. A macro the build leaves undefined stops this
 * source from compiling, rather than giving an empty path at run time.
 */
#include "tests/support/TestPaths.h"

// The paths come from the build (tests/CMakeLists.txt), given to this source alone.
namespace testsupport {

std::string testdataDir() {
    return TALVOR_TESTDATA_DIR;
}
std::string fixturesDir() {
    return TALVOR_FIXTURES_DIR;
}
std::string toolsDir() {
    return TALVOR_TOOLS_DIR;
}
std::string resourcesDir() {
    return TALVOR_RESOURCES_DIR;
}
std::string screenshotDir() {
    return TALVOR_SCREENSHOT_DIR;
}
std::string localeDir() {
    return TALVOR_LOCALE_DIR;
}

std::string plannerProgram() {
    return TALVOR_PROGRAM;
}
std::string shareProgram() {
    return TALVOR_SHARE_PROGRAM;
}
std::string widgetsProgram() {
    return TALVOR_WIDGETS_PROGRAM;
}
std::string calendarModule() {
    return TALVOR_CALENDAR_MODULE;
}
std::string browserHostProgram() {
    return TALVOR_BROWSER_HOST_PROGRAM;
}
std::string extensionDir() {
    return TALVOR_EXTENSION_DIR;
}
std::string chromiumExtensionDir() {
    return TALVOR_CHROMIUM_EXTENSION_DIR;
}

}  // namespace testsupport
