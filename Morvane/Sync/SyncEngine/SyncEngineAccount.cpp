// Ending or restarting the engine's relation with the account's cloud document.

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

namespace morvane {

Task<void> SyncEngine::deleteDocument() {
    Task<void> deleting = cloud_->deleteDocument();
    co_await std::move(deleting);
}

void SyncEngine::forgetAccount() {
    reset();
    assign(life_.suspended, true, "suspended");
    tasks_.save.cancel();
    notify("saveTask");
    tasks_.retry.cancel();
    notify("retryTask");
    tasks_.sessionPush.cancel();
    notify("sessionPushTask");
    store_->wipeAll();
}

void SyncEngine::restoreDeleted() {
    assign(life_.suspended, false, "suspended");
    // The planner goes back up from the bases kept, whose lineages the other devices may be on.
    base_.forks.clear();
    for (std::string_view key : PlannerData::keys) {
        if (std::optional<std::string> raw = store_->base(key)) {
            base_.forks.emplace(key, Base{std::move(*raw), JSONValue(), store_->base(LocalStore::lineageName(key))});
        }
    }
    base_.bases.clear();
    notify("bases");
    assign(base_.noBase, std::unordered_set<std::string>(), "noBase");
    assign(life_.hadDoc, false, "hadDoc");
    store_->clearBases();  // kept while the account was gone, so that a restart still found it gone
    store_->setBaseCrypto(syncStable(JSONValue()));  // written even when memory already says so
    assign(base_.baseCrypto, syncStable(JSONValue()), "baseCrypto");
    assign(life_.ready, true, "ready");
    saveLocally(false, true);
    requestFlush();
}

}  // namespace morvane
