#pragma once

// Search/: the desktop's search over the planner: the index the snapshot keeps (SpotlightIndex),
// kept beside the widgets' feed from one run to the next (SearchIndexFile), and the desktop's
// queries and activations over it (DesktopSearch); this header builds the index and its keeper.

#include <filesystem>

#include "App/Features/Search/SpotlightIndex.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/SearchIndex.h"

namespace talvor {

// The search index, read from the support folder beside the program's start and restored at its
// first use (a search, or the page's first snapshot), and saved there on each change; and the
// snapshot's consumer that keeps it.
class SearchFeatures {
public:
    struct Services {
        const Defaults& defaults;
        const Clock& clock;
        std::filesystem::path support;
        Log log;
    };

    explicit SearchFeatures(Services services);

    MemorySearchIndex searchIndex;
    SpotlightIndex spotlightIndex;
};

}  // namespace talvor
