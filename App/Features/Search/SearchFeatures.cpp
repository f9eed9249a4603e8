#include "App/Features/Search/SearchFeatures.h"

#include <unicode/locid.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

SearchFeatures::SearchFeatures(Services services)
    : searchIndex([support = services.support](const MemorySearchIndex::Items& items) {
          SearchIndexFile::save(support, items);
      }),
      spotlightIndex({services.defaults, services.clock, searchIndex, WidgetEnvironment::currentZone(),
                      icu::Locale::getDefault()}) {
    searchIndex.restoreAtFirstUse([support = services.support, &clock = services.clock, log = services.log] {
        return SearchIndexFile::load(support, since1970::seconds(clock.now()), log);
    });
}

}  // namespace talvor
