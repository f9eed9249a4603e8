/*
 * Answers file operations from a map of paths to bytes, so a test lays out a disk by filling the
 * public fields and checks the result there and in the shared log. Reads and writes work on
 * `contents`, while folders are listed from `listings` alone: a file written or moved shows up in
 * no listing unless the test puts it there. Failures are chosen by path beforehand, and a failing
 * call is logged but changes nothing.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Files.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Files in memory. `unreadable` paths exist but cannot be read; writes to `failingWrites`
// fail with "no space", moves from `failingMoves` with "busy", removals of `failingRemovals`
// with "busy". A folder lists what `listings` holds for it; `links` are symbolic links. Writes,
// moves and removals are logged.
class FakeFiles final : public talvor::Files {
public:
    explicit FakeFiles(CallLog& log) : log_(log) {}

    std::map<std::filesystem::path, std::string> contents;
    std::set<std::filesystem::path> unreadable;
    std::set<std::filesystem::path> failingWrites;
    std::set<std::filesystem::path> failingMoves;
    std::set<std::filesystem::path> failingRemovals;
    std::map<std::filesystem::path, std::vector<Entry>> listings;
    std::set<std::filesystem::path> links;

    std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit) const override {
        const auto found = contents.find(file);
        // The limit is inclusive: with 4, a file of 4 bytes is returned whole and one of 5 gives
        // nothing, never a cut-off part.
        if (found == contents.end() || unreadable.contains(file) || found->second.size() > limit) return std::nullopt;
        return found->second;
    }
    bool isReadable(const std::filesystem::path& file) const override {
        return contents.contains(file) && !unreadable.contains(file);
    }
    // True for an unreadable file too, but not for a path known only from `listings` or `links`.
    bool exists(const std::filesystem::path& path) const override { return contents.contains(path); }
    bool isLink(const std::filesystem::path& path) const override { return links.contains(path); }
    std::error_code writeAtomically(const std::filesystem::path& file, std::string_view bytes) override {
        log_.add("files.write " + file.string());
        if (failingWrites.contains(file)) return std::make_error_code(std::errc::no_space_on_device);
        contents[file] = std::string(bytes);
        return {};
    }
    std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) override {
        log_.add("files.move " + from.string() + " " + to.string());
        if (failingMoves.contains(from)) return std::make_error_code(std::errc::device_or_resource_busy);
        const auto found = contents.find(from);
        if (found == contents.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        // Inserting `to` leaves `found` valid, as map iterators survive insertion. A file already
        // at `to` is replaced.
        contents[to] = std::move(found->second);
        contents.erase(from);
        return {};
    }
    std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) const override {
        const auto found = listings.find(folder);
        // No listing gives nothing, which differs from a folder listed with no entries.
        if (found == listings.end()) return std::nullopt;
        return found->second;
    }
    std::error_code removeAll(const std::filesystem::path& path) override {
        log_.add("files.removeAll " + path.string());
        if (failingRemovals.contains(path)) return std::make_error_code(std::errc::device_or_resource_busy);
        std::erase_if(contents, [&](const auto& item) {
            // Compares whole path components, so removing /a/b takes /a/b and /a/b/c but leaves
            // /a/bc. Removing a path that holds nothing succeeds.
            return std::mismatch(path.begin(), path.end(), item.first.begin(), item.first.end()).first == path.end();
        });
        for (auto& [folder, entries] : listings)
            std::erase_if(entries, [&](const Entry& entry) { return entry.path == path; });
        return {};
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
