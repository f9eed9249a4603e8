#pragma once

// What /proc tells of another process of the machine. Each answer is none (or empty) for a
// process gone or out of sight; a process may end, and its number be given again, at any time.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace talvor::processFacts {

// The program it runs, an absolute path; one replaced on disk since it started (an upgrade)
// still names the path it was started from.
[[nodiscard]] std::filesystem::path program(std::int64_t process);
// The process that started it, or the one that took it in when that one ended.
[[nodiscard]] std::optional<std::int64_t> parent(std::int64_t process);
// The real user it runs as.
[[nodiscard]] std::optional<std::uint32_t> user(std::int64_t process);

}  // namespace talvor::processFacts
