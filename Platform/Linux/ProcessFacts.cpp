/*
 * Answers questions about a process from its entries under /proc. Two answers come from text
 * files, read whole by procFile and cut down to the field that leadingNumber parses; the program's
 * path comes from a symbolic link instead. A missing process raises no error: a file that cannot
 * be opened reads as an empty string, in which the searches find nothing.
 */
#include "Platform/Linux/ProcessFacts.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace talvor::processFacts {
namespace {

std::string procFile(std::int64_t process, const char* name) {
    if (process <= 0) return "";
    std::ifstream in("/proc/" + std::to_string(process) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The decimal number at the start of `text`, after any blanks.
template <typename Number>
std::optional<Number> leadingNumber(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    Number value{};
    // Parsing stops at the first character that is not part of the number, so the rest of the file
    // may follow it; no digits, or a number too large for the type, gives none.
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path program(std::int64_t process) {
    if (process <= 0) return {};
    std::error_code error;
    std::string link = std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", error).string();
    if (error) return {};
    // The kernel adds this to the link's target once the program's file has been unlinked.
    constexpr std::string_view replaced = " (deleted)";
    if (link.ends_with(replaced)) link.resize(link.size() - replaced.size());
    return link;
}

std::optional<std::int64_t> parent(std::int64_t process) {
    // "pid (name) state ppid …": the name may hold blanks and parentheses, so the last ")" ends it.
    const std::string stat = procFile(process, "stat");
    const std::size_t name = stat.rfind(')');
    // In "42 (a b) S 7" the last ")" is at 7 and the parent's number at 11, four further on: past
    // a blank, the state letter and another blank.
    if (name == std::string::npos || stat.size() < name + 4) return std::nullopt;
    return leadingNumber<std::int64_t>(std::string_view(stat).substr(name + 4));
}

std::optional<std::uint32_t> user(std::int64_t process) {
    // "Uid:\treal\teffective\tsaved\tfilesystem", a line of its own.
    const std::string status = procFile(process, "status");
    const std::size_t line = status.find("\nUid:");
    if (line == std::string::npos) return std::nullopt;
    // Skips the five characters of "\nUid:"; the first column is the real user, so
    // "\nUid:\t1000\t1001" gives 1000.
    return leadingNumber<std::uint32_t>(std::string_view(status).substr(line + 5));
}

}  // namespace talvor::processFacts
