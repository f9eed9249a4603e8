#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/TestPaths.h"

namespace testsupport {

// Conformance data of others, read in place from the shared folder.
inline std::filesystem::path testdata(const std::string& relative) {
    return std::filesystem::path(testdataDir()) / relative;
}

// Our own small fixtures under tests/fixtures.
inline std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(fixturesDir()) / relative;
}

// The whole file. A file that cannot be read throws, naming it, so a missing fixture or
// conformance file fails its test instead of leaving it nothing to check.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return out.str();
}

// Whether node can serve as the JavaScript oracle for live differential tests.
inline bool haveNode() {
    static const bool present = std::system("node -e 0 >/dev/null 2>&1") == 0;
    return present;
}

// Runs a command and returns its standard output, or no value when it fails.
inline std::optional<std::string> runCommand(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

}  // namespace testsupport
