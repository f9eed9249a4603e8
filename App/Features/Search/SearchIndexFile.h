#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Log.h"
#include "Platform/SearchIndex.h"

namespace talvor {

// The search index's items kept in "search.json" beside the widgets' feed, so that a search that
// starts the program finds what the last run indexed before the page has told it anything. The
// file is written as the feed is (atomically, 0600) and read under the feed's cap: missing, it
// gives none; not a plain file, over kLimit, not UTF-8 or not a list of items, it gives none
// and says so once in the log.
namespace SearchIndexFile {

constexpr std::size_t kLimit = 8 * 1024 * 1024;

[[nodiscard]] std::filesystem::path file(const std::filesystem::path& support);
// The items an earlier run left, less those expired by `now` (seconds since 1970).
[[nodiscard]] std::optional<MemorySearchIndex::Items> load(const std::filesystem::path& support, double now,
                                                           const Log& log);
// Items past the cap are not kept: an empty list is, so no older list outlives them.
void save(const std::filesystem::path& support, const MemorySearchIndex::Items& items);

}  // namespace SearchIndexFile

}  // namespace talvor
