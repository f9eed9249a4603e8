#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixtures/TestPaths.h"

namespace testsupport {

// The command of a python3-dbusmock stand-in for a desktop service that owns its bus name only once
// its objects, methods and properties answer (tests/support/desktop/stand_in_service.py): `arguments` as
// `python3 -m dbusmock` takes them, and its own --method, --property and --name-first.
inline std::vector<std::string> standInService(std::vector<std::string> arguments) {
    std::vector<std::string> command{"/usr/bin/python3", (std::filesystem::path(fixturesDir()) / ".." / "support" /
                                                          "desktop" / "stand_in_service.py")
                                                             .lexically_normal()
                                                             .string()};
    for (std::string& argument : arguments) command.push_back(std::move(argument));
    return command;
}

}  // namespace testsupport
