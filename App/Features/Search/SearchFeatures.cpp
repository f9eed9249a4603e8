#include "App/Features/Search/SearchFeatures.h"

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/locid.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

SearchFeatures::SearchFeatures(Services services)
    : searchIndex([this](const MemorySearchIndex::Items&) { changed(); }),
      spotlightIndex({services.defaults, services.clock, searchIndex, WidgetEnvironment::currentZone(),
                      icu::Locale::getDefault()}),
      support_(services.support) {
    // Read on a thread of its own while the program starts (a large index takes tens of
    // milliseconds), and taken on the loop at the first use, which waits only for what is left.
    // What the read has to say is said then too.
    struct Read {
        std::optional<MemorySearchIndex::Items> items;
        std::vector<std::string> said;
    };
    auto read = std::make_shared<std::future<Read>>(
        std::async(std::launch::async, [support = services.support, now = since1970::seconds(services.clock.now())] {
            Read done;
            done.items =
                SearchIndexFile::load(support, now, [&done](const std::string& line) { done.said.push_back(line); });
            return done;
        }));
    searchIndex.restoreAtFirstUse([read, log = services.log] {
        Read done = read->get();
        for (const std::string& line : done.said) log(line);
        return std::move(done.items);
    });
}

SearchFeatures::~SearchFeatures() {
    if (savePending_) save();
}

void SearchFeatures::changed() {
    if (savePending_) return;
    savePending_ = true;
    morvane::MainLoop::current().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && savePending_) save();
    });
}

void SearchFeatures::save() {
    savePending_ = false;
    SearchIndexFile::save(support_, searchIndex.items());
}

}  // namespace talvor
