#include "App/Features/Search/SearchFeatures.h"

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
    searchIndex.restore(
        SearchIndexFile::load(services.support, since1970::seconds(services.clock.now()), services.log));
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
