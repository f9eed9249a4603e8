#pragma once

// Search/: the desktop's search over the planner: the index the snapshot keeps (SpotlightIndex),
// kept beside the widgets' feed from one run to the next (SearchIndexFile), and the desktop's
// queries and activations over it (DesktopSearch); this header builds the index and its keeper.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "App/Features/Search/SpotlightIndex.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/SearchIndex.h"

namespace talvor {

// The search index, read from the support folder at its first use (a search, or the page's first
// snapshot, at its load), and saved there after the turn of the main loop that changed it (a
// rebuild is one change), on a worker thread, one save at a time: a change during a save is saved
// after it; and the snapshot's consumer that keeps it.
class SearchFeatures {
public:
    struct Services {
        const Defaults& defaults;
        const Clock& clock;
        std::filesystem::path support;
        // The program's zone, which the index's due days are read in.
        std::shared_ptr<const icu::TimeZone> zone;
        Log log;
    };

    explicit SearchFeatures(Services services);
    // A change not saved yet is saved now.
    ~SearchFeatures();
    SearchFeatures(const SearchFeatures&) = delete;
    SearchFeatures& operator=(const SearchFeatures&) = delete;

    MemorySearchIndex searchIndex;
    SpotlightIndex spotlightIndex;

private:
    // The file's writer, shared with the saves on their threads: a save older than the file's
    // is dropped, so that the file ends with the newest whatever order the threads end in.
    struct Keeper {
        std::filesystem::path support;
        std::mutex mutex;
        std::uint64_t saved = 0;  // the generation of the items in the file

        void save(const MemorySearchIndex::Items& items, std::uint64_t generation);
    };

    void changed();
    void startSave();
    static morvane::Task<void> saveOffLoop(SearchFeatures* features, std::weak_ptr<bool> alive,
                                           std::shared_ptr<Keeper> keeper,
                                           std::shared_ptr<const MemorySearchIndex::Items> items,
                                           std::uint64_t generation);

    std::shared_ptr<Keeper> keeper_;
    bool savePending_ = false;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the posted save
};

}  // namespace talvor
