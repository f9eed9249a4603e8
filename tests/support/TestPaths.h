#pragma once

#include <string>

// Where the tests find the checkout's files, the shared data and the programs this build made.
// Only TestPaths.cpp is compiled with these paths: the other test sources' compile commands name
// neither the checkout nor the build folder, so a clone at another path reuses their cached objects.
namespace testsupport {

std::string testdataDir();    // the shared conformance data, beside the checkout
std::string fixturesDir();    // tests/fixtures
std::string toolsDir();       // tools/: node's oracles and checks
std::string resourcesDir();   // App/Resources
std::string screenshotDir();  // where the display tests save what they saw, in the build folder
std::string localeDir();      // the locales the build made for the tests, a LOCPATH

std::string plannerProgram();        // talvor-planner
std::string shareProgram();          // talvor-share
std::string widgetsProgram();        // talvor-widgets
std::string calendarModule();        // the calendar module the program loads
std::string browserHostProgram();    // talvor-browser-host
std::string extensionDir();          // the browsers' extension as the build lays it out
std::string chromiumExtensionDir();  // Chromium's copy of it

}  // namespace testsupport
