#include "App/Features/Search/SearchFeatures.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/locid.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Offload.h"

namespace talvor {

SearchFeatures::SearchFeatures(Services services)
    : searchIndex([this](const MemorySearchIndex::Items&) { changed(); }),
      spotlightIndex({services.defaults, services.clock, searchIndex, services.zone, icu::Locale::getDefault()}),
      keeper_(std::make_shared<Keeper>()) {
    keeper_->support = services.support;
    // Read on the loop at the first use, not on a thread of its own from the start: on as few as
    // two processors that thread took a large index's tens of milliseconds from the page's web
    // processes starting beside the program, and its page loaded that much later.
    searchIndex.restoreAtFirstUse([support = services.support, clock = &services.clock, log = services.log] {
        return SearchIndexFile::load(support, since1970::seconds(clock->now()), log);
    });
}

SearchFeatures::~SearchFeatures() {
    // A save under way ends before this one writes, or is dropped as older.
    if (savePending_) keeper_->save(searchIndex.items(), searchIndex.generation());
}

void SearchFeatures::Keeper::save(const MemorySearchIndex::Items& items, std::uint64_t generation) {
    const std::lock_guard lock(mutex);
    if (generation <= saved) return;
    SearchIndexFile::save(support, items);
    saved = generation;
}

void SearchFeatures::changed() {
    if (savePending_) return;
    savePending_ = true;
    if (saving_) return;
    morvane::MainLoop::current().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && savePending_ && !saving_) startSave();
    });
}

void SearchFeatures::startSave() {
    savePending_ = false;
    saving_ = true;
    // A copy for the thread: the loop may change the index while the file is written.
    auto items = std::make_shared<const MemorySearchIndex::Items>(searchIndex.items());
    morvane::spawn(saveOffLoop(this, alive_, keeper_, std::move(items), searchIndex.generation()));
}

morvane::Task<void> SearchFeatures::saveOffLoop(SearchFeatures* features, std::weak_ptr<bool> alive,
                                                std::shared_ptr<Keeper> keeper,
                                                std::shared_ptr<const MemorySearchIndex::Items> items,
                                                std::uint64_t generation) {
    auto write = [keeper, items, generation] { keeper->save(*items, generation); };
    co_await morvane::offload(std::move(write));
    if (alive.expired()) co_return;
    features->saving_ = false;
    if (features->savePending_) features->startSave();
}

}  // namespace talvor
