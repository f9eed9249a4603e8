#pragma once

// Search/: the desktop's search over the planner: the index the snapshot keeps (SpotlightIndex),
// kept beside the widgets' feed from one run to the next (SearchIndexFile), and the desktop's
// queries and activations over it (DesktopSearch); this header builds the index and its keeper.

#include <filesystem>
#include <memory>

#include "App/Features/Search/SpotlightIndex.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/SearchIndex.h"

namespace talvor {

// The search index, read from the support folder beside the program's start and restored at its
// first use (a search, or the page's first snapshot), and saved there after the turn of the main
// loop that changed it (a rebuild changes it twice); and the snapshot's consumer that keeps it.
class SearchFeatures {
public:
    struct Services {
        const Defaults& defaults;
        const Clock& clock;
        std::filesystem::path support;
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
    void changed();
    void save();

    std::filesystem::path support_;
    bool savePending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the posted save
};

}  // namespace talvor
