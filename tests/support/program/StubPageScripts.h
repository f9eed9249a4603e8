#pragma once

#include <fstream>
#include <string>

#include "Morvane/JSON/JSONValue.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace testsupport {

// Runs each case (an array of tools/page_script_check.js's cases) in node on the stub planner
// page: the answer is "ok <count>\nstatus 0\n" when every script did what its case says.
inline std::string checkOnStubPage(morvane::JSONValue cases) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "cases.json", std::ios::binary) << cases.description();
    const auto answer =
        runCommand("node " + toolsDir() + "/page_script_check.js " + fixturesDir() + "/web/planner-stub.js " +
                   (folder.path() / "cases.json").string() + " 2>&1; echo status $?");
    return answer ? *answer : "node did not run";
}

// What checkOnStubPage answers when all `count` cases pass.
inline std::string stubPagePassed(std::size_t count) {
    return "ok " + std::to_string(count) + "\nstatus 0\n";
}

}  // namespace testsupport
