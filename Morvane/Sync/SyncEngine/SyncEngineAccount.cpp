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
    assign(suspended_, true, "suspended");
    saveTask_.cancel();
    notify("saveTask");
    retryTask_.cancel();
    notify("retryTask");
    sessionPushTask_.cancel();
    notify("sessionPushTask");
    store_->wipeAll();
}

void SyncEngine::restoreDeleted() {
    assign(suspended_, false, "suspended");
    bases_.clear();
    notify("bases");
    assign(noBase_, std::unordered_set<std::string>(), "noBase");
    assign(hadDoc_, false, "hadDoc");
    store_->clearBases();  // kept while the account was gone, so that a restart still found it gone
    store_->setBaseCrypto(syncStable(JSONValue()));  // written even when memory already says so
    assign(baseCrypto_, syncStable(JSONValue()), "baseCrypto");
    assign(ready_, true, "ready");
    saveLocally(false, true);
    requestFlush();
}

}  // namespace morvane
