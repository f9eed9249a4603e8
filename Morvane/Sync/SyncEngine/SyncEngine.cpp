/*
 * Keeps the state the engine's other steps share: the sync bases, the observed fields, the error
 * shown and the two callbacks. A base changes in memory first, then goes through one queue to
 * bases.json, at once or when the outermost BasesBatch ends. Failures arrive as exception
 * pointers, become a CloudError, and from there set the status and, if asked, the last error.
 * Observers run synchronously inside these steps, so they can see a change half done.
 */
#include "Morvane/Sync/SyncEngine/SyncEngine.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

namespace morvane {

const char* SyncEngine::FlushAbort::what() const noexcept {
    return std::holds_alternative<CryptoChanged>(value_) ? "the document's encryption changed" : "the document is gone";
}

std::shared_ptr<SyncEngine> SyncEngine::create(std::string uid, std::shared_ptr<CloudDocument> cloud,
                                               std::shared_ptr<LocalStore> store, PlannerContext context) {
    // make_shared needs a public constructor; the private Passkey type steers callers here, so a
    // shared_ptr owns the engine and weak handles to it work.
    return std::make_shared<SyncEngine>(Passkey{}, std::move(uid), std::move(cloud), std::move(store),
                                        std::move(context));
}

SyncEngine::SyncEngine(Passkey, std::string uid, std::shared_ptr<CloudDocument> cloud,
                       std::shared_ptr<LocalStore> store, PlannerContext context)
    : uid_(std::move(uid)), context_(std::move(context)), cloud_(std::move(cloud)), store_(std::move(store)) {}

// The debounces hold the engine weakly; what they would run finds it gone.
SyncEngine::~SyncEngine() = default;

// std::function values cannot be compared, so this notifies on each call instead of going through
// assign.
void SyncEngine::setOnApplied(AppliedCallback callback) {
    observers_.onApplied = std::move(callback);
    notify("onApplied");
}

void SyncEngine::setOnEvent(EventCallback callback) {
    observers_.onEvent = std::move(callback);
    notify("onEvent");
}

bool SyncEngine::docHasData(const std::unordered_map<std::string, JSONValue>* fields) {
    return SyncFields::hasPlannerData(fields);
}

// With fields holding only a truthy "crypto", the answer is true for a device with the key and
// false for one without.
bool SyncEngine::holdsPlanner(const RemoteDocument& document, bool holdsKey) {
    if (!document.exists) return false;
    if (docHasData(&document.fields)) return true;
    const auto crypto = document.fields.find("crypto");
    return holdsKey && crypto != document.fields.end() && JS::truthy(crypto->second);
}

bool SyncEngine::holdsPlanner(const RemoteDocument& document) const {
    // isEncrypted() comes first because it proves that record is set before it is dereferenced.
    return holdsPlanner(document, isEncrypted() && crypto_.record->isUsable());
}

bool SyncEngine::keyOpens(const RemoteDocument& document, const SymmetricKey& key) {
    return SyncFields::keyOpens(document.fields, key);
}

TaskHandle<void> SyncEngine::exclusive(std::function<Task<void>()> operation) {
    TaskHandle<void> entry = tasks_.chain.append(std::move(operation));
    notify("chain");
    return entry;
}

// A base needs both a non-empty field text and a decoded value; lacking either, the key's base and
// lineage are dropped together. For "settings" this queues two entries, "settings" and
// "_line.settings": two rewrites of bases.json outside a BasesBatch, one inside.
void SyncEngine::setBase(std::string_view key, OptionalRef<const JSONValue> field,
                         const std::optional<JSONValue>& value, std::optional<std::string> lineage) {
    const std::string name(key);
    if (base_.noBase.erase(name)) notify("noBase");
    const auto text = field ? field->stringValue() : OptionalRef<const std::string>();
    if (text && !text->empty() && value) {
        base_.bases[name] = Base{*text, *value, lineage};
        storeBase(key, *text);
    } else {
        base_.bases.erase(name);
        storeBase(key, std::nullopt);
        // A lineage must not outlive its base: with none here, the call below removes the stored
        // entry.
        lineage.reset();
    }
    storeBase(LocalStore::lineageName(key), std::move(lineage));
    notify("bases");
}

void SyncEngine::storeBase(std::string_view key, std::optional<std::string> raw) {
    base_.unstored.emplace_back(key, std::move(raw));
    if (base_.batches == 0) storeBases();
}

// The queue is emptied before setBases runs, so no entry is handed over twice.
void SyncEngine::storeBases() {
    // Every key's text is in the one file: a flush writes it once, not once per key.
    if (!base_.unstored.empty()) store_->setBases(std::exchange(base_.unstored, {}));
}

void SyncEngine::setBaseCrypto(std::string text) {
    // Comes before the early return, so an unsent record is also settled when the agreed text has
    // not changed.
    forgetUnsentRecord(text);
    if (base_.baseCrypto == text) return;  // the stored entry already says so: spare the file a rewrite
    storeBase(LocalStore::kCryptoBase, text);
    assign(base_.baseCrypto, std::optional<std::string>(std::move(text)), "baseCrypto");
}

// Drops sync state in memory, not the planner: data_, masterKey and record are left as they are.
// Operations already on the chain are not cancelled, only the save and retry timers.
void SyncEngine::reset() {
    tasks_.save.cancel();
    notify("saveTask");
    tasks_.retry.cancel();
    notify("retryTask");
    base_.bases.clear();
    base_.forks.clear();
    notify("bases");
    clear(base_.baseCrypto, "baseCrypto");
    assign(base_.noBase, std::unordered_set<std::string>(), "noBase");
    assign(life_.ready, false, "ready");
    assign(life_.hadDoc, false, "hadDoc");
    assign(serverSeen_, false, "serverSeen");
    assign(life_.suspended, false, "suspended");
    assign(crypto_.lockedMid, false, "lockedMid");
    assign(flush_.queued, false, "flushQueued");
    assign(flush_.retryDelay, 0.0, "retryDelay");
    clear(receiving_.latestDoc, "latestDoc");
    assign(receiving_.applyQueued, false, "applyQueued");
    // A commit still in doubt belongs to the sync state that was just dropped.
    forgetInDoubt();
    flush_.cryptoAborts = 0;
}

// The pointer must not be null, since rethrowing a null one is undefined. CloudError is caught
// first to keep its kind, which applyFailure tests for Offline.
CloudError SyncEngine::asCloudError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError& error) {
        return error;
    } catch (const std::exception& error) {
        return CloudError::server(0, error.what());
    } catch (...) {
        return CloudError::server(0, "unknown failure");
    }
}

void SyncEngine::applyFailure(std::exception_ptr failure, bool record) {
    CloudError error = asCloudError(failure);
    // Read the kind before the move below empties the error. A std::runtime_error, for example,
    // becomes a server error and so gives Status::error.
    setStatus(error.is<CloudError::Offline>() ? Status::offline : Status::error);
    if (record) setLastError(std::move(error));
}

// Passing none clears the error only while no local save is failing; otherwise that failure is
// copied in and stays in localSave_.
void SyncEngine::setLastError(std::optional<CloudError> error) {
    // The failed save is the one that can lose an edit.
    assign(lastError_, localSave_.failure ? localSave_.failure : std::move(error), "lastError");
}

// An event raised while no callback is set is dropped, not kept for a later one.
void SyncEngine::raise(Event event) {
    if (observers_.onEvent) observers_.onEvent(event);
}

}  // namespace morvane
