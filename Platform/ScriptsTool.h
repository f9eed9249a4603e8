#pragma once

#include <filesystem>

namespace talvor {

// The command-line tool that lists and runs the student's scripts ("list", "run NAME"):
// "talvor-shortcuts", installed beside the program.
[[nodiscard]] inline std::filesystem::path scriptsTool(const std::filesystem::path& program) {
    return program.parent_path() / "talvor-shortcuts";
}

}  // namespace talvor
