// Start-up: the document from the cache at once, then one read of the cloud decides whether
// the account is usable, locked, gone, empty or unreachable.

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Sync/SyncEngine/SyncEngine.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace morvane {
namespace {

using Fields = std::unordered_map<std::string, JSONValue>;

OptionalRef<const JSONValue> fieldIn(const Fields& fields, std::string_view name) {
    const auto found = fields.find(std::string(name));
    return found == fields.end() ? OptionalRef<const JSONValue>() : OptionalRef<const JSONValue>(&found->second);
}

std::string cryptoTextOf(const Fields* fields) {
    const auto crypto = fields ? fieldIn(*fields, "crypto") : OptionalRef<const JSONValue>();
    return syncStable(crypto ? *crypto : JSONValue());
}

}  // namespace

void SyncEngine::start() {
    data_ = PlannerData();
    dataChanged();
    hydrate();
}

void SyncEngine::hydrate() {
    const auto cache = store_->loadCache();
    if (!cache) return;
    for (std::string_view key : PlannerData::keys) {
        const auto found = cache->find(key);
        if (found != cache->end()) data_.set(key, found->second);
    }
    (void)PlanScheduler::normalizePlanSessions(data_);
    (void)PlannerLogic::normalizeFocus(data_);
    normalizeGpa();
    dataChanged();
}

void SyncEngine::markReady() {
    assign(earlyCacheOk_, true, "earlyCacheOk");
    if (ready_) return;
    assign(ready_, true, "ready");
    if (hasUnsentChanges()) requestFlush();
}

void SyncEngine::keysFromStore(const std::optional<SymmetricKey>& deviceKey) {
    const std::optional<std::string> storedCrypto = store_->baseCrypto();
    if (std::optional<CryptoRecord> unsent = unsentRecord(); unsent && deviceKey) {
        assign(cryptoRecord_, std::move(unsent), "cryptoRecord");
        assign(masterKey_, deviceKey, "masterKey");
    } else if (!storedCrypto) {
        assign(masterKey_, deviceKey, "masterKey");
    } else if (*storedCrypto != "null") {
        assign(cryptoRecord_, storedRecord(), "cryptoRecord");
        assign(masterKey_, deviceKey, "masterKey");
    }
}

std::optional<JSONValue> SyncEngine::decodeQuietly(OptionalRef<const JSONValue> field) const {
    try {
        return SyncFields::decode(field, masterKey_);
    } catch (const SyncFields::UnreadableEnvelope&) {
        return std::nullopt;
    }
}

Task<SyncEngine::LoadResult> SyncEngine::load() {
    clear(masterKey_, "masterKey");
    clear(cryptoRecord_, "cryptoRecord");
    clear(lockedDoc_, "lockedDoc");
    clear(oldKey_, "oldKey");
    // A commit whose answer the last run never got is still settled by the first read.
    std::optional<InDoubt> carried = storedInDoubt();
    reset();
    if (carried) keepInDoubt(std::move(*carried));
    const bool cached = store_->hasCache();
    assign(earlyCacheOk_, cached, "earlyCacheOk");
    if (cached) {
        assign(pendingAtStart_, store_->pending(), "pendingAtStart");
    } else {
        data_ = PlannerData();
        dataChanged();
        assign(pendingAtStart_, false, "pendingAtStart");
    }
    assign(bootSnap_, cached ? std::optional<PlannerData>(data_) : std::nullopt, "bootSnap");
    const std::optional<SymmetricKey> deviceKey = store_->loadDeviceKey();
    setStatus(Status::syncing);

    RemoteDocument document;
    std::exception_ptr failure;
    try {
        document = co_await cloud_->get();
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        applyFailure(failure, false);
        if (!cached) {
            data_ = PlannerData();
            dataChanged();
            co_return LoadResult::unreachable;
        }
        raise(Event::workingOffline);
        keysFromStore(deviceKey);
        if (cryptoRecord_ && !masterKey_) {
            clear(lockedDoc_, "lockedDoc");
            co_return LoadResult::locked;
        }
        const std::optional<PlannerData> snapshot = pendingAtStart_ ? std::nullopt : bootSnap_;
        restoreSyncBase(nullptr, deviceKey, snapshot ? &*snapshot : nullptr);
        markReady();
        co_return LoadResult::error;
    }

    const Fields* fields = document.exists ? &document.fields : nullptr;
    assign(serverSeen_, true, "serverSeen");
    assign(hadDoc_, document.exists, "hadDoc");
    if ((!document.exists || !docHasData(fields)) && store_->hasStoredBases()) {
        // A restore uploads the planner sealed as it was, under the record and key of the last sync.
        keysFromStore(deviceKey);
        co_return LoadResult::gone;
    }

    const auto crypto = fields ? fieldIn(*fields, "crypto") : OptionalRef<const JSONValue>();
    assign(cryptoRecord_, JS::truthy(crypto) ? recordInForce(*crypto, storedRecord()) : std::nullopt, "cryptoRecord");
    // A record made or rewrapped here that the cloud never took goes up with the next flush,
    // unless the cloud now holds a record this device's key does not open.
    if (std::optional<CryptoRecord> unsent = unsentRecord(); unsent && deviceKey) {
        if (!cryptoRecord_ || keyOpens(document, *deviceKey)) {
            assign(cryptoRecord_, std::move(unsent), "cryptoRecord");
        } else {
            forgetUnsentRecord(std::nullopt);
        }
    }
    const auto lockAtStart = [this, &document] {
        data_ = PlannerData();
        dataChanged();
        assign(lockedDoc_, std::optional<RemoteDocument>(document), "lockedDoc");
        setStatus(Status::idle);
    };
    if (!cryptoRecord_ && JS::truthy(crypto)) {
        // Something that is not a record where the record belongs: the fields may be sealed all
        // the same. Taken as plain, they would leave this device an empty planner whose next
        // save deletes the real one, and the device key would be forgotten. Unless the device
        // key reads them, the document stays unread, as under a record no key opens.
        if (!deviceKey || !keyOpens(document, *deviceKey)) {
            lockAtStart();
            co_return LoadResult::locked;
        }
        assign(masterKey_, deviceKey, "masterKey");
    } else if (!cryptoRecord_) {
        if (deviceKey) assign(oldKey_, deviceKey, "oldKey");
    } else {
        if (deviceKey && keyOpens(document, *deviceKey)) {
            assign(masterKey_, deviceKey, "masterKey");
        } else if (deviceKey) {
            assign(oldKey_, deviceKey, "oldKey");
        }
        if (!masterKey_) {
            lockAtStart();
            co_return LoadResult::locked;
        }
    }
    const auto forgetPlainDeviceKey = [this] {
        if (cryptoRecord_ || !oldKey_) return;
        store_->clearDeviceKey();
        clear(oldKey_, "oldKey");
    };

    if (pendingAtStart_) {
        hydrate();
        const Fields none;
        restoreSyncBase(fields ? fields : &none, oldKey_, nullptr);
        if (!baseCrypto_) setBaseCrypto(cryptoTextOf(fields));
        forgetPlainDeviceKey();
        markReady();
        raise(Event::syncingOfflineChanges);
        co_return LoadResult::ok;
    }

    forgetPlainDeviceKey();
    std::optional<PlannerData> local;
    if (bootSnap_) {
        for (std::string_view key : PlannerData::keys) {
            if (!syncEqual(data_[key], (*bootSnap_)[key])) {
                local = data_;
                break;
            }
        }
    }
    data_ = PlannerData();
    dataChanged();
    if (!document.exists) {
        if (local) {
            for (std::string_view key : PlannerData::keys) {
                if (const auto value = (*local)[key]) data_.set(key, *value);
            }
            dataChanged();
        }
        setBaseCrypto(syncStable(JSONValue()));
        if (local) saveLocally(false, true);
        markReady();
        setStatus(Status::synced);
        co_return LoadResult::empty;
    }
    std::optional<Boot> boot;
    if (local) boot = Boot{*bootSnap_, std::move(*local)};
    applyRemoteDoc(document.fields, boot);
    co_return LoadResult::ok;
}

std::optional<CryptoRecord> SyncEngine::storedRecord() const {
    const std::optional<std::string> text = store_->baseCrypto();
    if (!text) return std::nullopt;
    const std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*text);
    if (!parsed) return std::nullopt;
    return CryptoRecord::from(*parsed);
}

void SyncEngine::restoreSyncBase(const Fields* fields, const std::optional<SymmetricKey>& oldKey,
                                 const PlannerData* cached) {
    // A device that never synced has no agreed value to merge from: taking the cloud's value
    // as the base would make its offline edits overwrite the cloud, so those keys merge with
    // no base instead.
    const bool everSynced = store_->hasStoredBases();
    for (std::string_view key : PlannerData::keys) {
        const std::string name(key);
        if (const std::optional<std::string> stored = store_->base(key)) {
            std::optional<JSONValue> value = SyncFields::open(*stored, masterKey_);
            if (!value) value = SyncFields::open(*stored, oldKey);
            if (value) bases_[name] = Base{*stored, std::move(*value)};
            assign(hadDoc_, true, "hadDoc");
            continue;
        }
        if (everSynced && fields) {
            const auto field = fieldIn(*fields, key);
            if (JS::truthy(field) && field->stringValue()) {
                if (auto value = decodeQuietly(field)) {
                    bases_[name] = Base{*field->stringValue(), std::move(*value)};
                    continue;
                }
            }
        }
        if (cached) {
            if (const auto value = (*cached)[key]) {
                bases_[name] = Base{"", *value};
                continue;
            }
        }
        if (everSynced && !fields) noBase_.insert(name);
    }
    notify("bases");
    notify("noBase");
    if (const auto stored = store_->baseCrypto()) assign(baseCrypto_, stored, "baseCrypto");
}

void SyncEngine::applyRemoteDoc(const Fields& fields, const std::optional<Boot>& boot) {
    const BasesBatch batch(*this);
    bool pending = false;
    for (std::string_view key : PlannerData::keys) {
        const auto field = fieldIn(fields, key);
        const std::optional<JSONValue> remote = decodeQuietly(field);
        std::optional<JSONValue> result = remote;
        if (boot) {
            result = SyncMerge::merge(key, boot->snap[key], boot->local[key], remote);
            if (!syncEqual(result, remote)) pending = true;
        }
        if (remote) {
            setBase(key, field, remote);
        } else {
            setBase(key, std::nullopt, std::nullopt);
        }
        if (result) data_.applyLoaded(key, std::move(*result));
    }
    dataChanged();
    assign(serverSeen_, true, "serverSeen");
    assign(hadDoc_, true, "hadDoc");
    agreeToCloudRecord(fieldIn(fields, "crypto"));
    (void)PlanScheduler::normalizePlanSessions(data_);
    (void)PlannerLogic::normalizeFocus(data_);
    normalizeGpa();
    dataChanged();
    saveLocally(true, pending);
    markReady();
    setStatus(Status::synced);
}

}  // namespace morvane
